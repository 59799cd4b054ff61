#include "t2util/Logger.h"

#include "TestFiles.h"

#include "platform/Registry.h"
#include "platform/State.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

class TraceLog : public ::testing::Test {
protected:
    TraceLog() { platform::SetStateDirectory(state_.String()); }
    ~TraceLog() override { platform::SetStateDirectory(""); }

    static void Switch(const char16_t* category, DWORD value, DWORD type = REG_DWORD)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\Logging", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, category, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    std::string LogText(const std::string& name) const
    {
        std::ifstream file(fs::path(state_.String()) / "logs" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    testfiles::TempFolder state_;
};

TEST_F(TraceLog, CategoriesAreSwitchedOnInTheRegistry)
{
    EXPECT_FALSE(Logger::IsLoggingEnabledW(u"LDAP"));
    Switch(u"LDAP", 1);
    Switch(u"Jpeg", 0);
    Switch(u"Text", 1, REG_SZ);
    EXPECT_TRUE(Logger::IsLoggingEnabledW(u"LDAP"));
    EXPECT_TRUE(Logger::IsLoggingEnabledW(u"ldap"));  // value names compare without case
    EXPECT_FALSE(Logger::IsLoggingEnabledW(u"Jpeg"));
    EXPECT_FALSE(Logger::IsLoggingEnabledW(u"Text"));
    EXPECT_FALSE(Logger::IsLoggingEnabledW(u"Other"));
}

TEST_F(TraceLog, TheHeaderComesFirstAndMessagesAsGiven)
{
    {
        Logger logger;
        logger.LogMessage(u"before opening\r\n");  // nowhere to go
        ASSERT_TRUE(logger.OpenFile(u"LDAPTraceLog.txt", u"Generating PDL", 0));
        EXPECT_TRUE(logger.IsOpen());
        logger.LogMessage(u"The Username retrieved from LDAP is (Jürgen)\r\n");
    }
    {
        Logger again;  // a second job appends
        ASSERT_TRUE(again.OpenFile(u"LDAPTraceLog.txt", u"Generating PDL", 0));
        again.LogMessage(u"Using (Jürgen) from override features\r\n");
        again.Close();
        again.LogMessage(u"after closing\r\n");
    }
    EXPECT_EQ(LogText("LDAPTraceLog.txt"),
              "Generating PDL\r\nThe Username retrieved from LDAP is (J\xC3\xBCrgen)\r\n"
              "Generating PDL\r\nUsing (J\xC3\xBCrgen) from override features\r\n");
    EXPECT_EQ(fs::status(fs::path(state_.String()) / "logs").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(TraceLog, OnlyPlainFileNamesAreOpened)
{
    for (const char16_t* name : {u"", u"..", u"..\\state.db", u"../state.db", u"sub/log.txt", u"C:log.txt"}) {
        Logger logger;
        EXPECT_FALSE(logger.OpenFile(name, u"header", 0));
        EXPECT_FALSE(logger.IsOpen());
    }
    EXPECT_FALSE(fs::exists(fs::path(state_.String()) / "state.db.txt"));
}

}  // namespace
