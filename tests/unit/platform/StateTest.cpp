#include "PlatformTestSupport.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform_test;

// Runs the test from a fresh working folder, with RENPS_STATE_DIR cleared, and puts both back after.
class PlatformState : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldWorkingFolder_ = fs::current_path();
        fs::current_path(folder_.Path());
        // The platform answers resolved paths; the temporary folder itself may sit behind a symlink.
        working_ = fs::current_path();
    }
    void TearDown() override
    {
        platform::SetStateDirectory("");
        fs::current_path(oldWorkingFolder_);
    }

    TemporaryFolder folder_;
    fs::path oldWorkingFolder_;
    fs::path working_;
    ScopedEnvironment noEnvironment_{"RENPS_STATE_DIR", std::nullopt};
};

TEST_F(PlatformState, ChoosesSetThenEnvironmentThenDefault)
{
    const fs::path fromEnvironment = working_ / "from-env";
    const fs::path set = working_ / "set";

    EXPECT_EQ(platform::StateDirectory(), (working_ / ".renps-state").string());
    {
        ScopedEnvironment environment("RENPS_STATE_DIR", fromEnvironment.string());
        EXPECT_EQ(platform::StateDirectory(), fromEnvironment.string());
        platform::SetStateDirectory(set.string());
        EXPECT_EQ(platform::StateDirectory(), set.string());
        platform::SetStateDirectory("");
        EXPECT_EQ(platform::StateDirectory(), fromEnvironment.string());
    }
    {
        ScopedEnvironment empty("RENPS_STATE_DIR", "");
        EXPECT_EQ(platform::StateDirectory(), (working_ / ".renps-state").string());
    }
}

TEST_F(PlatformState, AnswersOneAbsoluteSpelling)
{
    struct Case {
        const char* name;
        std::string given;
        fs::path expected;
    };
    const Case cases[] = {
        {"relative", "state", working_ / "state"},
        {"trailing separator", "state/", working_ / "state"},
        {"dot segments", "./a/../state2", working_ / "state2"},
        {"absolute", (working_ / "abs").string(), working_ / "abs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetStateDirectory(c.given);
        EXPECT_EQ(platform::StateDirectory(), c.expected.string());
    }
}

TEST_F(PlatformState, CreatesTheFolderOnFirstUse)
{
    const fs::path nested = working_ / "a" / "b" / "c";
    platform::SetStateDirectory(nested.string());
    EXPECT_FALSE(fs::exists(working_ / "a"));  // setting alone makes nothing
    EXPECT_EQ(platform::StateDirectory(), nested.string());
    EXPECT_TRUE(fs::is_directory(nested));
}

// Writes count values under HKLM\Software\Renps\Kept; false when one fails.
bool WriteValues(int count)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    for (int i = 0; i < count && written; ++i) {
        const std::string number = std::to_string(i);
        const std::u16string name(number.begin(), number.end());
        const DWORD value = static_cast<DWORD>(i);
        written = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}

TEST(StateDatabaseFile, HoldsEveryChangeOnceTheProcessClosesIt)
{
    constexpr int kValues = 100;
    const struct {
        const char* name;
        std::function<void(const fs::path& state)> writeAndClose;
    } cases[] = {
        {"closed by moving to another state folder",
         [](const fs::path& state) {
             platform::SetStateDirectory(state.string());
             ASSERT_TRUE(WriteValues(kValues));
             platform::SetStateDirectory("");
         }},
        {"closed by the end of the process",
         [](const fs::path& state) {
             std::fflush(nullptr);
             const pid_t child = fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 // A plain exit, as a program ends, with the exit handlers.
                 platform::SetStateDirectory(state.string());
                 std::exit(WriteValues(kValues) ? 0 : 1);
             }
             int status = 0;
             ASSERT_EQ(waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder state;
        c.writeAndClose(state.Path());
        if (testing::Test::HasFatalFailure())
            return;
        const fs::path wal = state.Path() / "state.db-wal";
        EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0) << fs::file_size(wal) << " bytes left in the log";

        // The database file on its own, as a copy or a backup takes it.
        TemporaryFolder copy;
        fs::copy_file(state.Path() / "state.db", copy.Path() / "state.db");
        platform::SetStateDirectory(copy.Path().string());
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
        int found = 0;
        for (int i = 0; i < kValues; ++i) {
            const std::string number = std::to_string(i);
            const std::u16string name(number.begin(), number.end());
            DWORD value = 0;
            DWORD size = sizeof value;
            if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS &&
                value == static_cast<DWORD>(i))
                ++found;
        }
        EXPECT_EQ(found, kValues);
        RegCloseKey(key);
        platform::SetStateDirectory("");
    }
}

// A printer with its driver, as an installer writes them.
void InstallExample(const std::u16string& name)
{
    platform::PrinterDriverInstallation driver;
    driver.name = name + u" PS";
    driver.driverPath = u"PSCRIPT5.DLL";
    platform::InstallPrinterDriver(driver);
    platform::PrinterInstallation printer;
    printer.name = name;
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.printerData.push_back({u"PrinterDriverData", u"Copies", REG_DWORD, {2, 0, 0, 0}});
    platform::InstallPrinter(printer);
}

std::optional<DWORD> ReadCounter()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Renps", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

void WriteCounter(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Renps", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(StateChangeTest, CommitsItsCallsTogetherOrUndoesThemAll)
{
    ScopedStateFolder state;
    InstallExample(u"Before");
    std::vector<std::u16string> seenByOther;
    std::thread other;
    {
        platform::StateChange change;
        InstallExample(u"Undone");
        WriteCounter(7);
        EXPECT_EQ(platform::InstalledPrinters(), (std::vector<std::u16string>{u"Before", u"Undone"}));
        // Another thread waits for the change to end, so it never sees a part of it.
        other = std::thread([&] { seenByOther = platform::InstalledPrinters(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A call of the change that fails takes back only its own part.
        platform::PrinterInstallation bad;
        bad.name = u"Bad";
        bad.printerData.push_back({u"", u"NoKey", REG_DWORD, {1, 0, 0, 0}});
        EXPECT_THROW(platform::InstallPrinter(bad), std::invalid_argument);
        EXPECT_EQ(platform::InstalledPrinters().size(), 2u);
    }
    other.join();
    EXPECT_EQ(seenByOther, std::vector<std::u16string>{u"Before"});
    EXPECT_EQ(platform::InstalledPrinters(), std::vector<std::u16string>{u"Before"});
    EXPECT_EQ(ReadCounter(), std::nullopt);

    {
        platform::StateChange change;
        InstallExample(u"Kept");
        WriteCounter(8);
        change.Commit();
    }
    EXPECT_EQ(platform::InstalledPrinters(), (std::vector<std::u16string>{u"Before", u"Kept"}));
    EXPECT_EQ(ReadCounter(), 8u);
}

TEST(StateChangeTest, AnotherStateFolderDuringAChangeIsRefused)
{
    ScopedStateFolder state;
    TemporaryFolder elsewhere;
    platform::StateChange change;
    InstallExample(u"First");
    platform::SetStateDirectory(elsewhere.Path().string());
    EXPECT_THROW(platform::InstalledPrinters(), std::runtime_error);
    platform::SetStateDirectory(state.Path().string());
    change.Commit();
    EXPECT_EQ(platform::InstalledPrinters(), std::vector<std::u16string>{u"First"});
}

// The connection keeps its tables' creation and its prepared statements between calls; neither may
// outlive what they were made for.
TEST(StateChangeTest, WhatTheConnectionKeepsFollowsTheDatabase)
{
    ScopedStateFolder state;
    {
        // The spooler's first call in this folder creates its tables inside a change that is undone.
        platform::StateChange change;
        InstallExample(u"Undone");
    }
    EXPECT_TRUE(platform::InstalledPrinters().empty());
    InstallExample(u"Here");

    TemporaryFolder elsewhere;
    platform::SetStateDirectory(elsewhere.Path().string());
    EXPECT_TRUE(platform::InstalledPrinters().empty());
    InstallExample(u"There");
    WriteCounter(3);
    platform::SetStateDirectory(state.Path().string());
    EXPECT_EQ(platform::InstalledPrinters(), std::vector<std::u16string>{u"Here"});
    EXPECT_EQ(ReadCounter(), std::nullopt);
    platform::SetStateDirectory(elsewhere.Path().string());
    EXPECT_EQ(platform::InstalledPrinters(), std::vector<std::u16string>{u"There"});
    EXPECT_EQ(ReadCounter(), 3u);
    platform::SetStateDirectory(state.Path().string());
}

}  // namespace
