// A call that must be refused with one of the library's exceptions, of the given class and text.
#pragma once

#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testfiles {

inline void ExpectRefusal(const std::function<void()>& call, const char* exceptionClass, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "not refused";
    } catch (const TalvoException& e) {
        EXPECT_STREQ(e.GetClassName(), exceptionClass);
        EXPECT_EQ(e.GetMessage().ToUtf8(), message);
    }
}

}  // namespace testfiles
