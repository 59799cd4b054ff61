#include "t2util/CForms.h"

#include "t2util/LittleEndian.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"
#include "TestPrinter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh state folder with one printer, open for the test.
class FormsList : public ::testing::Test {
protected:
    static RECTL Whole(LONG width, LONG length) { return {0, 0, width, length}; }

    testfiles::TestPrinter testPrinter_{u"Forms Printer", u"Forms Driver"};
    const HANDLE printer_ = testPrinter_.Handle();
};

TEST_F(FormsList, BuiltInFormNumbersAreThePaperSizes)
{
    const CForms forms(printer_, true);
    ASSERT_EQ(forms.GetNumForms(), 118);
    const struct {
        int number;
        const char16_t* name;
        std::int32_t width, length;
    } cases[] = {
        {1, u"Letter", 215900, 279400},
        {9, u"A4", 210000, 297000},
        {11, u"A5", 148000, 210000},
        {20, u"Envelope #10", 104775, 241300},
        {118, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const _TLV_FORM_INFO* form = forms.GetFormW(c.number);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->number, c.number);
        EXPECT_EQ(form->flags, FORM_BUILTIN);
        EXPECT_EQ(std::u16string(form->name), c.name);
        EXPECT_EQ(form->width, c.width);
        EXPECT_EQ(form->length, c.length);
        EXPECT_EQ(form->imageableArea.right, c.width);
        EXPECT_EQ(form->keyword[0], u'\0');
    }
    for (int number = 1; number <= forms.GetNumForms(); ++number)
        EXPECT_EQ(forms.GetFormW(number)->number, number);
    EXPECT_EQ(forms.GetFormW(0), nullptr);
    EXPECT_EQ(forms.GetFormW(119), nullptr);
}

TEST_F(FormsList, FindsAFormByNameWithoutRegardToCase)
{
    const CForms forms(printer_, true);
    const struct {
        const char16_t* name;
        int number;  // 0: none
    } cases[] = {
        {u"A4", 9}, {u"a4", 9}, {u"LETTER SMALL", 2}, {u"Letter", 1}, {u"Letter ", 0}, {u"", 0}, {u"A44", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const _TLV_FORM_INFO* form = forms.GetFormW(CXString(c.name));
        EXPECT_EQ(form != nullptr ? form->number : 0, c.number);
    }
}

TEST_F(FormsList, AddingGoesThroughTheSpoolerAndReloads)
{
    CForms forms(printer_, true);
    ASSERT_TRUE(forms.AddFormW(FORM_PRINTER, CXString(u"Banner"), 210000, 900000, {5000, 5000, 205000, 895000}));
    ASSERT_EQ(forms.GetNumForms(), 119);
    const _TLV_FORM_INFO* banner = forms.GetFormW(CXString(u"BANNER"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner, forms.GetFormW(119));
    EXPECT_EQ(banner->flags, FORM_PRINTER);
    EXPECT_EQ(banner->length, 900000);
    EXPECT_EQ(banner->imageableArea.left, 5000);
    EXPECT_EQ(banner->imageableArea.bottom, 895000);

    // A name in use is refused by the spooler and changes nothing.
    SetLastError(0);
    EXPECT_FALSE(forms.AddFormW(FORM_USER, CXString(u"banner"), 1000, 1000, Whole(1000, 1000)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(forms.AddFormW(FORM_USER, CXString(u"Legal"), 1000, 1000, Whole(1000, 1000)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(forms.GetNumForms(), 119);

    // A second list reads the same database.
    const CForms again(printer_, true);
    EXPECT_EQ(again.GetFormTableBytes(), forms.GetFormTableBytes());
}

TEST_F(FormsList, LongNamesAreCutInTheRecordButFoundWhole)
{
    CForms forms(printer_, true);
    const std::u16string longName(70, u'x');
    ASSERT_TRUE(forms.AddFormW(FORM_USER, CXString(longName), 100000, 100000, Whole(100000, 100000)));
    const _TLV_FORM_INFO* form = forms.GetFormW(CXString(longName));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::u16string(form->name), longName.substr(0, 63));
    EXPECT_EQ(forms.GetFormW(CXString(longName.substr(0, 63))), nullptr);
}

TEST_F(FormsList, TableBytesAreTheRecordsLittleEndianAndRepeat)
{
    CForms forms(printer_, true);
    ASSERT_TRUE(forms.AddFormW(FORM_PRINTER, CXString(u"Banner"), 0x01020304, 0x05060708, {1, 2, 3, 4}));
    const ByteBuffer table = forms.GetFormTableBytes();
    ASSERT_EQ(table.size(), 119u * 292u);
    EXPECT_EQ(CForms(printer_, true).GetFormTableBytes(), table);

    const std::uint8_t* data = table.data();
    const std::size_t size = table.size();
    const std::size_t at = 118 * 292;
    EXPECT_EQ(LittleEndian::ReadU16(data, size, at), 119);
    EXPECT_EQ(LittleEndian::ReadU16(data, size, at + 2), 0);
    EXPECT_EQ(LittleEndian::ReadU32(data, size, at + 4), FORM_PRINTER);
    const std::u16string name = u"Banner";
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(LittleEndian::ReadU16(data, size, at + 8 + 2 * i), i < name.size() ? name[i] : 0) << i;
    EXPECT_EQ(data[at + 136], 0x04);  // width, low byte first
    EXPECT_EQ(data[at + 139], 0x01);
    EXPECT_EQ(LittleEndian::ReadU32(data, size, at + 140), 0x05060708u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(LittleEndian::ReadU32(data, size, at + 144 + 4 * i), i + 1);
    for (std::size_t offset = 160; offset < 292; ++offset)
        EXPECT_EQ(data[at + offset], 0) << offset;  // keyword and reserved

    // The first record: Letter.
    EXPECT_EQ(LittleEndian::ReadU16(data, size, 0), 1);
    EXPECT_EQ(LittleEndian::ReadU32(data, size, 4), FORM_BUILTIN);
    EXPECT_EQ(LittleEndian::ReadU16(data, size, 8), u'L');
    EXPECT_EQ(LittleEndian::ReadU32(data, size, 136), 215900u);
}

TEST_F(FormsList, AnInvalidHandleLeavesTheTableEmpty)
{
    int notAPrinter = 0;
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&notAPrinter)}) {
        SCOPED_TRACE(handle == nullptr ? "null" : "not a printer");
        CForms forms(handle, true);
        EXPECT_EQ(forms.GetNumForms(), 0);
        EXPECT_EQ(forms.GetFormW(1), nullptr);
        EXPECT_EQ(forms.GetFormW(CXString(u"A4")), nullptr);
        EXPECT_TRUE(forms.GetFormTableBytes().empty());
        EXPECT_FALSE(forms.Reload());
        EXPECT_FALSE(forms.AddFormW(FORM_USER, CXString(u"New"), 1000, 1000, Whole(1000, 1000)));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    CForms forms(printer_, true);
    EXPECT_EQ(forms.GetNumForms(), 118);
}

TEST_F(FormsList, WithoutLoadingTheTableWaitsForReload)
{
    CForms forms(printer_, false);
    EXPECT_EQ(forms.GetNumForms(), 0);
    EXPECT_TRUE(forms.Reload());
    EXPECT_EQ(forms.GetNumForms(), 118);
}

}  // namespace
