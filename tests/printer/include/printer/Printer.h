// The printer harness: a job's printer stream run through Ghostscript as a printer of the maker
// would run it. The stream's PJL is stripped, the resident prelude (prelude.ps: the procedure sets
// and dictionaries the printer holds, recording every call, and the stack check) goes in front, and
// Ghostscript reads the whole over its standard input:
//
//     gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -
//
// A run is clean when Ghostscript reports no PostScript error and ends well, and the job left the
// operand and dictionary stacks at every page end and at its end as they were at its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace printer {

// One call of a resident procedure: RRCustomProcs setjobtype (Quarterly) 1.
struct Call {
    std::string procset;
    std::string name;
    std::vector<std::string> operands;  // bottom first, as Ghostscript's == prints them
};

// A page's marked area, from the bbox device, in points.
struct Box {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

struct RunResult {
    int exitStatus = -1;                   // Ghostscript's
    int pages = 0;                         // pages the device put out
    std::vector<std::string> errors;       // "Error: /undefined in foo" lines, and a failure to run
    std::vector<std::string> stackFaults;  // "page 2: operands 1 (at the job's start 0), ..."
    std::vector<Call> calls;               // resident procedures, in the order called
    std::vector<Box> boxes;                // per page, with the bbox device
    std::string output;                    // what the job printed, the harness's own lines left out
    std::string diagnostics;               // Ghostscript's standard error

    // No error, no stack fault, exit status 0.
    bool Clean() const;
    // The calls of one procedure.
    std::vector<Call> CallsOf(std::string_view name) const;
    // A few lines for a failing test: pages, exit status, errors, faults, the start of the output.
    std::string Describe() const;
};

struct RunOptions {
    std::string device = "nullpage";  // "bbox" fills RunResult::boxes
    bool stripPjl = true;
    std::vector<std::string> arguments;  // more Ghostscript arguments, before the input
    // PostScript run between the prelude and the job, leaving the stacks as it found them: the
    // printer's state for one test ("userdict /renps$refusecombined true put").
    std::string prologue;
};

// The resident prelude.
const std::string& Prelude();

// The PostScript of a printer stream: every Universal Exit Language sequence with the PJL lines
// (lines starting "@PJL", and blank lines among them) that follow it is taken out, which removes
// everything up to "@PJL ENTER LANGUAGE=POSTSCRIPT" and from the trailing UEL on, and so is every
// Ctrl-D (0x04) that ends a job: one with only blanks between it and the start of the PostScript,
// or between it and the next UEL or the end of the stream. A Ctrl-D inside the job is a byte of
// its binary data and stays. A TPIF job ticket (an XML document ending "</tpif>") that opens the
// PostScript goes too, as the printer reads it before the page description. A stream without PJL
// or ticket comes back without its end-of-job Ctrl-Ds only.
std::string StripPjl(std::string_view stream);

// Runs the stream (the prelude in front, the end-of-job check after it).
RunResult RunStream(std::string_view stream, const RunOptions& options = {});

// Renders each page to folder/page-<n>.png (colour, at the resolution in dots per inch); answers
// the run, whose pages are the pages written.
RunResult RenderPng(std::string_view stream, const std::string& folder, int resolution = 72);

}  // namespace printer
