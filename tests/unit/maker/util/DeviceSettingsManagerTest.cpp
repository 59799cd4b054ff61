#include "t2util/DeviceSettingsManager.h"

#include "t2util/Crc32.h"
#include "t2util/JsonAttributeBytes.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;

AttributeBytesIndexedList FromJson(const std::string& json)
{
    return JsonAttributeBytes::ReadList(JsonNode::Parse(json, "settings.json"));
}

class DeviceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        platform::PrinterDriverInstallation driver;
        driver.name = u"Example PS";
        platform::InstallPrinterDriver(driver);
        platform::InstallPrinter({u"Office", u"FILE:", u"Example PS", u"", u"", u"", 0, {}});
    }
    void TearDown() override { platform::SetStateDirectory(""); }

    testfiles::TempFolder state_;
};

TEST_F(DeviceSettings, APrinterWithoutThemHasNone)
{
    Printer printer(CXString(u"Office"));
    DeviceSettingsManager settings(printer);
    EXPECT_TRUE(settings.IsAttributeBytesListEmpty());
    EXPECT_TRUE(settings.GetDeviceSettingsCollection().IsEmpty());
    EXPECT_EQ(settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_REQUEST), VAL_UNSPECIFIED);
    ByteBuffer bytes;
    bytes.appendByte(7);
    EXPECT_EQ(settings.GetDeviceSettingsDataFromStorage(bytes), 0u);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(DeviceSettings, StoredSettingsReadBackFromAnotherHandle)
{
    const AttributeBytesIndexedList stored = FromJson(R"({
        "FEAT_SECURE_PRINT_REQUEST": {"option": "VAL_SECURE_PRINT_REQUESTED"},
        "FEAT_DEVICE_SETTINGS": {"list": {"239": {"option": 7620}, "270": {"boolean": true}, "422": {"integer": 40}}}
    })");
    {
        Printer printer(CXString(u"Office"));
        DeviceSettingsManager(printer).StoreDeviceSettings(stored);
    }
    Printer printer(CXString(u"Office"));
    DeviceSettingsManager settings(printer);
    EXPECT_EQ(settings.GetAttributeBytesIndexedList(), stored);
    bool found = false;
    EXPECT_EQ(settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_REQUEST, &found), VAL_SECURE_PRINT_REQUESTED);
    EXPECT_TRUE(found);
    const AttributeBytesIndexedList device = settings.GetDeviceSettingsCollection();
    EXPECT_EQ(device.GetOptionValue(AttributeBytesFeatureId(239)), VAL_ACCOUNTING_OFF);
    EXPECT_TRUE(device.GetBooleanValue(AttributeBytesFeatureId(270)));
    EXPECT_EQ(device.GetIntegerValue(AttributeBytesFeatureId(422)), 40);

    ByteBuffer bytes;
    const std::uint32_t crc = settings.GetDeviceSettingsDataFromStorage(bytes);
    EXPECT_EQ(bytes, stored.GetAttributeBytesIndexedListState());
    EXPECT_EQ(crc, Crc32::Calculate(bytes));
}

TEST_F(DeviceSettings, DamagedBytesNameThePrinter)
{
    Printer printer(CXString(u"Office"));
    ByteBuffer state = FromJson(R"({"486": {"integer": 1}})").GetAttributeBytesIndexedListState();
    const struct {
        const char* name;
        DWORD type;
        ByteBuffer bytes;
    } cases[] = {
        {"cut short", REG_BINARY, ByteBuffer(state.data(), state.size() - 1)},
        {"not attribute bytes", REG_BINARY, ByteBuffer("garbage!garbage!", 16)},
        {"not binary", REG_DWORD, ByteBuffer("\1\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            DeviceSettingsManager::kPrinterDataName, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        DeviceSettingsManager settings(printer);
        try {
            settings.GetAttributeBytesIndexedList();
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidData& error) {
            const std::string message = error.GetMessage().ToUtf8();
            EXPECT_EQ(message.rfind("printer \"Office\", printer data \"XDeviceSettings\": ", 0), 0u) << message;
        }
    }
}

TEST(JsonAttributeBytes, ReadsEveryValueType)
{
    const AttributeBytesIndexedList list = FromJson(R"({
        "FEAT_SECURE_PRINT_REQUEST": {"option": "VAL_SECURE_PRINT_REQUESTED"},
        "100": {"option": 7621},
        "101": {"newValue": {"value": 12000, "name": "Letterhead"}},
        "102": {"boolean": false},
        "103": {"integer": -2147483648},
        "104": {"string": "Fl\u00fcgel"},
        "105": {"dimension": {"value": 4.5, "unit": 5}},
        "106": {"paperSize": {"width": {"value": 2100, "unit": 6}, "length": {"value": 2970, "unit": 6}}},
        "107": {"dataBlob": "00ff7A"},
        "108": {"list": {"1": {"integer": 1}}},
        "109": {"indexedList": [{"option": 7620}, {"list": {"2": {"boolean": true}}}]}
    })");
    EXPECT_EQ(list.GetOptionValue(FEAT_SECURE_PRINT_REQUEST), VAL_SECURE_PRINT_REQUESTED);
    EXPECT_EQ(list.GetOptionValue(AttributeBytesFeatureId(100)), static_cast<tagValueEnum>(7621));
    CXString name;
    EXPECT_EQ(list.GetOptionValueOrNewId(AttributeBytesFeatureId(101), &name), static_cast<tagValueEnum>(12000));
    EXPECT_EQ(name, CXString(u"Letterhead"));
    bool found = false;
    EXPECT_FALSE(list.GetBooleanValue(AttributeBytesFeatureId(102), &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(list.GetIntegerValue(AttributeBytesFeatureId(103)), INT32_MIN);
    EXPECT_EQ(list.GetStringValue(AttributeBytesFeatureId(104)), CXString(u"Fl\u00fcgel"));
    EXPECT_EQ(list.GetDimensionValue(AttributeBytesFeatureId(105)).GetValue(Dimension::Millimeter), 4.5);
    Dimension width(0, 0);
    Dimension length(0, 0);
    ASSERT_TRUE(list.GetPaperSizeValues(AttributeBytesFeatureId(106), width, length));
    EXPECT_EQ(width.GetIntValue(Dimension::TenthMillimeter), 2100);
    EXPECT_EQ(length.GetIntValue(Dimension::TenthMillimeter), 2970);
    const ByteBuffer blob = list.GetDataBlobValue(AttributeBytesFeatureId(107));
    EXPECT_EQ(blob, ByteBuffer("\x00\xff\x7a", 3));
    AttributeBytesIndexedList nested;
    ASSERT_TRUE(list.GetCollection(AttributeBytesFeatureId(108), nested));
    EXPECT_EQ(nested.GetIntegerValue(AttributeBytesFeatureId(1)), 1);
    EXPECT_EQ(list.GetIndexedCollectionCount(AttributeBytesFeatureId(109)), 2u);
    EXPECT_EQ(list.GetOptionValueByIndex(AttributeBytesFeatureId(109), 0), VAL_ACCOUNTING_OFF);
    ASSERT_TRUE(list.GetCollectionByIndex(AttributeBytesFeatureId(109), 1, nested));
    EXPECT_TRUE(nested.GetBooleanValue(AttributeBytesFeatureId(2)));
}

TEST(JsonAttributeBytes, RefusesWhatTheBytesCannotHold)
{
    std::string deep = R"({"integer": 1})";
    for (int i = 0; i < 40; ++i)
        deep = R"({"list": {"1": )" + deep + "}}";
    const struct {
        const char* name;
        std::string json;
        std::string message;
    } cases[] = {
        {"integer beyond 32 bits", R"({"1": {"integer": 2147483648}})",
         "settings.json (/1/integer): the number 2147483648 is outside -2147483648 to 2147483647"},
        {"feature beyond 32 bits", R"({"4294967296": {"integer": 1}})",
         "settings.json (/4294967296): feature number 4294967296 is beyond 32 bits"},
        {"feature name that is neither", R"({"media": {"integer": 1}})",
         "settings.json (/media): \"media\" is neither a FEAT_ name nor a feature number"},
        {"unknown value name", R"({"1": {"option": "VAL_NOPE"}})",
         "settings.json (/1/option): unknown value \"VAL_NOPE\""},
        {"odd blob", R"({"1": {"dataBlob": "abc"}})",
         "settings.json (/1/dataBlob): a data blob needs two hexadecimal digits per byte"},
        {"empty value", R"({"1": {}})", "settings.json (/1): a value is an object of exactly one typed member"},
        {"value not an object", R"({"1": 5})", "settings.json (/1): expected an object, found number"},
        {"nested too deep", "{\"1\": " + deep + "}", "collections nest too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FromJson(c.json);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidData& error) {
            EXPECT_NE(error.GetMessage().ToUtf8().find(c.message), std::string::npos) << error.GetMessage().ToUtf8();
        }
    }
}

}  // namespace
