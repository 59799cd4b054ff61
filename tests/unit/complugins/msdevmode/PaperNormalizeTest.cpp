// The paper fix-up after the DEVMODE writer changed the paper: the application rule, Tabloid as
// 11x17, the width/length swap, the page size the services find and how it is written back.
#include "devmode/XDevmode.h"

#include "DevmodeTestSupport.h"
#include "appservices/ApplicationFeatureServices.h"
#include "devmode/OemDevmode.h"
#include "msdevmode/PaperFixup.h"

#include "platform/Locale.h"
#include "t2core/PageSize.h"
#include "t2core/PageSizeDictionaryEntry.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CForms.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/GlobalCaches.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DataModelIds;

// A dictionary entry with exactly what a test gives it; PageSize copies it.
class TestEntry : public PageSizeDictionaryEntry {
public:
    TestEntry(int value, int kind, int msId, Dimension width, Dimension length, std::u16string msFormName,
              std::u16string display)
        : value_(value),
          kind_(kind),
          msId_(msId),
          width_(width),
          length_(length),
          msFormName_(std::move(msFormName)),
          display_(std::move(display))
    {
    }
    std::unique_ptr<PageSizeDictionaryEntry> Clone() const override { return std::make_unique<TestEntry>(*this); }
    ValueId GetValueId() const override { return ValueId(value_); }
    int GetPageSizeType() const override { return kind_; }
    void SetPageSizeType(int kind) override { kind_ = kind; }
    int GetMsId() const override { return msId_; }
    void SetMsId(int msId) override { msId_ = msId; }
    Dimension GetWidth() const override { return width_; }
    Dimension GetLength() const override { return length_; }
    ValueId GetUnits() const override { return ValueId(VAL_DISPLAY_UNITS_FORM); }
    CXString GetAdobeNameString() const override { return {}; }
    CXString GetMsFormName() const override { return CXString(msFormName_); }
    void SetMsFormName(const CXString& name) override { msFormName_ = name.str(); }
    CXString GetMsPageMediaSizeName() const override { return {}; }
    CXString GetOverrideDisplayString() const override { return {}; }
    CXString GetDefaultDisplayString() const override { return CXString(display_); }
    CXString GetDisplayString() const override { return CXString(display_); }
    bool IsFlaggedForDeletion() const override { return false; }
    void SetFlaggedForDeletion(bool) override {}
    CXString GetPageSizeStringFromDimensions(bool) const override { return {}; }

private:
    int value_;
    int kind_;
    int msId_;
    Dimension width_;
    Dimension length_;
    std::u16string msFormName_;
    std::u16string display_;
};

PageSize Size(int value, int kind, int msId, Dimension width, Dimension length, std::u16string msFormName,
              std::u16string display)
{
    return PageSize(TestEntry(value, kind, msId, width, length, std::move(msFormName), std::move(display)));
}

Dimension Tenths(double value)
{
    return Dimension(value, Dimension::TenthMillimeter);
}

const PageSize kLetter = Size(VAL_PAGE_SIZE_LETTER, PAGE_SIZE_TYPE_STANDARD, 1, Dimension(8.5, Dimension::Inch),
                              Dimension(11, Dimension::Inch), u"Letter", u"Letter");
const PageSize kA4 = Size(VAL_PAGE_SIZE_A4, PAGE_SIZE_TYPE_STANDARD, 9, Tenths(2100), Tenths(2970), u"A4", u"A4");
const PageSize kLedger = Size(VAL_PAGE_SIZE_11X17, PAGE_SIZE_TYPE_STANDARD, 17, Dimension(11, Dimension::Inch),
                              Dimension(17, Dimension::Inch), u"11x17", u"Ledger");
const PageSize kOfficeForm =
    Size(30001, PAGE_SIZE_TYPE_WINDOWS_FORM, 200, Tenths(2000), Tenths(3000), u"Office Form", u"Office");
// What adding a custom size from dimensions gives: a custom number and a made-up display name.
const PageSize kFromDimensions =
    Size(30002, PAGE_SIZE_TYPE_CUSTOM, 10001, Tenths(1234), Tenths(2345), u"", u"123.4 x 234.5 mm");
const PageSize kUserCustom =
    Size(30003, PAGE_SIZE_TYPE_USER_CUSTOM, 10005, Tenths(1000), Tenths(1500), u"", u"My Size");
const PageSize kNamedNoNumber =
    Size(30004, PAGE_SIZE_TYPE_NAMED_FORM, 0, Tenths(1200), Tenths(1800), u"Named", u"Named shown");
const PageSize kLongDisplay = Size(30005, PAGE_SIZE_TYPE_STANDARD, 70, Tenths(1050), Tenths(1480), u"",
                                   u"A display name longer than thirty-one characters");
// Half a tenth rounds down (the library's 0.499999), six tenths round up.
const PageSize kHalves = Size(30006, PAGE_SIZE_TYPE_STANDARD, 71, Dimension(209.95, Dimension::Millimeter),
                              Dimension(297.06, Dimension::Millimeter), u"Halves", u"Halves");

std::string Narrow(const CXString& text)
{
    return text.ToUtf8();
}

// Services that answer the page-size slots from tables and log each call in order.
class TableServices : public ApplicationFeatureServices {
public:
    TableServices() : ApplicationFeatureServices(nullptr, nullptr, static_cast<XDevmode*>(nullptr), nullptr, nullptr) {}

    std::vector<PageSize> GetPageSizesByMsId(int msId, bool noFallback) override
    {
        calls.push_back("id " + std::to_string(msId) + (noFallback ? " no-fallback" : ""));
        const auto found = byMsId.find(msId);
        return found == byMsId.end() ? std::vector<PageSize>{} : std::vector<PageSize>{found->second};
    }
    std::vector<PageSize> GetPageSizesByName(const CXString& name) override
    {
        calls.push_back("name " + Narrow(name));
        const auto found = byName.find(name.str());
        return found == byName.end() ? std::vector<PageSize>{} : std::vector<PageSize>{found->second};
    }
    std::vector<PageSize> GetPageSizesByDimensions(const Dimension& width, const Dimension& length, bool filter,
                                                   bool addIfEmpty) override
    {
        EXPECT_EQ(width.GetUnit(), Dimension::TenthMillimeter);
        EXPECT_EQ(length.GetUnit(), Dimension::TenthMillimeter);
        calls.push_back("size " + std::to_string(width.GetIntValue(Dimension::TenthMillimeter)) + "x" +
                        std::to_string(length.GetIntValue(Dimension::TenthMillimeter)) + (filter ? " filter" : "") +
                        (addIfEmpty ? " add" : ""));
        return byDimensions ? std::vector<PageSize>{*byDimensions} : std::vector<PageSize>{};
    }
    PageSize GetPageSize(const ValueId& value) override
    {
        calls.push_back("page size " + std::to_string(value.GetNumber()));
        if (value.GetNumber() == VAL_PAGE_SIZE_LETTER)
            return kLetter;
        if (value.GetNumber() == VAL_PAGE_SIZE_A4)
            return kA4;
        return {};
    }
    ValueId GetDefaultMeasurementUnits() override
    {
        calls.push_back("units");
        return units;
    }

    std::map<int, PageSize> byMsId;
    std::map<std::u16string, PageSize> byName;
    std::optional<PageSize> byDimensions;
    ValueId units{VAL_DISPLAY_UNITS_INCHES};
    std::vector<std::string> calls;
};

// The paper fields of a public DEVMODE, in and out.
struct Paper {
    short size;
    short width;
    short length;
    DWORD fields;
    std::u16string formName;
};

void Write(DEVMODEW* devmode, const Paper& paper)
{
    devmode->dmPaperSize = paper.size;
    devmode->dmPaperWidth = paper.width;
    devmode->dmPaperLength = paper.length;
    devmode->dmFields = paper.fields;
    CopyFixedWidthText(devmode->dmFormName, CCHFORMNAME, paper.formName);
}

void ExpectPaper(const DEVMODEW* devmode, const Paper& paper)
{
    EXPECT_EQ(devmode->dmPaperSize, paper.size);
    EXPECT_EQ(devmode->dmPaperWidth, paper.width);
    EXPECT_EQ(devmode->dmPaperLength, paper.length);
    EXPECT_EQ(devmode->dmFields, paper.fields) << std::hex << devmode->dmFields;
    EXPECT_EQ(Narrow(GetFixedWidthText(devmode->dmFormName, CCHFORMNAME)), Narrow(CXString(paper.formName)));
    // Every character after the name is zero: the field was cleared before the copy.
    const std::size_t used = paper.formName.size();
    for (std::size_t i = used; i < CCHFORMNAME; ++i)
        EXPECT_EQ(devmode->dmFormName[i], u'\0') << "form name character " << i;
}

constexpr DWORD kSize = DM_PAPERSIZE;
constexpr DWORD kName = DM_FORMNAME;
constexpr DWORD kDims = DM_PAPERWIDTH | DM_PAPERLENGTH;
// A bit the fix-up must leave alone.
constexpr DWORD kOther = DM_ORIENTATION | DM_COPIES;

class PaperNormalizeTest : public ::testing::Test {
protected:
    void SetUp() override { GlobalCaches::Clear(); }
    void TearDown() override
    {
        platform::SetUserCountry("");
        GlobalCaches::Clear();
    }

    DevmodeTestPrinters printers_;
    HANDLE printer_ = printers_.Printer(capability::kPsColor);
};

TEST_F(PaperNormalizeTest, FindsAndWritesThePageSizeStepByStep)
{
    struct Case {
        const char* name;
        Paper in;
        std::function<void(TableServices&)> answers;
        std::vector<std::string> calls;
        Paper out;
    } cases[] = {
        {"Tabloid is asked for as 11x17",
         {3, 2794, 4318, kSize | kOther, u"Tabloid"},
         [](TableServices& s) { s.byMsId[17] = kLedger; },
         {"id 17"},
         {17, 2794, 4318, kSize | kOther, u"11x17"}},
        {"the width is never the longer side when the services are asked",
         {0, 2970, 2100, kDims | kOther, u""},
         [](TableServices& s) { s.byDimensions = kA4; },
         {"size 2100x2970 filter add"},
         {9, 2100, 2970, kSize | kDims | kOther, u"A4"}},
        {"by paper number first, whatever the name says",
         {9, 1, 2, kSize | kName, u"Something else"},
         [](TableServices& s) {
             s.byMsId[9] = kA4;
             s.byName[u"Something else"] = kLetter;
         },
         {"id 9"},
         {9, 2100, 2970, kSize | kName, u"A4"}},
        {"a number the services do not know, then its form name",
         {200, 0, 0, kSize, u"Office Form"},
         [](TableServices& s) { s.byName[u"Office Form"] = kOfficeForm; },
         {"id 200", "name Office Form"},
         {200, 2000, 3000, kSize, u"Office Form"}},
        {"an unknown number without a name goes by dimensions",
         {200, 2100, 2970, kSize, u""},
         [](TableServices& s) { s.byDimensions = kA4; },
         {"id 200", "size 2100x2970 filter add"},
         {9, 2100, 2970, kSize, u"A4"}},
        {"the form name alone",
         {0, 0, 0, kName, u"A4"},
         [](TableServices& s) { s.byName[u"A4"] = kA4; },
         {"name A4"},
         {9, 2100, 2970, kSize | kName, u"A4"}},
        {"number and name unknown: the name is asked again, then a custom size from dimensions",
         {200, 1234, 2345, kSize | kName, u"Gone"},
         [](TableServices& s) { s.byDimensions = kFromDimensions; },
         {"id 200", "name Gone", "name Gone", "size 1234x2345 filter add"},
         {10001, 1234, 2345, kSize | kDims, u""}},
        {"a user's custom kind from a name sets the dimension bits and empties the name",
         {0, 0, 0, kName | kOther, u"My Size"},
         [](TableServices& s) { s.byName[u"My Size"] = kUserCustom; },
         {"name My Size"},
         {10005, 1000, 1500, kSize | kDims | kOther, u""}},
        {"a custom DEVMODE goes by its dimensions and stays custom, even when a named size matches",
         {256, 2100, 2970, kSize | kDims | kName, u"A4"},
         [](TableServices& s) {
             s.byMsId[256] = kLetter;
             s.byName[u"A4"] = kLetter;
             s.byDimensions = kA4;
         },
         {"size 2100x2970 filter add"},
         {256, 2100, 2970, kDims, u""}},
        {"a custom DEVMODE without DM_PAPERSIZE keeps it cleared",
         {256, 3000, 2000, kDims, u"Stale"},
         [](TableServices& s) { s.byDimensions = kFromDimensions; },
         {"size 2000x3000 filter add"},
         {256, 1234, 2345, kDims, u""}},
        {"a size without a number leaves the number and its bit alone",
         {0, 0, 0, kName, u"Named"},
         [](TableServices& s) { s.byName[u"Named"] = kNamedNoNumber; },
         {"name Named"},
         {0, 1200, 1800, kName, u"Named"}},
        {"without a spooler form name the display name is written, cut to 31 characters",
         {70, 0, 0, kSize, u""},
         [](TableServices& s) { s.byMsId[70] = kLongDisplay; },
         {"id 70"},
         {70, 1050, 1480, kSize, u"A display name longer than thir"}},
        {"dimensions round as the library rounds, inches convert",
         {71, 0, 0, kSize, u""},
         [](TableServices& s) { s.byMsId[71] = kHalves; },
         {"id 71"},
         {71, 2099, 2971, kSize, u"Halves"}},
        {"nothing found and inches: Letter, flagged by number only",
         {200, 1000, 1000, kSize | kDims | kName | kOther, u"Gone"},
         [](TableServices& s) { s.units = ValueId(VAL_DISPLAY_UNITS_INCHES); },
         {"id 200", "name Gone", "name Gone", "size 1000x1000 filter add", "units", "page size 6430"},
         {1, 2159, 2794, kSize | kOther, u"Letter"}},
        {"nothing found and other units: A4",
         {0, 1000, 1000, 0, u""},
         [](TableServices& s) { s.units = ValueId(VAL_DISPLAY_UNITS_METRIC); },
         {"size 1000x1000 filter add", "units", "page size 6436"},
         {9, 2100, 2970, kSize, u"A4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage buffer;
        Write(buffer.Get(), c.in);
        TableServices services;
        c.answers(services);
        XDevmode reader;
        EXPECT_TRUE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), &services));
        EXPECT_EQ(services.calls, c.calls);
        ExpectPaper(buffer.Get(), c.out);
    }
}

TEST_F(PaperNormalizeTest, WithoutServicesOnlyTheFirstStepsApply)
{
    struct Case {
        const char* name;
        Paper in;
        Paper out;
    } cases[] = {
        {"Tabloid", {3, 2794, 4318, kSize | kName, u"Tabloid"}, {17, 2794, 4318, kSize | kName, u"Tabloid"}},
        {"swapped", {9, 2970, 2100, kSize | kOther, u"A4"}, {9, 2100, 2970, kSize | kOther, u"A4"}},
        {"custom", {256, 3000, 2000, kDims, u"x"}, {256, 2000, 3000, kDims, u"x"}},
        {"already sound", {1, 2159, 2794, kSize, u"Letter"}, {1, 2159, 2794, kSize, u"Letter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage buffer;
        Write(buffer.Get(), c.in);
        XDevmode reader;
        EXPECT_FALSE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), nullptr));
        ExpectPaper(buffer.Get(), c.out);
    }
}

TEST_F(PaperNormalizeTest, CustomSizesAreFixedWithoutAPrinter)
{
    // 256 is above the built-in papers, so the application rule is considered, but a handle of no
    // printer has no device settings to turn it on.
    for (HANDLE printer : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        DevmodeImage buffer;
        Write(buffer.Get(), {256, 3000, 2000, kSize | kDims, u""});
        TableServices services;
        services.byDimensions = kFromDimensions;
        XDevmode reader;
        EXPECT_TRUE(reader.NormalizePublicDmPaperSize(printer, buffer.Get(), buffer.Size(), &services));
        ExpectPaper(buffer.Get(), {256, 1234, 2345, kDims, u""});
    }
}

TEST_F(PaperNormalizeTest, ADevmodeWhoseSizesLieIsLeftUntouched)
{
    struct Case {
        const char* name;
        std::size_t bufferSize;
        std::uint16_t dmSize;
        std::uint16_t driverExtra;
        std::size_t lengthGiven;
    } cases[] = {
        {"dmSize beyond the buffer", 220, 221, 0, 220},
        {"private part beyond the buffer", 220 + 16, 220, 17, 220 + 16},
        {"dmSize ends inside the form name", 220, 164, 0, 220},
        {"dmSize 0", 220, 0, 0, 220},
        {"length shorter than the DEVMODE says", 220, 220, 0, 200},
        {"length too short for any size field", 220, 220, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage buffer(std::vector<std::uint8_t>(c.bufferSize, 0));
        Write(buffer.Get(), {3, 2970, 2100, kSize | kName, u"Tabloid"});
        buffer.SetU16(DevModeOffset::Size, c.dmSize);
        buffer.SetU16(DevModeOffset::DriverExtra, c.driverExtra);
        const std::vector<std::uint8_t> before = buffer.Bytes();
        TableServices services;
        services.byMsId[17] = kLedger;
        services.byDimensions = kA4;
        XDevmode reader;
        EXPECT_FALSE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), c.lengthGiven, &services));
        EXPECT_TRUE(services.calls.empty());
        EXPECT_EQ(buffer.Bytes(), before);
    }
    XDevmode reader;
    TableServices services;
    EXPECT_FALSE(reader.NormalizePublicDmPaperSize(printer_, nullptr, 220, &services));
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(PaperNormalizeTest, ADevmodeEndingRightAfterTheFormNameIsFixed)
{
    // An old, short DEVMODE in a buffer of exactly its size: nothing past the form name is touched
    // (the sanitizer build sees any stray access).
    constexpr std::size_t kShort = DevModeOffset::FormName + 2 * CCHFORMNAME;
    DevmodeImage buffer(std::vector<std::uint8_t>(kShort, 0));
    buffer.SetU16(DevModeOffset::Size, kShort);
    Write(buffer.Get(), {3, 4318, 2794, kSize | kName, u""});
    // A form name that fills its field with no terminator is read as its 32 characters, no further.
    const std::u16string full = u"A form name of full thirty-two c";
    ASSERT_EQ(full.size(), static_cast<std::size_t>(CCHFORMNAME));
    std::copy(full.begin(), full.end(), buffer.Get()->dmFormName);
    TableServices services;
    services.byName[full] = kLedger;
    XDevmode reader;
    EXPECT_TRUE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), &services));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"id 17", "name A form name of full thirty-two c"}));
    ExpectPaper(buffer.Get(), {17, 2794, 4318, kSize | kName, u"11x17"});
}

TEST_F(PaperNormalizeTest, APageSizeTooLargeForTheFieldsIsRefusedBeforeAnythingIsWritten)
{
    const struct Case {
        const char* name;
        PageSize size;
    } cases[] = {
        {"a banner 4 m long", Size(30010, PAGE_SIZE_TYPE_STANDARD, 72, Tenths(2100),
                                   Dimension(4000, Dimension::Millimeter), u"Banner", u"Banner")},
        {"beyond 32 bits",
         Size(30011, PAGE_SIZE_TYPE_STANDARD, 72, Dimension(1e12, Dimension::Inch), Tenths(2970), u"Huge", u"Huge")},
        {"a paper number beyond 16 bits",
         Size(30012, PAGE_SIZE_TYPE_STANDARD, 40000, Tenths(2100), Tenths(2970), u"Far", u"Far")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage buffer;
        Write(buffer.Get(), {72, 2100, 2970, kSize, u"Before"});
        TableServices services;
        services.byMsId[72] = c.size;
        XDevmode reader;
        try {
            reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), &services);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidPaperSizeData& error) {
            const std::string message = error.GetMessage().ToUtf8();
            EXPECT_NE(message.find("does not fit the DEVMODE's paper"), std::string::npos) << message;
        }
        ExpectPaper(buffer.Get(), {72, 2100, 2970, kSize, u"Before"});
    }
}

TEST_F(PaperNormalizeTest, ServiceFailuresReachTheCaller)
{
    struct Failing : TableServices {
        std::vector<PageSize> GetPageSizesByDimensions(const Dimension&, const Dimension&, bool, bool) override
        {
            T2_THROW(InvalidData, u"Failing::GetPageSizesByDimensions", u"the forms database is damaged");
        }
    } services;
    DevmodeImage buffer;
    Write(buffer.Get(), {0, 2970, 2100, 0, u""});
    XDevmode reader;
    EXPECT_THROW(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), &services),
                 ExceptionInvalidData);
}

// The application rule needs the printer's device settings, the application name in the private
// block and the spooler's forms.
class PaperNormalizeExcelTest : public PaperNormalizeTest {
protected:
    static constexpr std::uint32_t kFormPrinter = 2;
    static constexpr std::uint32_t kFormUser = 0;

    void SetUp() override
    {
        PaperNormalizeTest::SetUp();
        CForms forms(printer_, true);
        const RECTL area{0, 0, 210000, 297000};
        ASSERT_TRUE(forms.AddFormW(kFormPrinter, u"Tray Form", 210000, 297000, area)) << "printer form not added";
        ASSERT_TRUE(forms.AddFormW(kFormUser, u"My Own Form", 210000, 297000, area)) << "user form not added";
        const _TLV_FORM_INFO* printerForm = forms.GetFormW(CXString(u"Tray Form"));
        const _TLV_FORM_INFO* userForm = forms.GetFormW(CXString(u"My Own Form"));
        ASSERT_NE(printerForm, nullptr);
        ASSERT_NE(userForm, nullptr);
        ASSERT_NE(printerForm->flags, 0u);
        ASSERT_EQ(userForm->flags, 0u);
        printerForm_ = printerForm->number;
        userForm_ = userForm->number;
        ASSERT_GT(printerForm_, 118);
        ASSERT_GT(userForm_, 118);
    }

    // 720 absent, off or on.
    void SetRule(std::optional<bool> on)
    {
        Printer device(printer_);
        if (!on) {
            device.DeletePrinterData(CXString(DeviceSettingsManager::kPrinterDataName));
            return;
        }
        AttributeBytesIndexedList settings;
        settings.SetBooleanValue(AttributeBytesFeatureId(FEAT_EXCEL_PAPER_RULE), *on);
        DeviceSettingsManager(device).StoreDeviceSettings(settings);
    }

    // A PostScript-core DEVMODE with the plug-in's block; application empty means no entry 2.
    static DevmodeImage WithApplication(const std::u16string& application)
    {
        DevmodeImage buffer = PluginDevmode();
        if (!application.empty()) {
            XDevmode writer(buffer.Get(), buffer.Size(), false);
            EXPECT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_APPLICATION_NAME,
                                                   ByteBuffer::createFromStringValue(CXString(application))));
        }
        return buffer;
    }

    int printerForm_ = 0;
    int userForm_ = 0;
};

TEST_F(PaperNormalizeExcelTest, ExcelsPrinterFormsBecomeThePaperOfTheCountry)
{
    enum Form { kPrinterForm, kUserForm, kBuiltIn118, kNoSuchForm };
    struct Case {
        const char* name;
        std::optional<bool> rule;
        std::u16string application;
        Form form;
        const char* country;
        int expected;  // 0: the paper stays
    } cases[] = {
        {"metric country gives A4", true, u"excel.exe", kPrinterForm, "DE", kPaperSizeA4},
        {"other countries give Letter", true, u"excel.exe", kPrinterForm, "US", kPaperSizeLetter},
        {"setting off", false, u"excel.exe", kPrinterForm, "DE", 0},
        {"setting absent", std::nullopt, u"excel.exe", kPrinterForm, "DE", 0},
        {"another application", true, u"winword.exe", kPrinterForm, "DE", 0},
        {"the name compares exactly", true, u"EXCEL.EXE", kPrinterForm, "DE", 0},
        {"no application name", true, u"", kPrinterForm, "DE", 0},
        {"a user's form", true, u"excel.exe", kUserForm, "DE", 0},
        {"a built-in paper", true, u"excel.exe", kBuiltIn118, "DE", 0},
        {"a number the spooler has no form for", true, u"excel.exe", kNoSuchForm, "DE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRule(c.rule);
        platform::SetUserCountry(c.country);
        const int paper = c.form == kPrinterForm  ? printerForm_
                          : c.form == kUserForm   ? userForm_
                          : c.form == kBuiltIn118 ? 118
                                                  : 30000;
        DevmodeImage buffer = WithApplication(c.application);
        buffer.Get()->dmPaperSize = static_cast<short>(paper);
        buffer.Get()->dmPaperWidth = 2100;
        buffer.Get()->dmPaperLength = 2970;
        buffer.Get()->dmFields = kSize;
        XDevmode reader;
        EXPECT_FALSE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), nullptr));
        EXPECT_EQ(buffer.Get()->dmPaperSize, c.expected != 0 ? c.expected : paper);
    }
}

TEST_F(PaperNormalizeExcelTest, TheReplacedPaperIsLookedUpByItsNewNumber)
{
    SetRule(true);
    platform::SetUserCountry("DE");
    DevmodeImage buffer = WithApplication(u"excel.exe");
    Write(buffer.Get(), {static_cast<short>(printerForm_), 2100, 2970, kSize | kName, u"Tray Form"});
    TableServices services;
    services.byMsId[9] = kA4;
    XDevmode reader;
    EXPECT_TRUE(reader.NormalizePublicDmPaperSize(printer_, buffer.Get(), buffer.Size(), &services));
    EXPECT_EQ(services.calls, std::vector<std::string>{"id 9"});
    ExpectPaper(buffer.Get(), {9, 2100, 2970, kSize | kName, u"A4"});
}

}  // namespace
