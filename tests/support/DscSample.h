// DscSample: small DSC PostScript jobs shaped as the core driver spools them (a PJL header, the header
// comments, a prolog, a setup, pages each with a page setup, a trailer, the PJL end of job), each page
// drawing the label "Page N" and carrying the comment "%TestPage: N", for the booklet engine's tests,
// fuzz seeds and benchmarks. Every field changes one thing, so a test names what it varies.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace dscsample {

struct Shape {
    int pages = 4;
    bool pjl = true;                        // the PJL header before "%!PS-Adobe-3.0" and the end of job after "%%EOF"
    int trailers = 1;                       // how many "%%Trailer" lines
    bool eof = true;                        // "%%EOF" at the end
    std::string setupPageSize = "612 792";  // "/PageSize [w h]" of the document setup; empty: none
    std::map<int, std::string> pageSizes;   // "/PageSize [w h]" in a page's own setup
    std::string headerComments;             // more header comment lines, each ending in a line end
    std::string prologExtra;                // more prolog lines
    std::string lineEnd = "\r\n";
    bool showpageBeforeRestore = false;  // "showpage" inside the page's save and restore
    // Replaces the body of a page (between "%%EndPageSetup" and "%%PageTrailer") when it answers text.
    std::function<std::string(int page)> pageBody;
};

// The whole job.
std::string Job(const Shape& shape);
// The same, written to a stream page by page, for large jobs.
void WriteJob(const Shape& shape, std::ostream& out);
// The usual body of a page: its label, a frame and showpage.
std::string PageBody(const Shape& shape, int page);

}  // namespace dscsample
