#include "t2util/OperatingSystem.h"

#include "TestFiles.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"
#include "platform/State.h"
#include "t2util/DriverLoadedContext.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

class UserCountry : public ::testing::Test {
protected:
    void TearDown() override { platform::SetUserCountry(""); }
};

TEST_F(UserCountry, MetricAndEnglishPaperFollowTheLocale)
{
    const struct {
        const char* country;
        bool metric;
        bool english;
    } cases[] = {
        {"US", false, true},
        {"CA", true, true},
        {"MX", true, true},
        {"DE", true, false},
        {"JP", true, false},
        {"LR", false, false},
        {"GB", true, false},
        {"506", true, true},
        // A country the locale cannot tell: both queries fail, so metric and not English.
        {"XX", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        EXPECT_EQ(OperatingSystem::IsMetricCountry(), c.metric);
        EXPECT_EQ(OperatingSystem::UseEnglishPaperSizes(), c.english);
    }
}

class TemporaryFolder : public ::testing::Test {
protected:
    TemporaryFolder() { platform::SetStateDirectory(state_.String()); }
    ~TemporaryFolder() override { platform::SetStateDirectory(""); }

    static CXString Windows(const std::filesystem::path& path)
    {
        return CXString::FromMultiByte(platform::WindowsPath(path.string()), 65001);
    }

    testfiles::TempFolder state_;
};

TEST_F(TemporaryFolder, TheTemporaryPathIsThePlatformsWithItsSeparator)
{
    const CXString path = OperatingSystem::GetTempPathW();
    EXPECT_EQ(path, Windows(std::filesystem::path(state_.String()) / "temp") + CXString(u"\\"));
}

TEST_F(TemporaryFolder, CreatingAFolderMakesEveryFolderAboveIt)
{
    namespace fs = std::filesystem;
    const fs::path root(state_.String());
    // The temp spool folder as the write path asks for it: two new levels, a trailing separator.
    const CXString spool = OperatingSystem::GetTempPathW() + CXString(u"Talvo\\TempSpoolDir\\");
    EXPECT_TRUE(OperatingSystem::CreateDirectoryW(spool));
    EXPECT_TRUE(fs::is_directory(root / "temp" / "Talvo" / "TempSpoolDir"));
    EXPECT_TRUE(OperatingSystem::CreateDirectoryW(spool));  // there already
    EXPECT_TRUE(OperatingSystem::CreateDirectoryW(Windows(root / "a" / "b" / "c")));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));

    { std::ofstream(root / "file") << "x"; }
    EXPECT_FALSE(OperatingSystem::CreateDirectoryW(Windows(root / "file")));
    EXPECT_FALSE(OperatingSystem::CreateDirectoryW(Windows(root / "file" / "below")));
    EXPECT_FALSE(OperatingSystem::CreateDirectoryW(CXString()));
}

TEST_F(TemporaryFolder, TemporaryFileNamesAreNewFilesThere)
{
    namespace fs = std::filesystem;
    const CXString first = OperatingSystem::GetTempFileNameW(u"tlv", 0);
    const CXString second = OperatingSystem::GetTempFileNameW(u"tlv", 0);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.Left(static_cast<int>(OperatingSystem::GetTempPathW().GetLength()) + 3),
              OperatingSystem::GetTempPathW() + CXString(u"tlv"));
    EXPECT_TRUE(fs::exists(platform::PosixPath(first.ToUtf8())));
    // Without its folder (a file holds the name) there is no name.
    fs::remove_all(fs::path(state_.String()) / "temp");
    { std::ofstream(fs::path(state_.String()) / "temp") << "x"; }
    EXPECT_TRUE(OperatingSystem::GetTempFileNameW(u"tlv", 0).IsEmpty());
}

TEST(OperatingSystem, TheModuleNameIsTheProgramsOrTheOverride)
{
    const CXString program = OperatingSystem::GetNameOfModule(false);
    EXPECT_FALSE(program.IsEmpty());
    EXPECT_EQ(program.Find(u'\\'), -1) << "the file name alone";
    EXPECT_NE(OperatingSystem::GetNameOfModule(true).Find(program), -1);

    OperatingSystem::SetNameOfModuleOverride(CXString(u"C:\\Program Files\\AutoCAD\\acad.exe"));
    EXPECT_EQ(OperatingSystem::GetNameOfModule(false), CXString(u"acad.exe"));
    EXPECT_EQ(OperatingSystem::GetNameOfModule(true), CXString(u"C:\\Program Files\\AutoCAD\\acad.exe"));
    OperatingSystem::SetNameOfModuleOverride(std::nullopt);
    EXPECT_EQ(OperatingSystem::GetNameOfModule(false), program);
}

TEST(OperatingSystem, TheCurrentUsersValuesAreNotWrittenInTheSpooler)
{
    DriverLoadedContext::SetSpoolerContextOverride(true);
    EXPECT_FALSE(OperatingSystem::IsOkToWriteToHkcu());
    DriverLoadedContext::SetSpoolerContextOverride(false);
    EXPECT_TRUE(OperatingSystem::IsOkToWriteToHkcu());
    DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
}

}  // namespace
