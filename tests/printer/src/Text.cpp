#include "printer/Text.h"

#include <regex>
#include <sstream>

namespace printer {

std::vector<std::vector<TextSpan>> TextSpansByPage(const std::string& txtwriteOutput)
{
    // <page> ... <span bbox="x0 y0 x1 y1" ...> <char ... c="P"/> ... </span> ... </page>; y from the top.
    const std::regex span(R"re(<span bbox="(-?\d+) (-?\d+) (-?\d+) (-?\d+)")re");
    const std::regex character(R"re( c="([^"]*)"/>)re");
    std::vector<std::vector<TextSpan>> pages;
    std::istringstream lines(txtwriteOutput);
    std::string line;
    TextSpan current;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (line.rfind("<page>", 0) == 0) {
            pages.emplace_back();
        } else if (std::regex_search(line, match, span)) {
            current = TextSpan{std::stoi(match[2]), {}};
        } else if (std::regex_search(line, match, character)) {
            current.text += match[1];
        } else if (line.rfind("</span>", 0) == 0 && !pages.empty()) {
            pages.back().push_back(current);
        }
    }
    return pages;
}

}  // namespace printer
