// The folder of the temporary spool files, in the platform's temporary path.
#include "renbase/TempSpoolDirectory.h"

#include "TestFiles.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/State.h"
#include "t2util/CXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class TempSpoolDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }

    std::u16string TempPath()
    {
        WCHAR path[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, path);
        return path;
    }
    static std::string Posix(const std::u16string& path) { return platform::PosixPath(CXString(path).ToUtf8()); }

    testfiles::TempFolder state_{"renps-spooldir"};
};

TEST_F(TempSpoolDirectoryTest, TheFolderIsMadeInTheTemporaryPath)
{
    WCHAR buffer[260] = {};
    ASSERT_TRUE(GetTempSpoolDirectory(buffer, 260));
    EXPECT_EQ(std::u16string(buffer), TempPath() + u"Talvo\\TempSpoolDir\\");
    EXPECT_TRUE(std::filesystem::is_directory(Posix(buffer)));
    // A second call finds it there.
    EXPECT_TRUE(GetTempSpoolDirectory(buffer, 260));
}

TEST_F(TempSpoolDirectoryTest, ABufferTooSmallForTheFolderCutsItAndMakesWhatItHolds)
{
    const std::u16string temp = TempPath();
    const DWORD size = static_cast<DWORD>(temp.size() + 9);  // room for "Talvo\Te" and the terminator
    std::u16string buffer(size, u'#');
    ASSERT_TRUE(GetTempSpoolDirectory(buffer.data(), size));
    const std::u16string written(buffer.c_str());
    EXPECT_EQ(written, temp + u"Talvo\\Te");
    EXPECT_TRUE(std::filesystem::is_directory(Posix(written)));
    EXPECT_FALSE(std::filesystem::exists(Posix(temp + u"Talvo\\TempSpoolDir")));
}

TEST_F(TempSpoolDirectoryTest, ABufferTooSmallForTheTemporaryPathMakesNothing)
{
    WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_FALSE(GetTempSpoolDirectory(buffer, 4));
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_FALSE(GetTempSpoolDirectory(nullptr, 260));
}

}  // namespace
