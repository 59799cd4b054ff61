#include "t2util/UTF8Ini.h"

#include "TestFiles.h"

#include "platform/Files.h"
#include "platform/Kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class Ini : public ::testing::Test {
protected:
    CXString File() const { return CXString::FromMultiByte(platform::WindowsPath(path_.string()), 65001); }
    void Put(const std::string& bytes) const
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Text() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testfiles::TempFolder folder_;
    fs::path path_ = folder_.Path() / "tfd1.fax";
    UTF8Ini ini_;
};

TEST_F(Ini, ReadsWhatTheClientWrites)
{
    Put("\xEF\xBB\xBF; written by the client\r\n[General]\r\n Version = 6 \r\nRecipients=2\n\n[cover sheet note]\r\n"
        "Size=-12\r\nText=\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(ini_.GetFileState(File()), UTF8Ini::FileState::Readable);
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"general", u"VERSION", -1, File()), 6);
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Recipients", 0, File()), 2);
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"Cover Sheet Note", u"Size", 0, File()), -12);
    EXPECT_EQ(ini_.GetPrivateProfileStringW(u"Cover Sheet Note", u"Text", u"", File()), CXString(u"\u00E9t\u00E9"));
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Missing", -1, File()), -1);
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"Missing", u"Version", -1, File()), -1);
}

TEST_F(Ini, IntegersTakeTheLeadingDigitsOnly)
{
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"12abc", 12}, {"+7", 7}, {"-2147483648", -2147483648}, {"2147483648", -1}, {"99999999999999999999", -1},
        {"abc", -1},   {"", -1},  {"-", -1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.value);
        Put(std::string("[General]\nVersion=") + row.value + "\n");
        EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), row.expected);
    }
}

TEST_F(Ini, StructsRoundTripAndRefuseAnyOtherSizeOrChecksum)
{
    const std::array<std::uint8_t, 5> bytes{0x41, 0x00, 0xFF, 0x10, 0x02};
    ASSERT_TRUE(ini_.WritePrivateProfileStructW(u"Recipients", u"Recipient_1", bytes.data(), bytes.size(), File()));
    // The bytes in hexadecimal and their sum modulo 256 (0x152 -> 0x52).
    EXPECT_NE(Text().find("Recipient_1=4100FF100252\r\n"), std::string::npos) << Text();

    std::array<std::uint8_t, 5> read{};
    ASSERT_TRUE(ini_.GetPrivateProfileStructW(u"Recipients", u"Recipient_1", read.data(), read.size(), File()));
    EXPECT_EQ(read, bytes);

    std::array<std::uint8_t, 6> longer{};
    EXPECT_FALSE(ini_.GetPrivateProfileStructW(u"Recipients", u"Recipient_1", longer.data(), longer.size(), File()));
    for (const char* damaged : {"4100FF100253", "4100FF10025", "4100FG100252", ""}) {
        SCOPED_TRACE(damaged);
        Put(std::string("[Recipients]\nRecipient_1=") + damaged + "\n");
        read.fill(0x77);
        EXPECT_FALSE(ini_.GetPrivateProfileStructW(u"Recipients", u"Recipient_1", read.data(), read.size(), File()));
        EXPECT_EQ(read[0], 0x77) << "a failed read leaves the buffer alone";
    }
}

TEST_F(Ini, WritesReplaceAddAndRemoveKeepingTheRest)
{
    Put("; the client's\r\n[General]\r\nVersion=5\r\nRecipients=3\r\n\r\n[Recipients]\r\nRecipient_1=00\r\n"
        "Recipient_2=00\r\n[Cover Sheet Note]\r\nSize=2\r\n");
    ASSERT_TRUE(ini_.WritePrivateProfileIntW(u"general", u"recipients", 0, File()));
    ASSERT_TRUE(ini_.WritePrivateProfileStringW(u"Recipients", nullptr, nullptr, File()));
    ASSERT_TRUE(ini_.WritePrivateProfileStringW(u"General", u"Extra", u"a\r\n[Injected]", File()));
    ASSERT_TRUE(ini_.WritePrivateProfileStringW(u"Cover Sheet Note", u"Size", nullptr, File()));
    ASSERT_TRUE(ini_.WritePrivateProfileStringW(u"Confirmation Email", u"EmailLength", u"2", File()));
    // Removing what is not there writes nothing and succeeds.
    ASSERT_TRUE(ini_.WritePrivateProfileStringW(u"Nowhere", nullptr, nullptr, File()));
    EXPECT_EQ(Text(), "; the client's\r\n[General]\r\nVersion=5\r\nRecipients=0\r\nExtra=a\r\n\r\n[Cover Sheet Note]\r\n"
                      "[Confirmation Email]\r\nEmailLength=2\r\n");
}

TEST_F(Ini, AWriteMovesANewFileOverTheOldAndLeavesNothingBehind)
{
    Put("[General]\nVersion=5\n");
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ASSERT_TRUE(ini_.WritePrivateProfileIntW(u"General", u"Version", 6, File()));
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was rewritten in place";
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), 6);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.Path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(Ini, AReadOnlyFileIsNotWritten)
{
    Put("[General]\nVersion=5\n");
    ASSERT_TRUE(SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    SetLastError(0);
    EXPECT_FALSE(ini_.WritePrivateProfileIntW(u"General", u"Version", 6, File()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Text(), "[General]\nVersion=5\n");
    ASSERT_TRUE(SetFileAttributesW(File().c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(ini_.WritePrivateProfileIntW(u"General", u"Version", 6, File()));
}

TEST_F(Ini, AChangedFileIsReadAgain)
{
    Put("[General]\nVersion=5\n");
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), 5);
    UTF8Ini other;
    ASSERT_TRUE(other.WritePrivateProfileIntW(u"General", u"Version", 6, File()));
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), 6);
    fs::remove(path_);
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), -1);
}

TEST_F(Ini, MissingAndUnreadableFilesReadAsEmpty)
{
    EXPECT_EQ(ini_.GetFileState(File()), UTF8Ini::FileState::Missing);
    Put(std::string("[General]\nVersion=5\n") + std::string(UTF8Ini::kLargestFile, ';'));
    CXString fault;
    EXPECT_EQ(ini_.GetFileState(File(), &fault), UTF8Ini::FileState::Unreadable);
    EXPECT_NE(fault.ToUtf8().find("more than the 4194304 allowed"), std::string::npos) << fault.ToUtf8();
    EXPECT_EQ(ini_.GetPrivateProfileIntW(u"General", u"Version", -1, File()), -1);
    // Nor is a file that could not be read replaced by one made without it.
    EXPECT_FALSE(ini_.WritePrivateProfileIntW(u"General", u"Version", 6, File()));
    EXPECT_EQ(fs::file_size(path_), UTF8Ini::kLargestFile + 20);
    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_EQ(ini_.GetFileState(File()), UTF8Ini::FileState::Unreadable);
}

}  // namespace
