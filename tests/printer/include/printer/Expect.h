// One line for a test: the stream prints cleanly with that many pages.
//
//     EXPECT_PRINTS(stream, 3);
//     ASSERT_PRINTS(printer::StripPjl(stream), 1);
#pragma once

#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <string_view>

namespace printer {

inline ::testing::AssertionResult Prints(std::string_view stream, int pages)
{
    const RunResult run = RunStream(stream);
    if (run.Clean() && run.pages == pages)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the printer stream of " << stream.size() << " bytes does not print "
                                         << pages << " page(s) cleanly: " << run.Describe();
}

}  // namespace printer

#define EXPECT_PRINTS(stream, pages) EXPECT_TRUE(::printer::Prints((stream), (pages)))
#define ASSERT_PRINTS(stream, pages) ASSERT_TRUE(::printer::Prints((stream), (pages)))
