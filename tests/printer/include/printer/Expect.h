// One line for a test: the stream prints cleanly with that many pages, its PJL is what a
// printer's PJL interpreter accepts, and its OID attribute lines (where it has any) are well formed.
//
//     EXPECT_PRINTS(stream, 3);
//     ASSERT_PRINTS(printer::StripPjl(stream), 1);
#pragma once

#include "OidChecker.h"
#include "PjlChecker.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace printer {

// The stream's PJL faults, for the dialect the stream itself shows: a stream that names no PJL must
// hold none; one that switches language must do so where a header ends; one that starts with
// PostScript may close with a PJL end of job, from its first exit on. A test that knows its dialect
// better checks it with PjlIsWellFormed.
// The PJL that closes a job which started without a header: lines by the grammar, nothing else
// between its exits, and an end of job among them.
inline std::vector<std::string> ClosingPjlFaults(std::string_view closing)
{
    PjlStream parsed = ParsePjlStream(closing);
    bool endOfJob = false;
    for (const PjlPart& part : parsed.parts) {
        if (!part.pdl.empty() && !part.languageSwitch)
            parsed.faults.push_back("text that is no PJL after the job's closing exit");
        for (const PjlLine& line : part.lines)
            endOfJob = endOfJob || line.command == "EOJ";
    }
    if (!endOfJob)
        parsed.faults.push_back("the PJL after the job's PostScript holds no \"@PJL EOJ\"");
    return parsed.faults;
}

inline std::vector<std::string> PjlFaultsOf(std::string_view original)
{
    const std::string withoutTicket = WithoutTicket(original);
    const std::string_view stream = withoutTicket;
    const std::string_view exit = "\x1b%-12345X";
    const std::size_t firstExit = stream.find(exit);
    if (firstExit == std::string_view::npos && stream.find("@PJL") == std::string_view::npos)
        return CheckPjl(stream, PjlDialect::None);
    if (firstExit != 0 && stream.rfind("@PJL", 0) != 0) {
        const std::string_view postscript = stream.substr(0, firstExit);
        if (firstExit == std::string_view::npos || postscript.find("@PJL") != std::string_view::npos)
            return CheckPjl(stream, PjlDialect::None);
        return ClosingPjlFaults(stream.substr(firstExit));
    }
    if (stream.find("@PJL ENTER LANGUAGE") != std::string_view::npos)
        return CheckPjl(stream, PjlDialect::LanguageSwitch);
    return CheckPjl(stream, PjlDialect::NoLanguageSwitch);
}

inline ::testing::AssertionResult Prints(std::string_view stream, int pages)
{
    const std::vector<std::string> pjlFaults = PjlFaultsOf(stream);
    // The OID attribute lines of the family that reads them.
    const std::vector<std::string> oidFaults =
        stream.find("OID_ATT_") != std::string_view::npos ? ParseOidLines(stream).faults : std::vector<std::string>{};
    const RunResult run = RunStream(stream);
    if (run.Clean() && run.pages == pages && pjlFaults.empty() && oidFaults.empty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (!run.Clean() || run.pages != pages)
        failure << "the printer stream of " << stream.size() << " bytes does not print " << pages
                << " page(s) cleanly: " << run.Describe();
    for (const std::string& fault : pjlFaults)
        failure << "\nPJL: " << fault;
    for (const std::string& fault : oidFaults)
        failure << "\nOID: " << fault;
    return failure;
}

}  // namespace printer

#define EXPECT_PRINTS(stream, pages) EXPECT_TRUE(::printer::Prints((stream), (pages)))
#define ASSERT_PRINTS(stream, pages) ASSERT_TRUE(::printer::Prints((stream), (pages)))
