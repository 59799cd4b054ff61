#include "platform/Profile.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using platform_test::TemporaryFolder;

class Profile : public ::testing::Test {
protected:
    std::u16string Write(const std::string& text)
    {
        const auto path = folder_.Path() / "product.ini";
        std::ofstream(path, std::ios::binary) << text;
        return platform::ToUtf16(platform::WindowsPath(path.string()));
    }

    TemporaryFolder folder_;
};

// The lines of a double-NUL-ended buffer of the given length.
std::vector<std::u16string> Lines(const std::u16string& buffer, DWORD length)
{
    std::vector<std::u16string> lines;
    std::u16string line;
    for (DWORD i = 0; i < length; ++i) {
        if (buffer[i] == u'\0') {
            lines.push_back(line);
            line.clear();
        } else {
            line += buffer[i];
        }
    }
    return lines;
}

TEST_F(Profile, ASectionIsItsTrimmedLinesWithoutBlanksOrComments)
{
    const std::u16string file = Write(
        "[Product]\r\nUniqueId=PM82\r\n\r\n[postscript]\r\n  612 x 792 = 12 12 600 780  \r\n; a comment\r\n\r\n"
        "595 x 842 = 12 12 583 830\n[PCL5]\r\n1 2 3\r\n");
    std::u16string buffer(64, u'#');
    const DWORD length = GetPrivateProfileSectionW(u"PostScript", buffer.data(), 64, file.c_str());
    EXPECT_EQ(length, 52u);
    EXPECT_EQ(Lines(buffer, length), (std::vector<std::u16string>{u"612 x 792 = 12 12 600 780", u"595 x 842 = 12 12 583 830"}));
    EXPECT_EQ(buffer[length], u'\0');
}

TEST_F(Profile, MissingFilesAndSectionsAnswerNothing)
{
    const std::u16string file = Write("[Product]\r\nUniqueId=PM82\r\n");
    std::u16string buffer(8, u'#');
    EXPECT_EQ(GetPrivateProfileSectionW(u"PostScript", buffer.data(), 8, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'\0');
    EXPECT_EQ(GetPrivateProfileSectionW(u"Product", buffer.data(), 8, u"C:\\no\\such.ini"), 0u);
}

TEST_F(Profile, ASectionTooLongForTheBufferIsCutAndAnswersSizeMinusTwo)
{
    const std::u16string file = Write("[PostScript]\r\n612 x 792 = 12 12 600 780\r\n595 x 842 = 12 12 583 830\r\n");
    std::u16string buffer(40, u'#');
    EXPECT_EQ(GetPrivateProfileSectionW(u"PostScript", buffer.data(), 40, file.c_str()), 38u);
    EXPECT_EQ(buffer.substr(26, 12), u"595 x 842 = ");
    EXPECT_EQ(buffer[38], u'\0');
    EXPECT_EQ(buffer[39], u'\0');
    // The exact fit of the lines and the final NUL is not cut.
    std::u16string exact(53, u'#');
    EXPECT_EQ(GetPrivateProfileSectionW(u"PostScript", exact.data(), 53, file.c_str()), 52u);
}

}  // namespace
