#include "t2util/TalvoException.h"

#include "t2util/ExecutionContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<CXString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<CXString> out;
    for (const char16_t* t : texts) {
        out.emplace_back(t);
    }
    return out;
}

// Collects what reaches the message sink while a test runs.
class TalvoExceptionReport : public testing::Test {
protected:
    void SetUp() override
    {
        Reports().clear();
        previous_ = TalvoException::SetMessageSink(&Collect);
    }
    void TearDown() override { TalvoException::SetMessageSink(previous_); }

    struct Report {
        std::string text;
        bool display;
    };
    static std::vector<Report>& Reports()
    {
        static std::vector<Report> reports;
        return reports;
    }
    static void Collect(const CXString& report, bool display)
    {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        Reports().push_back({report.ToUtf8(), display});
    }

private:
    TalvoException::MessageSink previous_ = nullptr;
};

TEST(TalvoException, ThrowCarriesMessagePlaceAndMethod)
{
    int line = 0;
    try {
        // clang-format off
        line = __LINE__; T2_THROW(InvalidArgumentNullPointer, u"RenPs::GetInfo", u"%s is null", u"pcbNeeded");
        // clang-format on
    } catch (const ExceptionInvalidArgumentNullPointer& e) {
        EXPECT_STREQ(e.GetClassName(), "ExceptionInvalidArgumentNullPointer");
        EXPECT_EQ(e.GetMessage().ToUtf8(), "pcbNeeded is null");
        EXPECT_EQ(e.GetSourceFile().ToUtf8(), __FILE__);
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_EQ(e.GetMethod().ToUtf8(), "RenPs::GetInfo");
        EXPECT_TRUE(e.GetContextStack().empty());
        EXPECT_EQ(std::string(e.what()),
                  "ExceptionInvalidArgumentNullPointer: pcbNeeded is null (RenPs::GetInfo, "
                  "TalvoExceptionTest.cpp:" +
                      std::to_string(line) + ")");
        return;
    }
    ADD_FAILURE() << "not caught as its own class";
}

template <typename E>
void ExpectThrowsAs(void (*thrower)(), const char* className)
{
    SCOPED_TRACE(className);
    try {
        thrower();
        ADD_FAILURE() << "nothing thrown";
    } catch (const E& e) {
        EXPECT_STREQ(e.GetClassName(), className);
        EXPECT_EQ(e.GetMessage().ToUtf8(), std::string("message of ") + className);
    }
    // The same exception through the two bases a handler may use.
    EXPECT_THROW(thrower(), TalvoException);
    EXPECT_THROW(thrower(), std::exception);
}

TEST(TalvoException, EveryClassThrowsAndCatchesAsItsBases)
{
#define T2UTIL_TEST_CLASS(Name)                                                                           \
    ExpectThrowsAs<Exception##Name>([] { T2_THROW(Name, u"Test", u"message of %S", "Exception" #Name); }, \
                                    "Exception" #Name);                                                   \
    static_assert(std::is_base_of_v<TalvoException, Exception##Name>);
    T2UTIL_EXCEPTION_CLASSES(T2UTIL_TEST_CLASS)
#undef T2UTIL_TEST_CLASS
}

TEST(TalvoException, ClassesAreDistinct)
{
    // A handler for one class must not catch another.
    bool caughtAsData = false;
    try {
        try {
            T2_THROW(InvalidArgument, u"Test", u"x");
        } catch (const ExceptionInvalidData&) {
            caughtAsData = true;
        }
    } catch (const ExceptionInvalidArgument&) {
    }
    EXPECT_FALSE(caughtAsData);
}

TEST(TalvoException, WhatIsUtf8)
{
    try {
        T2_THROW(InvalidData, u"", u"caf\u00E9 \u20AC \U0001F600");
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_EQ(
            what.rfind("ExceptionInvalidData: caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 (TalvoExceptionTest.cpp:", 0),
            0u)
            << what;
    }
}

TEST(TalvoException, CopyKeepsEverything)
{
    const ExceptionInvalidData original(CXString(u"m"), "/a/b/File.cpp", 5, CXString(u"M"), Texts({u"c"}));
    const ExceptionInvalidData copy = original;
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_STREQ(copy.what(), "ExceptionInvalidData: m (M, File.cpp:5)");
    EXPECT_EQ(copy.GetContextStack(), original.GetContextStack());
}

TEST(TalvoExecutionContext, NestedLifetimesBuildTheStack)
{
    const BasicExecutionContext outer(1, __FILE__, CXString(u"RenPs::DevMode"), __LINE__, 0, CXString(u"merging"));
    const BasicExecutionContext inner(2, __FILE__, CXString(u"DevmodeReader::Read"), __LINE__, 0, CXString());
    EXPECT_EQ(ExecutionContextStack::Depth(), 0u);
    {
        ExecutionContextLifetime a(outer);
        {
            ExecutionContextLifetime b(inner);
            EXPECT_EQ(ExecutionContextStack::Depth(), 2u);
            try {
                T2_THROW(InvalidData, u"DevmodeReader::Read", u"bad size");
            } catch (const TalvoException& e) {
                EXPECT_EQ(e.GetContextStack(), Texts({u"RenPs::DevMode: merging", u"DevmodeReader::Read"}));
            }
        }
        EXPECT_EQ(ExecutionContextStack::Current(), Texts({u"RenPs::DevMode: merging"}));
    }
    EXPECT_EQ(ExecutionContextStack::Depth(), 0u);
    try {
        T2_THROW(InvalidData, u"X", u"after");
    } catch (const TalvoException& e) {
        EXPECT_TRUE(e.GetContextStack().empty());
    }
}

TEST(TalvoExecutionContext, StackUnwindsWithTheException)
{
    const BasicExecutionContext context(1, __FILE__, CXString(u"Outer"), __LINE__, 0, CXString());
    try {
        ExecutionContextLifetime held(context);
        T2_THROW(InternalError, u"Outer", u"x");
    } catch (const TalvoException& e) {
        EXPECT_EQ(e.GetContextStack(), Texts({u"Outer"}));
    }
    EXPECT_EQ(ExecutionContextStack::Depth(), 0u);
}

TEST(TalvoExecutionContext, Describe)
{
    EXPECT_EQ(BasicExecutionContext(0, "f.cpp", CXString(u"M"), 1, 0, CXString(u"doing")).Describe().ToUtf8(),
              "M: doing");
    EXPECT_EQ(BasicExecutionContext(0, "f.cpp", CXString(u"M"), 1, 0, CXString()).Describe().ToUtf8(), "M");
    EXPECT_EQ(BasicExecutionContext(0, nullptr, CXString(), 1, 0, CXString(u"doing")).Describe().ToUtf8(), "doing");
}

TEST(TalvoExecutionContext, StacksArePerThread)
{
    const BasicExecutionContext mainContext(1, __FILE__, CXString(u"Main"), __LINE__, 0, CXString());
    ExecutionContextLifetime held(mainContext);

    std::size_t depthSeen = 99;
    std::vector<CXString> thrownStack;
    std::thread worker([&] {
        depthSeen = ExecutionContextStack::Depth();
        const BasicExecutionContext workerContext(2, __FILE__, CXString(u"Worker"), __LINE__, 0, CXString());
        ExecutionContextLifetime workerHeld(workerContext);
        try {
            T2_THROW(InternalError, u"Worker", u"x");
        } catch (const TalvoException& e) {
            thrownStack = e.GetContextStack();
        }
    });
    worker.join();
    EXPECT_EQ(depthSeen, 0u);
    EXPECT_EQ(thrownStack, Texts({u"Worker"}));
    EXPECT_EQ(ExecutionContextStack::Current(), Texts({u"Main"}));
}

TEST_F(TalvoExceptionReport, ReportNamesHandlerClassMessageThrowerAndContexts)
{
    const ExceptionInvalidArgumentNullPointer e(CXString(u"pcbNeeded is null"), "/src/frame/RenPs.cpp", 88,
                                                CXString(u"RenPs::GetInfo"), Texts({u"A", u"B"}));
    e.DisplayExceptionMessage("C:\\build\\frame\\RenPs.cpp", 120, u"RenPs::DevMode", true);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].text,
              "RenPs::DevMode (RenPs.cpp:120) caught ExceptionInvalidArgumentNullPointer: "
              "pcbNeeded is null [thrown in RenPs::GetInfo, RenPs.cpp:88; context: A > B]");
    EXPECT_TRUE(Reports()[0].display);
}

TEST_F(TalvoExceptionReport, ReportVariants)
{
    struct Case {
        const char* name;
        void (*report)();
        std::string expected;
        bool display;
    };
    const Case cases[] = {
        {"no contexts, no thrower method",
         [] {
             ExceptionInvalidData(CXString(u"short"), "x/Reader.cpp", 7, CXString(), {})
                 .DisplayExceptionMessage("Handler.cpp", 3, u"Handler::Run", false);
         },
         "Handler::Run (Handler.cpp:3) caught ExceptionInvalidData: short [thrown at Reader.cpp:7]", false},
        {"no handler method",
         [] {
             ExceptionInvalidData(CXString(u"m"), "R.cpp", 1, CXString(u"R"), {})
                 .DisplayExceptionMessage("H.cpp", 2, nullptr, true);
         },
         "H.cpp:2 caught ExceptionInvalidData: m [thrown in R, R.cpp:1]", true},
        {"message made one line",
         [] {
             ExceptionInternalError(CXString(u"first\r\nsecond\nthird"), "R.cpp", 1, CXString(u"R"), {})
                 .DisplayExceptionMessage("H.cpp", 2, u"H", false);
         },
         "H (H.cpp:2) caught ExceptionInternalError: first second third [thrown in R, R.cpp:1]", false},
        {"standard exception",
         [] { TalvoException::DisplayExceptionMessage(std::runtime_error("boom"), "/p/H.cpp", 9, u"H::F", true); },
         "H::F (H.cpp:9) caught std::runtime_error: boom", true},
        {"Talvo exception as standard exception",
         [] {
             const ExceptionUserFailure e(CXString(u"cancelled"), "U.cpp", 4, CXString(u"U"), {});
             TalvoException::DisplayExceptionMessage(static_cast<const std::exception&>(e), "H.cpp", 9, u"H", false);
         },
         "H (H.cpp:9) caught ExceptionUserFailure: cancelled [thrown in U, U.cpp:4]", false},
        {"unknown exception", [] { TalvoException::DisplayUnknownExceptionMessage("dir/H.cpp", 11, u"H::G", true); },
         "H::G (H.cpp:11) caught an unknown exception", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports().clear();
        c.report();
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].text, c.expected);
        EXPECT_EQ(Reports()[0].display, c.display);
    }
}

TEST_F(TalvoExceptionReport, ReportFromACatchOfAThrow)
{
    try {
        T2_THROW(PrinterFailure, u"Printer::Open", u"printer %s not found", u"P1");
    } catch (const TalvoException& e) {
        e.DisplayExceptionMessage(__FILE__, 1, u"Job::Start", false);
    }
    ASSERT_EQ(Reports().size(), 1u);
    const std::string& text = Reports()[0].text;
    EXPECT_EQ(text.rfind("Job::Start (TalvoExceptionTest.cpp:1) caught ExceptionPrinterFailure: printer P1 not found "
                         "[thrown in Printer::Open, TalvoExceptionTest.cpp:",
                         0),
              0u)
        << text;
}

TEST_F(TalvoExceptionReport, SetMessageSinkAnswersTheOldOne)
{
    auto other = [](const CXString&, bool) {};
    const TalvoException::MessageSink mine = TalvoException::SetMessageSink(other);
    EXPECT_EQ(mine, &TalvoExceptionReport::Collect);
    EXPECT_EQ(TalvoException::SetMessageSink(mine), static_cast<TalvoException::MessageSink>(other));
}

TEST(TalvoExceptionReportDefault, WritesOneLineToStandardError)
{
    const TalvoException::MessageSink previous = TalvoException::SetMessageSink(nullptr);
    testing::internal::CaptureStderr();
    TalvoException::DisplayUnknownExceptionMessage("H.cpp", 1, u"H", false);
    const std::string output = testing::internal::GetCapturedStderr();
    TalvoException::SetMessageSink(previous);
    EXPECT_EQ(output, "renps: H (H.cpp:1) caught an unknown exception\n");
}

TEST(TalvoExceptionDebug, WithoutADebuggerNothingHappens)
{
    // Under the test runner no debugger is attached, so even the switch set must not stop here.
    for (const char* setting : {static_cast<const char*>(nullptr), "0", "1"}) {
        SCOPED_TRACE(setting != nullptr ? setting : "unset");
        if (setting != nullptr) {
            setenv("T2UTIL_BREAK_ON_THROW", setting, 1);
        } else {
            unsetenv("T2UTIL_BREAK_ON_THROW");
        }
        testing::internal::CaptureStderr();
        TalvoException::AllowForExceptionDebug(u"*Throwing* ExceptionX: %s", CXString(u"message"));
        // A format that does not fit its message must not replace the exception being thrown.
        TalvoException::AllowForExceptionDebug(u"%d", CXString(u"message"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    unsetenv("T2UTIL_BREAK_ON_THROW");
}

}  // namespace
