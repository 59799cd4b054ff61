#include "host/OutsideInput.h"

#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(OutsideInputTest, PrintableKeepsUtf8AndEscapesTheRest)
{
    const struct {
        const char* name;
        std::string text;
        std::string shown;
        bool utf8;
    } cases[] = {
        {"plain", "FEAT_COPY_COUNT", "FEAT_COPY_COUNT", true},
        {"two, three and four byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8", true},
        {"control bytes", "a\0b\tc\x7F"s, "a\\x00b\\x09c\\x7F", true},
        {"a Latin-1 byte", "caf\xE9", "caf\\xE9", false},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF", false},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", false},
        {"a sequence cut short", "x\xE2\x82", "x\\xE2\\x82", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::Printable(c.text), c.shown);
        EXPECT_EQ(host::Quoted(c.text), "\"" + c.shown + "\"");
        EXPECT_EQ(host::IsUtf8(c.text), c.utf8);
    }
}

TEST(OutsideInputTest, LongTextIsCutOnACharacterBoundary)
{
    // One byte short of the limit, then a two-byte character that does not fit.
    const std::string text = std::string(host::kShownTextLimit - 1, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(host::Printable(text), std::string(host::kShownTextLimit - 1, 'a') + "...");
    // An escape is not cut in half either.
    const std::string control = std::string(host::kShownTextLimit - 2, 'a') + "\x01";
    EXPECT_EQ(host::Printable(control), std::string(host::kShownTextLimit - 2, 'a') + "...");
    EXPECT_EQ(host::Printable(std::string(host::kShownTextLimit, 'a')), std::string(host::kShownTextLimit, 'a'));
}

TEST(OutsideInputTest, RefusesNulsAndNamesFoldersThatAreNone)
{
    EXPECT_NO_THROW(host::RefuseNul("a/b", "the file"));
    try {
        host::RefuseNul("a\0b"s, "the file");
        ADD_FAILURE() << "no error";
    } catch (const host::HostError& e) {
        EXPECT_STREQ(e.what(), "the file \"a\\x00b\" holds a NUL byte");
    }
    try {
        host::RequireFolder("/proc/self/status", "the state folder");
        ADD_FAILURE() << "no error";
    } catch (const host::HostError& e) {
        EXPECT_STREQ(e.what(), "the state folder \"/proc/self/status\" is not a folder");
    }
    EXPECT_NO_THROW(host::RequireFolder("/proc/self", "the state folder"));
}

}  // namespace
