// What the booklet engine's tests share: a job record as the booklet post-processing fills it, an
// imposition of a text into a text, the order of the pages in an output, and the outside programs
// (Ghostscript, psbook) the output is checked with.
#pragma once

#include "booklet/BookletJobParameters.h"

#include "TestFiles.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace booklettest {

// A booklet of US Letter sheets from the document's page size, two pages to a side, no margins,
// gutter, creep, border or rotation, outermost sheet first; the procset from this program.
BookletJobParameters BookletJob(const std::filesystem::path& input, const std::filesystem::path& output);

struct Imposed {
    int result = 0;      // ImposeBooklet's answer
    bool made = false;   // the output file exists
    std::string output;  // its bytes
};

// A folder for one test's files.
class Workspace {
public:
    Workspace() : folder_("renps-booklet") {}
    std::filesystem::path File(const std::string& name) const { return folder_.Path() / name; }
    // Writes the input, imposes it with the job adjust changes, and reads the output.
    Imposed Impose(const std::string& input, const std::function<void(BookletJobParameters&)>& adjust = {}) const;

private:
    testfiles::TempFolder folder_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// The input page of each slot of an output, in order, from the "%TestPage: N" after each
// "%%TLVPagelet:" line; 0 for a blank slot.
std::vector<int> SlotPages(const std::string& output);
// The "%TestPage: N" numbers of an output in order (a job that is not a booklet).
std::vector<int> TestPages(const std::string& output);
// How often text occurs in the output.
int Count(const std::string& output, const std::string& text);

// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

// One rendered sheet side: the labels "Page N" found, with the pagelet each is in (1: the half nearer
// the sheet's top edge, 2: the other).
struct Label {
    int page = 0;
    int pagelet = 0;
};
struct Render {
    bool ok = false;
    std::string errors;  // what Ghostscript said on its error stream
    std::string text;    // its output, the job's own messages among it
    std::vector<std::vector<Label>> sides;
};
// Renders a file with Ghostscript's text extraction (txtwrite) on sheets of the given height.
Render RenderSides(const std::filesystem::path& file, int sheetHeight);

// psbook's page order for a file (one signature for the whole file): the page of each slot, 0 for a
// blank; empty when psbook failed.
std::vector<int> PsbookOrder(const std::filesystem::path& input, const std::filesystem::path& scratch);

}  // namespace booklettest
