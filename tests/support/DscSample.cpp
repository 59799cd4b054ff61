#include "DscSample.h"

#include <sstream>

namespace dscsample {

namespace {

std::string Lines(const Shape& shape, std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + shape.lineEnd;
    return text;
}

}  // namespace

std::string PageBody(const Shape& shape, int page)
{
    const std::string label = "Page " + std::to_string(page);
    std::string body = Lines(shape, {"%TestPage: " + std::to_string(page), "/Helvetica findfont 64 scalefont setfont",
                                     "120 380 moveto (" + label + ") show", "newpath 20 20 572 752 rectstroke"});
    if (shape.showpageBeforeRestore)
        return body + Lines(shape, {"showpage", "pagesave restore"});
    return body + Lines(shape, {"pagesave restore", "showpage"});
}

void WriteJob(const Shape& shape, std::ostream& out)
{
    if (shape.pjl)
        out << "\x1b%-12345X@PJL JOB NAME=\"sample\"" << shape.lineEnd << "@PJL ENTER LANGUAGE=POSTSCRIPT"
            << shape.lineEnd;
    out << Lines(shape, {"%!PS-Adobe-3.0", "%%Title: sample", "%%Creator: renps tests",
                         "%%Pages: " + std::to_string(shape.pages)})
        << shape.headerComments << Lines(shape, {"%%EndComments", "%%BeginProlog"});
    // What the core driver's prolog gives every feature block.
    out << Lines(shape, {"/featurebegin{countdictstack mark}bind def",
                         "/featurecleanup{stopped pop cleartomark countdictstack exch sub dup 0 gt{{end}repeat}{pop}"
                         "ifelse}bind def"})
        << shape.prologExtra << Lines(shape, {"%%EndProlog", "%%BeginSetup"});
    if (!shape.setupPageSize.empty())
        out << Lines(
            shape, {"featurebegin{", "%%BeginFeature: *PageSize Custom",
                    "<< /PageSize [" + shape.setupPageSize + "] >> setpagedevice", "%%EndFeature", "}featurecleanup"});
    out << Lines(shape, {"%%EndSetup"});
    for (int page = 1; page <= shape.pages; ++page) {
        out << Lines(shape, {"%%Page: " + std::to_string(page) + " " + std::to_string(page), "%%BeginPageSetup"});
        if (const auto size = shape.pageSizes.find(page); size != shape.pageSizes.end())
            out << Lines(shape, {"<< /PageSize [" + size->second + "] >> setpagedevice"});
        out << Lines(shape, {"/pagesave save def", "%%EndPageSetup"});
        std::string body = shape.pageBody ? shape.pageBody(page) : std::string();
        out << (body.empty() ? PageBody(shape, page) : body) << Lines(shape, {"%%PageTrailer"});
    }
    for (int trailer = 0; trailer < shape.trailers; ++trailer)
        out << Lines(shape, {"%%Trailer"});
    if (shape.eof)
        out << Lines(shape, {"%%EOF"});
    if (shape.pjl)
        out << "\x1b%-12345X@PJL EOJ" << shape.lineEnd << "\x1b%-12345X";
}

std::string Job(const Shape& shape)
{
    std::ostringstream out;
    WriteJob(shape, out);
    return out.str();
}

}  // namespace dscsample
