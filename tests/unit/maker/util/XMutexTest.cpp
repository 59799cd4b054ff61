#include "t2util/XMutex.h"

#include "t2util/TalvoUtilities.h"

#include "platform/State.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class XMutexTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }

    testfiles::TempFolder state_;
};

TEST_F(XMutexTest, ASecondHolderWaitsUntilTheFirstLetsGo)
{
    XMutex first(u"Global\\Talvo_test_Office");
    XMutex second(u"Global\\Talvo_test_Office");
    ASSERT_TRUE(first.WaitWithRetry(10, 1000));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(first.WaitWithRetry(10, 0));

    const auto started = Clock::now();
    EXPECT_FALSE(second.WaitWithRetry(10, 150));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.WaitWithRetry(10, 0));
}

TEST_F(XMutexTest, TheDestructorLetsGoAndOtherNamesAreFree)
{
    XMutex other(u"Global\\Talvo_test_Other");
    {
        XMutex held(u"Global\\Talvo_test_Office");
        ASSERT_TRUE(held.WaitWithRetry(10, 0));
        EXPECT_TRUE(other.WaitWithRetry(10, 0));
    }
    XMutex again(u"Global\\Talvo_test_Office");
    EXPECT_TRUE(again.WaitWithRetry(10, 0));
}

TEST_F(XMutexTest, AWaiterGetsTheMutexOnceTheHolderInAnotherThreadReleasesIt)
{
    XMutex holder(u"Global\\Talvo_test_Office");
    ASSERT_TRUE(holder.WaitWithRetry(10, 0));
    std::atomic<bool> obtained{false};
    std::thread waiter([&] {
        XMutex mutex(u"Global\\Talvo_test_Office");
        obtained = mutex.WaitWithRetry(5, 5000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(obtained);
    holder.Release();
    waiter.join();
    EXPECT_TRUE(obtained);
}

TEST_F(XMutexTest, ProcessesShareTheMutex)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        XMutex mutex(u"Global\\Talvo_test_Office");
        const bool held = mutex.WaitWithRetry(10, 1000);
        const char answer = held ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    XMutex mine(u"Global\\Talvo_test_Office");
    EXPECT_FALSE(mine.WaitWithRetry(10, 50));
    EXPECT_TRUE(mine.WaitWithRetry(10, 5000));
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(XMutexTest, LockFilesAreTheOwnersOnly)
{
    XMutex mutex(u"Global\\Talvo_PDLEncryption_HandleWritePrinter_\\\\server\\queue/../x");
    const std::filesystem::path folder = state_.Path() / "locks";
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(entry.path().extension(), ".lock");
    }
    EXPECT_EQ(files, 1);
}

TEST(TalvoUtilitiesTest, MutexNamesKeepPrintersApart)
{
    struct Case {
        const char16_t* printer;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Office", u"Global\\Talvo_Purpose_Office"},
        {u"", u"Global\\Talvo_Purpose_"},
        {u"\\\\server\\queue", u"Global\\Talvo_Purpose_%5C%5Cserver%5Cqueue"},
        {u"50% grey", u"Global\\Talvo_Purpose_50%25 grey"},
        {u"%5C", u"Global\\Talvo_Purpose_%255C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalvoUtilities::GetUniqueMutexName(c.printer, u"Purpose"), CXString(c.expected));
}

}  // namespace
