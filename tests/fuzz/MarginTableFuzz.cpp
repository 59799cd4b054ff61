// Fuzz target for the margin tables of a product's ini file: any bytes as the file, read as the
// "PostScript" section and as a PCL section. Nothing may throw; every record taken holds finite
// numbers and the PostScript margins are whole points.
#include "jobsettings/PrinterMargins.h"

#include "TestFiles.h"

#include "platform/Kernel.h"
#include "t2util/Dimension.h"
#include "t2util/TalvoException.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "margin table fuzz: %s\n", what);
    std::abort();
}

void Quiet(const CXString&, bool) {}

bool WholePoints(double micrometres)
{
    const double points = Dimension(micrometres, Dimension::ThousandthMillimeter).GetValue(Dimension::Point);
    return std::fabs(points - std::round(points)) < 1e-6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testfiles::TempFolder folder("renps-fuzz-margins");
    static const bool quiet = (TalvoException::SetMessageSink(&Quiet), true);
    (void)quiet;
    const auto file = folder.Path() / "product.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CXString ini = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
    try {
        for (const PostScriptMarginRecord& record : LoadMarginTable(ini)) {
            for (double value : {record.width, record.height, record.left, record.top, record.right, record.bottom}) {
                if (!std::isfinite(value))
                    Broken("a PostScript record holds a value that is not finite");
            }
            for (double margin : {record.left, record.top, record.right, record.bottom}) {
                if (!WholePoints(margin))
                    Broken("a PostScript margin is not a whole number of points");
            }
        }
        for (const PclMarginRecord& record : LoadPclMarginTable(u"PCL5", ini)) {
            for (double value : {record.width, record.height, record.portraitWidth, record.portraitHeight,
                                 record.portraitLeft, record.portraitTop, record.landscapeWidth, record.landscapeHeight,
                                 record.landscapeTop, record.landscapeLeft}) {
                if (!std::isfinite(value))
                    Broken("a PCL record holds a value that is not finite");
            }
        }
    } catch (...) {
        Broken("reading a margin table threw");
    }
    return 0;
}
