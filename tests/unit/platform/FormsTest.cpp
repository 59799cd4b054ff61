#include "PlatformTestSupport.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform_test;

struct Form {
    std::u16string name;
    DWORD flags = 0;
    SIZEL size = {};
    RECTL area = {};
};

// The forms of an answer; the names are read where the structures point.
std::vector<Form> Parse(const std::vector<BYTE>& buffer, DWORD count)
{
    std::vector<Form> forms;
    for (DWORD i = 0; i < count; ++i) {
        FORM_INFO_1W info;
        std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
        forms.push_back({info.pName != nullptr ? std::u16string(info.pName) : std::u16string(), info.Flags, info.Size,
                         info.ImageableArea});
    }
    return forms;
}

std::vector<Form> Enumerate(HANDLE printer)
{
    DWORD needed = 0;
    DWORD returned = 0;
    EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned));
    return Parse(buffer, returned);
}

BOOL Add(HANDLE printer, std::u16string name, DWORD flags, SIZEL size, RECTL area)
{
    FORM_INFO_1W info = {flags, name.data(), size, area};
    return AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&info));
}

BOOL Add(HANDLE printer, const std::u16string& name, DWORD flags, LONG width, LONG length)
{
    return Add(printer, name, flags, {width, length}, {0, 0, width, length});
}

class PlatformForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        first_ = Install(u"Forms One");
        second_ = Install(u"Forms Two");
    }
    void TearDown() override
    {
        for (HANDLE handle : {first_, second_})
            if (handle != nullptr)
                ClosePrinter(handle);
    }

    static HANDLE Install(const std::u16string& name)
    {
        platform::PrinterInstallation printer;
        printer.name = name;
        printer.port = u"FILE:";
        printer.driverName = u"Forms Driver";
        platform::InstallPrinter(printer);
        std::u16string text = name;
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(text.data(), &handle, nullptr));
        return handle;
    }

    ScopedStateFolder state_;
    HANDLE first_ = nullptr;
    HANDLE second_ = nullptr;
};

TEST_F(PlatformForms, EnumerationFollowsTheWindowsBufferRules)
{
    DWORD needed = 0;
    DWORD returned = 99;
    EXPECT_FALSE(EnumFormsW(first_, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    const DWORD full = needed;
    ASSERT_GT(full, 118 * sizeof(FORM_INFO_1W));

    std::vector<BYTE> buffer(full, 0xAB);
    returned = 99;
    EXPECT_FALSE(EnumFormsW(first_, 1, buffer.data(), full - 1, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, full);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(buffer[0], 0xAB);  // nothing half-written

    ASSERT_TRUE(EnumFormsW(first_, 1, buffer.data(), full, &needed, &returned));
    EXPECT_EQ(needed, full);
    EXPECT_EQ(returned, 118u);

    // Structures first, then every name, all inside what was needed.
    const BYTE* namesStart = buffer.data() + returned * sizeof(FORM_INFO_1W);
    std::size_t names = 0;
    for (const Form& form : Parse(buffer, returned))
        names += (form.name.size() + 1) * sizeof(char16_t);
    EXPECT_EQ(returned * sizeof(FORM_INFO_1W) + names, full);
    for (DWORD i = 0; i < returned; ++i) {
        FORM_INFO_1W info;
        std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
        const BYTE* name = reinterpret_cast<const BYTE*>(info.pName);
        EXPECT_GE(name, namesStart);
        EXPECT_LT(name, buffer.data() + full);
    }
}

TEST_F(PlatformForms, TheNthBuiltInFormIsPaperSizeN)
{
    const std::vector<Form> forms = Enumerate(first_);
    ASSERT_EQ(forms.size(), 118u);
    const struct {
        std::size_t number;
        const char16_t* name;
        LONG width, length;
    } cases[] = {
        {1, u"Letter", 215900, 279400},
        {5, u"Legal", 215900, 355600},
        {9, u"A4", 210000, 297000},
        {12, u"B4 (JIS)", 257000, 364000},
        {20, u"Envelope #10", 104775, 241300},
        {48, u"Reserved48", 1000, 1000},
        {49, u"Reserved49", 1000, 1000},
        {52, u"Tabloid Extra", 296926, 457200},
        {118, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const Form& form = forms[c.number - 1];
        EXPECT_EQ(form.name, c.name);
        EXPECT_EQ(form.size.cx, c.width);
        EXPECT_EQ(form.size.cy, c.length);
    }
    std::set<std::u16string> folded;
    for (const Form& form : forms) {
        SCOPED_TRACE(std::string(form.name.begin(), form.name.end()));
        EXPECT_EQ(form.flags, FORM_BUILTIN);
        EXPECT_EQ(form.area.left, 0);
        EXPECT_EQ(form.area.top, 0);
        EXPECT_EQ(form.area.right, form.size.cx);
        EXPECT_EQ(form.area.bottom, form.size.cy);
        std::u16string lower = form.name;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        EXPECT_TRUE(folded.insert(lower).second) << "two built-in forms of one name";
    }
}

TEST_F(PlatformForms, AddingChecksTheFormAndNeverReplacesOne)
{
    ASSERT_TRUE(Add(first_, u"Banner", FORM_PRINTER, {210000, 900000}, {5000, 5000, 205000, 895000}));
    const struct {
        const char* name;
        std::u16string form;
        DWORD flags;
        SIZEL size;
        RECTL area;
        DWORD error;
    } cases[] = {
        {"stored name in other case", u"BANNER", FORM_USER, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
        {"built-in name", u"a4", FORM_USER, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
        {"built-in flag", u"New", FORM_BUILTIN, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_PARAMETER},
        {"unknown flag", u"New", 4, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_PARAMETER},
        {"empty name", u"", FORM_USER, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
        {"zero width", u"New", FORM_USER, {0, 1000}, {0, 0, 0, 1000}, ERROR_INVALID_FORM_SIZE},
        {"negative length", u"New", FORM_USER, {1000, -5}, {0, 0, 1000, 0}, ERROR_INVALID_FORM_SIZE},
        {"area past the edge", u"New", FORM_USER, {1000, 1000}, {0, 0, 1001, 1000}, ERROR_INVALID_FORM_SIZE},
        {"empty area", u"New", FORM_USER, {1000, 1000}, {500, 0, 500, 1000}, ERROR_INVALID_FORM_SIZE},
        {"area before the edge", u"New", FORM_USER, {1000, 1000}, {-1, 0, 1000, 1000}, ERROR_INVALID_FORM_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(Add(first_, c.form, c.flags, c.size, c.area));
        EXPECT_EQ(GetLastError(), c.error);
    }
    ASSERT_TRUE(Add(first_, u"Postcard 4x6", FORM_USER, 101600, 152400));

    // The stored forms follow the built-in ones in the order they were added, unchanged by the refusals.
    const std::vector<Form> forms = Enumerate(first_);
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(forms[118].name, u"Banner");
    EXPECT_EQ(forms[118].flags, FORM_PRINTER);
    EXPECT_EQ(forms[118].size.cy, 900000);
    EXPECT_EQ(forms[118].area.left, 5000);
    EXPECT_EQ(forms[118].area.bottom, 895000);
    EXPECT_EQ(forms[119].name, u"Postcard 4x6");
    EXPECT_EQ(forms[119].flags, FORM_USER);
}

TEST_F(PlatformForms, GetFindsAFormByNameWithoutRegardToCase)
{
    ASSERT_TRUE(Add(first_, u"Banner", FORM_PRINTER, 210000, 900000));
    const std::pair<const char16_t*, const char16_t*> cases[] = {{u"banner", u"Banner"}, {u"LETTER", u"Letter"}};
    for (const auto& [asked, found] : cases) {
        SCOPED_TRACE(std::string(asked, asked + std::char_traits<char16_t>::length(asked)));
        std::u16string name = asked;
        DWORD needed = 0;
        EXPECT_FALSE(GetFormW(first_, name.data(), 1, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(GetFormW(first_, name.data(), 1, buffer.data(), needed, &needed));
        const Form form = Parse(buffer, 1).front();
        EXPECT_EQ(needed, sizeof(FORM_INFO_1W) + (form.name.size() + 1) * sizeof(char16_t));
        EXPECT_EQ(form.name, found);
    }
    std::u16string unknown = u"No Such Form";
    DWORD needed = 0;
    std::vector<BYTE> buffer(256);
    EXPECT_FALSE(GetFormW(first_, unknown.data(), 1, buffer.data(), 256, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
}

TEST_F(PlatformForms, DeleteAndSetLeaveTheBuiltInFormsAlone)
{
    ASSERT_TRUE(Add(first_, u"One", FORM_USER, 100000, 100000));
    ASSERT_TRUE(Add(first_, u"Two", FORM_USER, 200000, 200000));
    ASSERT_TRUE(Add(first_, u"Three", FORM_USER, 300000, 300000));

    std::u16string letter = u"Letter";
    FORM_INFO_1W changed = {FORM_PRINTER, nullptr, {250000, 260000}, {1000, 1000, 249000, 259000}};
    EXPECT_FALSE(DeleteFormW(first_, letter.data()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetFormW(first_, letter.data(), 1, reinterpret_cast<LPBYTE>(&changed)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::u16string two = u"TWO";
    EXPECT_TRUE(SetFormW(first_, two.data(), 1, reinterpret_cast<LPBYTE>(&changed)));
    std::u16string one = u"one";
    EXPECT_TRUE(DeleteFormW(first_, one.data()));
    EXPECT_FALSE(DeleteFormW(first_, one.data()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
    FORM_INFO_1W bad = {FORM_USER, nullptr, {0, 0}, {0, 0, 0, 0}};
    EXPECT_FALSE(SetFormW(first_, two.data(), 1, reinterpret_cast<LPBYTE>(&bad)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_SIZE);

    const std::vector<Form> forms = Enumerate(first_);
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(forms[0].name, u"Letter");
    EXPECT_EQ(forms[0].size.cx, 215900);
    // "Two" keeps its name and its place before "Three", with the new size, flags and area.
    EXPECT_EQ(forms[118].name, u"Two");
    EXPECT_EQ(forms[118].flags, FORM_PRINTER);
    EXPECT_EQ(forms[118].size.cx, 250000);
    EXPECT_EQ(forms[118].area.bottom, 259000);
    EXPECT_EQ(forms[119].name, u"Three");
}

TEST_F(PlatformForms, EveryPrinterSeesTheSameDatabase)
{
    ASSERT_TRUE(Add(first_, u"Shared", FORM_PRINTER, 123000, 456000));
    std::vector<Form> seen = Enumerate(second_);
    ASSERT_EQ(seen.size(), 119u);
    EXPECT_EQ(seen.back().name, u"Shared");

    std::u16string shared = u"Shared";
    EXPECT_TRUE(DeleteFormW(second_, shared.data()));
    EXPECT_EQ(Enumerate(first_).size(), 118u);
}

TEST_F(PlatformForms, StoredFormsOutliveTheConnectionAndStayInTheirStateFolder)
{
    ASSERT_TRUE(Add(first_, u"Kept", FORM_USER, 100000, 150000));
    ClosePrinter(first_);
    first_ = nullptr;

    {
        // Another state folder is another server, with the built-in forms only.
        ScopedStateFolder other;
        const HANDLE elsewhere = Install(u"Elsewhere");
        EXPECT_EQ(Enumerate(elsewhere).size(), 118u);
        ClosePrinter(elsewhere);
    }
    platform::SetStateDirectory(state_.Path().string());
    first_ = Install(u"Forms Three");
    const std::vector<Form> forms = Enumerate(first_);
    ASSERT_EQ(forms.size(), 119u);
    EXPECT_EQ(forms.back().name, u"Kept");
    EXPECT_EQ(forms.back().size.cy, 150000);
}

TEST_F(PlatformForms, RefusesBadHandlesAndLevels)
{
    DWORD needed = 0;
    DWORD returned = 0;
    EXPECT_FALSE(EnumFormsW(first_, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(EnumFormsW(first_, 1, nullptr, 0, nullptr, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    int notAHandle = 0;
    EXPECT_FALSE(EnumFormsW(&notAHandle, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(Add(&notAHandle, u"X", FORM_USER, 1000, 1000));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A printer deleted meanwhile answers as a bad handle, and its forms call changes nothing.
    ASSERT_TRUE(DeletePrinter(second_));
    EXPECT_FALSE(EnumFormsW(second_, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(Add(second_, u"X", FORM_USER, 1000, 1000));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Enumerate(first_).size(), 118u);
}

}  // namespace
