// The text Ghostscript's txtwrite device finds on each page (-sDEVICE=txtwrite -dTextFormat=0),
// for tests that read back which labels a job drew where.
#pragma once

#include <string>
#include <vector>

namespace printer {

// One run of text and the top of its box, in points from the page's top edge.
struct TextSpan {
    int top = 0;
    std::string text;
};

// The spans of each page of txtwrite's output, in the order it lists them: each "<page>" starts a
// page, each "<span bbox=...>" a span whose characters are its "<char ... c="x"/>" lines.
std::vector<std::vector<TextSpan>> TextSpansByPage(const std::string& txtwriteOutput);

}  // namespace printer
