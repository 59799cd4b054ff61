// PjlChecker: what a printer's PJL interpreter would make of a job stream. The stream is split at
// each universal exit (ESC "%-12345X"); every PJL line of every part is parsed by the PJL grammar
// (the "@PJL" prefix, the command, options with "=" and a quoted, numeric or alphanumeric value,
// a command modifier with ":", the free words of COMMENT and ECHO), and the parts are checked for
// where the job's header hands over to the page description language.
//
// One call from a test: printer::CheckPjl(stream, dialect) answers the faults found (empty when
// the stream is sound); EXPECT_TRUE(printer::PjlIsWellFormed(stream, dialect)) reports them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

// What the job's header does at its end.
enum class PjlDialect {
    // No PJL at all: no universal exit, no PJL line.
    None,
    // The header ends by switching to the page description language ("@PJL ENTER LANGUAGE").
    LanguageSwitch,
    // The header ends without a switch (a fax job of the job-attribute dialect): the part after the
    // job's first exit holds PJL lines only.
    NoLanguageSwitch,
};

// One option of a PJL line: "NAME", "NAME=VALUE" or, for a command modifier, "NAME:VALUE".
struct PjlOption {
    std::string name;
    std::string value;  // without its quotes
    bool hasValue = false;
    bool quoted = false;  // the value was a quoted string
    bool modifier = false;
};

// A PJL line as parsed: "@PJL" alone has an empty command.
struct PjlLine {
    std::size_t offset = 0;  // of the line in the stream
    std::string text;        // without its line end
    std::string command;     // upper-cased, as PJL compares commands
    std::vector<PjlOption> options;
    std::string words;  // the rest of a COMMENT or ECHO line
};

// Parses one line (without its line end); the fault when it is no PJL line by the grammar.
std::optional<std::string> ParsePjlLine(std::string_view line, PjlLine& parsed);

// One part of the stream: what follows a universal exit (or, for the first, what precedes the
// first one).
struct PjlPart {
    std::size_t offset = 0;       // where the part's bytes start
    std::vector<PjlLine> lines;   // its PJL lines, up to the language switch
    bool languageSwitch = false;  // it switches to a page description language
    std::string_view pdl;         // what follows the switch, or text that is no PJL
};

// The stream's parts and the faults of their lines.
struct PjlStream {
    std::vector<PjlPart> parts;
    std::vector<std::string> faults;
};
PjlStream ParsePjlStream(std::string_view stream);

// The stream without the TPIF job ticket that a printer taking tickets reads before or inside the
// PJL header (from "<?xml" to the end of its "</tpif>" line): the ticket is its own checker's.
std::string WithoutTicket(std::string_view stream);

// The faults of the stream for the dialect (its ticket taken out first): every line's grammar, a line end of LF or CR LF, the
// header's end as the dialect has it, no PJL line inside the page description, and the job closed
// by "@PJL EOJ" after an exit.
std::vector<std::string> CheckPjl(std::string_view stream, PjlDialect dialect);

// CheckPjl as a test assertion, naming every fault.
::testing::AssertionResult PjlIsWellFormed(std::string_view stream, PjlDialect dialect);

// The PJL lines of the stream, in order, across its parts.
std::vector<PjlLine> PjlLines(std::string_view stream);

}  // namespace printer
