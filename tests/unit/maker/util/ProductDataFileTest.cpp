#include "t2util/ProductDataFile.h"

#include "t2util/DataModelIds.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = R"json({
  "formatVersion": 1,
  "productId": "PM21",
  "controllerFamily": 8431,
  "modelName": "Example 8431 Colour",
  "platformVersion": "3.8",
  "predicates": {"supportsDeviceFonts": true, "mediaTypeInTraysAllowed": true, "tcptSupported": false},
  "info": {"TCPT_SUPPORT": "0.5", "QCPVERSION": "2.1"},
  "infoTypes": {"14": "Color"},
  "paths": {"16": "EX_product.ini", "3": "sub\\extra.dat"},
  "commands": [
    {"feature": "BeginStream", "text": "%%BeginStream\n"},
    {"feature": "MEDIA_TYPE", "value": "MEDIA_TYPE_PLAIN", "lines": ["<< /MediaType (Plain) >>", "setpagedevice"]},
    {"feature": "MEDIA_TYPE", "value": "MEDIA_TYPE_PLAIN", "key": "tray", "text": "(tray)"},
    {"feature": "MEDIA_TYPE", "value": "MEDIA_TYPE_PLAIN", "pdlType": 0, "text": "PCL"}
  ],
  "strings": {"1311": "Own size %s"},
  "valueNames": {"7165": "Auto"},
  "marginTables": {"PostScript": ["612 x 792 = 12 12 600 780"]}
})json";

std::unique_ptr<ProductDataFile> Example()
{
    return ProductDataFile::Parse(kProduct, "example.json", "/products/ex");
}

std::string Command(const ProductDataFile& product, const char16_t* feature, const char16_t* value, int type,
                    const char16_t* key, bool* found = nullptr)
{
    ByteBuffer buffer;
    buffer.appendAscii("old;");
    const bool answer =
        product.GetPDLCommand(CXString(feature), CXString(value), type, buffer, nullptr, CXString(key), true);
    if (found != nullptr)
        *found = answer;
    return std::string(buffer.data(), buffer.data() + buffer.size());
}

TEST(ProductDataFile, AnswersWhatTheFileSays)
{
    const auto product = Example();
    EXPECT_EQ(product->GetControllerFamily(true), DataModelIds::VAL_CONTROLLER_FAMILY_MO);
    EXPECT_EQ(product->GetControllerFamily(false), DataModelIds::VAL_CONTROLLER_FAMILY_MO);
    EXPECT_EQ(product->GetPrinterProductUniqueId(), CXString(u"PM21"));
    EXPECT_EQ(product->GetModelName(), CXString(u"Example 8431 Colour"));
    EXPECT_EQ(product->GetPlatformVersion(), CXString(u"3.8"));
    EXPECT_EQ(product->PdlType(), 3);
    EXPECT_EQ(product->GetInfo(CXString(u"QCPVERSION")), CXString(u"2.1"));
    EXPECT_TRUE(product->GetInfo(CXString(u"qcpversion")).IsEmpty()) << "info keys are exact";
    EXPECT_EQ(product->GetInfo(ProductDataFile::INFO_TYPE_COLOR), CXString(u"Color"));
    EXPECT_TRUE(product->GetInfo(15).IsEmpty());
    EXPECT_EQ(product->GetPath(ProductDataFile::PATH_TYPE_PRODUCT_INI),
              CXString::FromMultiByte(platform::WindowsPath("/products/ex/EX_product.ini"), 65001));
    EXPECT_EQ(product->GetPath(3), CXString::FromMultiByte(platform::WindowsPath("/products/ex/sub/extra.dat"), 65001));
    EXPECT_TRUE(product->GetPath(4).IsEmpty());
    EXPECT_EQ(product->GetMarginTables().at("PostScript").at(0), "612 x 792 = 12 12 600 780");

    EXPECT_TRUE(product->SupportsDeviceFonts());
    EXPECT_TRUE(product->IsMediaTypeInTraysAllowed());
    EXPECT_FALSE(product->IsTCPTSupported());
    EXPECT_FALSE(product->UsesForeignAPI()) << "a predicate the file leaves out is false";
    EXPECT_FALSE(product->IsSEFOnlyProduct());
}

TEST(ProductDataFile, FindsCommandsByFeatureValueTypeAndKey)
{
    const auto product = Example();
    const struct {
        const char* name;
        const char16_t* feature;
        const char16_t* value;
        int type;
        const char16_t* key;
        bool found;
        std::string bytes;
    } cases[] = {
        {"feature-level command", u"BeginStream", u"", 3, u"", true, "old;%%BeginStream\n"},
        {"value command of lines", u"MEDIA_TYPE", u"MEDIA_TYPE_PLAIN", 3, u"", true,
         "old;<< /MediaType (Plain) >>\nsetpagedevice\n"},
        {"keyed command", u"MEDIA_TYPE", u"MEDIA_TYPE_PLAIN", 3, u"tray", true, "old;(tray)"},
        {"another PDL type", u"MEDIA_TYPE", u"MEDIA_TYPE_PLAIN", 0, u"", true, "old;PCL"},
        {"no feature-level command", u"MEDIA_TYPE", u"", 3, u"", false, "old;"},
        {"unknown value", u"MEDIA_TYPE", u"MEDIA_TYPE_GLOSSY", 3, u"", false, "old;"},
        {"keywords are exact", u"media_type", u"MEDIA_TYPE_PLAIN", 3, u"", false, "old;"},
        {"unknown key", u"BeginStream", u"", 3, u"x", false, "old;"},
        {"unknown PDL type", u"BeginStream", u"", 1, u"", false, "old;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        EXPECT_EQ(Command(*product, c.feature, c.value, c.type, c.key, &found), c.bytes);
        EXPECT_EQ(found, c.found);
    }

    // With the flag false the command replaces what the buffer held.
    ByteBuffer buffer;
    buffer.appendAscii("old;");
    ASSERT_TRUE(product->GetPDLCommand(CXString(u"BeginStream"), CXString(), 3, buffer, nullptr, CXString(), false));
    EXPECT_EQ(std::string(buffer.data(), buffer.data() + buffer.size()), "%%BeginStream\n");
}

TEST(ProductDataFile, PrintTicketLevelIsTheTcptSupportInfo)
{
    const struct {
        const char* name;
        const char* info;  // the member, or nothing
        double level;
        bool flag;
        bool acceptable;
    } cases[] = {
        {"equal", R"("info": {"TCPT_SUPPORT": "1.0"},)", 1.0, false, true},
        {"above", R"("info": {"TCPT_SUPPORT": "2.5"},)", 1.0, false, true},
        {"below", R"("info": {"TCPT_SUPPORT": "0.9"},)", 1.0, true, false},
        {"not a number reads 0", R"("info": {"TCPT_SUPPORT": "high"},)", 0.5, true, false},
        {"absent, flag false", "", 1.0, false, false},
        {"absent, flag true", "", 1.0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json =
            std::string(R"({"formatVersion": 1, "productId": "PM50", "controllerFamily": 8430, )") + c.info +
            R"( "modelName": "M"})";
        EXPECT_EQ(ProductDataFile::Parse(json, "t.json", "/")->IsAcceptableMinimumTCPTLevel(c.level, c.flag),
                  c.acceptable);
    }
}

TEST(ProductDataFile, ABadFileSaysWhereAndWhat)
{
    const std::string minimal =
        R"("formatVersion": 1, "productId": "PM12", "controllerFamily": 8432, "modelName": "M")";
    const struct {
        const char* name;
        std::string json;
        std::string message;
    } cases[] = {
        {"not JSON", "{\n  \"productId\": ,\n}",
         "bad.json (offset 17): not valid JSON: parse error at line 2, column 16: syntax error while parsing value - "
         "unexpected ','; expected '[', '{', or a literal"},
        {"number overflow", R"({"formatVersion": 1, "pdlType": -1e999})",
         "bad.json (offset 37): not valid JSON: number overflow parsing '-1e999'"},
        {"cut short", R"({"formatVersion": 1, "productId": "PM)",
         "bad.json (offset 37): not valid JSON: parse error at line 1, column 38: syntax error while parsing value - "
         "invalid string: missing closing quote; last read: '\"PM'"},
        {"number beyond 64 bits", "{" + minimal + R"(, "pdlType": 18446744073709551616})",
         "bad.json (/pdlType): expected a whole number, found number"},
        {"not an object", "[1]", "bad.json (/): expected an object, found array"},
        {"missing member", R"({"formatVersion": 1})", "bad.json (/): the member \"productId\" is missing"},
        {"unknown member", "{" + minimal + R"(, "comands": []})", "bad.json (/comands): unknown member \"comands\""},
        {"other format version", R"({"formatVersion": 2})", "bad.json (/formatVersion): format version 2 is not 1"},
        {"long product id", R"({"formatVersion": 1, "productId": "PM123"})",
         "bad.json (/productId): the product id \"PM123\" is not four letters or digits"},
        {"family as text", R"({"formatVersion": 1, "productId": "PM12", "controllerFamily": "8432"})",
         "bad.json (/controllerFamily): expected a whole number, found string"},
        {"family out of range", R"({"formatVersion": 1, "productId": "PM12", "controllerFamily": 0})",
         "bad.json (/controllerFamily): the number 0 is outside 1 to 2147483647"},
        {"unknown predicate", "{" + minimal + R"(, "predicates": {"tcptSuported": true}})",
         "bad.json (/predicates/tcptSuported): unknown predicate \"tcptSuported\""},
        {"predicate not boolean", "{" + minimal + R"(, "predicates": {"sefOnly": 1}})",
         "bad.json (/predicates/sefOnly): expected true or false, found number"},
        {"info type not a number", "{" + minimal + R"(, "infoTypes": {"colour": "Color"}})",
         "bad.json (/infoTypes/colour): the member name \"colour\" is not a whole number"},
        {"path out of the folder", "{" + minimal + R"(, "paths": {"16": "../../etc/passwd"}})",
         "bad.json (/paths/16): the path \"../../etc/passwd\" leads out of the product data file's folder"},
        {"absolute path", "{" + minimal + R"(, "paths": {"16": "C:\\x.ini"}})",
         "bad.json (/paths/16): the path \"C:\\x.ini\" is not relative to the product data file"},
        {"command without text", "{" + minimal + R"(, "commands": [{"feature": "A"}]})",
         "bad.json (/commands/0): a command has either \"text\" or \"lines\""},
        {"command with both", "{" + minimal + R"(, "commands": [{"feature": "A", "text": "", "lines": []}]})",
         "bad.json (/commands/0): a command has either \"text\" or \"lines\""},
        {"command of an empty feature", "{" + minimal + R"(, "commands": [{"feature": "", "text": "x"}]})",
         "bad.json (/commands/0/feature): the feature keyword is empty"},
        {"second command of a kind",
         "{" + minimal + R"(, "commands": [{"feature": "A", "text": "x"}, {"feature": "A", "text": "y"}]})",
         "bad.json (/commands/1): a second command for feature \"A\", value \"\", PDL type 3 and key \"\""},
        {"character outside the code page", "{" + minimal + R"(, "commands": [{"feature": "A", "text": "\u4e2d"}]})",
         "bad.json (/commands/0/text): the text holds a character outside code page 1252"},
        {"line of lines not text", "{" + minimal + R"(, "commands": [{"feature": "A", "lines": ["a", 2]}]})",
         "bad.json (/commands/0/lines/1): expected a string, found number"},
        {"unknown value name", "{" + minimal + R"(, "valueNames": {"VAL_NO_SUCH_VALUE": "x"}})",
         "bad.json (/valueNames/VAL_NO_SUCH_VALUE): unknown value \"VAL_NO_SUCH_VALUE\""},
        {"margin line break", "{" + minimal + R"(, "marginTables": {"PostScript": ["1 2\n3"]}})",
         "bad.json (/marginTables/PostScript/0): a margin line holds a line break"},
        {"unknown finisher", "{" + minimal + R"(, "finishers": {"VAL_NO_FINISHER": []}})",
         "bad.json (/finishers/VAL_NO_FINISHER): unknown value \"VAL_NO_FINISHER\""},
        {"unknown finishing value", "{" + minimal + R"(, "finishers": {"7793": ["VAL_STAPLE_NONE"]}})",
         "bad.json (/finishers/7793/0): unknown value \"VAL_STAPLE_NONE\""},
        {"finishing value out of range", "{" + minimal + R"(, "finishers": {"7793": [0]}})",
         "bad.json (/finishers/7793/0): the number 0 is outside 1 to 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ProductDataFile::Parse(c.json, "bad.json", "/");
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidData& error) {
            EXPECT_EQ(error.GetMessage().ToUtf8(), c.message);
        }
    }
}

TEST(ProductStringLoader, ProductStringsOverTheBuiltInOnes)
{
    const ProductStringLoader shared;
    EXPECT_EQ(shared.LoadStringW(ProductStringLoader::STRING_CUSTOM_PAPER_SIZE), CXString(u"Custom (%s)"));
    EXPECT_FALSE(shared.LoadStringW(ProductStringLoader::STRING_AUTOMATIC_TRAY).IsEmpty());
    EXPECT_TRUE(shared.LoadStringW(4242).IsEmpty());
    EXPECT_TRUE(shared.GetStringForValue(DataModelIds::VAL_TRAY_AUTO_SELECT).IsEmpty());

    const auto product = Example();
    const ProductStringLoader own(product->GetProductStrings(), product->GetValueNames());
    EXPECT_EQ(own.LoadStringW(1311), CXString(u"Own size %s"));
    EXPECT_EQ(own.LoadStringW(2218), shared.LoadStringW(2218));
    EXPECT_EQ(own.GetStringForValue(DataModelIds::VAL_TRAY_AUTO_SELECT), CXString(u"Auto"));
    EXPECT_EQ(shared.GetStringForValue(DataModelIds::VAL_TRAY_AUTO_SELECT, product.get()), CXString(u"Auto"))
        << "the product data given is asked";
}

TEST(ProductDataFile, LoadsThePrinterDriversProductDataFile)
{
    testfiles::TempFolder state;
    platform::SetStateDirectory(state.String());
    const fs::path files = fs::path(platform::StateDirectory()) / "spool/drivers/x64/3";
    fs::create_directories(files);
    std::ofstream(files / "EX_ProductData.json") << kProduct;

    platform::PrinterDriverInstallation driver;
    driver.name = u"Example";
    driver.dependentFiles = {u"renps.dll", u"EX_ProductData.json"};
    platform::InstallPrinterDriver(driver);
    platform::PrinterDriverInstallation bare;
    bare.name = u"Bare";
    platform::InstallPrinterDriver(bare);
    platform::InstallPrinter({u"Office", u"FILE:", u"Example", u"", u"", u"", 0, {}});
    platform::InstallPrinter({u"Other", u"FILE:", u"Bare", u"", u"", u"", 0, {}});

    std::u16string office = u"Office";
    std::u16string other = u"Other";
    HANDLE handle = nullptr;
    HANDLE bareHandle = nullptr;
    ASSERT_TRUE(OpenPrinterW(office.data(), &handle, nullptr));
    ASSERT_TRUE(OpenPrinterW(other.data(), &bareHandle, nullptr));
    const auto product = ProductDataFile::LoadForPrinter(handle);
    EXPECT_EQ(product->GetPrinterProductUniqueId(), CXString(u"PM21"));
    EXPECT_EQ(product->GetPath(16),
              CXString::FromMultiByte(platform::WindowsPath((files / "EX_product.ini").string()), 65001))
        << "relative to the driver folder";
    EXPECT_THROW(ProductDataFile::LoadForPrinter(bareHandle), ExceptionPrintDriverFailure);
    EXPECT_THROW(ProductDataFile::LoadFromFile((files / "missing.json").string()), ExceptionInvalidData);
    ClosePrinter(handle);
    ClosePrinter(bareHandle);
    platform::SetStateDirectory("");
}

}  // namespace
