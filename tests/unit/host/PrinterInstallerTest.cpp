#include "host/PrinterInstaller.h"

#include "host/PluginModule.h"

#include "t2util/DeviceSettingsManager.h"
#include "t2util/FeatureId.h"
#include "t2util/JsonAttributeBytes.h"
#include "t2util/JsonNode.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"
#include "t2util/ValueId.h"

#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/DataModelServices.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RENPS_SOURCE_DIR) / "examples" / "printers";

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StateFolder : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }

    testfiles::TempFolder state_;
};

struct Example {
    const char* folder;
    const char16_t* printer;
    int family;
    const char16_t* productId;
    int workflowChoice;  // the library the dependent files name: 1 t2wftuQK, 2 t2wfwuQK, 3 t2wfuvQK
    bool colour;
    bool printTicket;
};

const Example kExampleTable[] = {
    {"family-8430-page-device", u"Example 8430 Page Device", DataModelIds::VAL_CONTROLLER_FAMILY_QUARNO, u"PM80", 2,
     true, false},
    {"family-8431-oid-pjl-comment", u"Example 8431 OID", DataModelIds::VAL_CONTROLLER_FAMILY_MO, u"PM21", 3, true,
     false},
    {"family-8432-basic", u"Example 8432 Basic", DataModelIds::VAL_CONTROLLER_FAMILY_LOX, u"PM82", 1, false, false},
    {"family-8433-custom-procset", u"Example 8433 Custom Procset", DataModelIds::VAL_CONTROLLER_FAMILY_FERNEL, u"PM83",
     2, true, false},
    {"family-8434-virtual-colour", u"Example 8434 Virtual Colour", DataModelIds::VAL_CONTROLLER_FAMILY_CORVALEN,
     u"PM84", 3, true, false},
    {"family-11159-virtual-colour", u"Example 11159 Virtual Colour", DataModelIds::VAL_CONTROLLER_FAMILY_CORVALEN_B,
     u"PM85", 2, true, false},
    {"generic-driver-pm12", u"Example Generic PM12", DataModelIds::VAL_CONTROLLER_FAMILY_QUARNO, u"PM12", 1, true,
     false},
    {"print-ticket", u"Example Print Ticket", DataModelIds::VAL_CONTROLLER_FAMILY_QUARNO, u"PM86", 2, true, true},
};

// Command names that are not feature keywords.
const std::set<std::u16string> kNamedCommands = {u"BeginStream", u"application_name-insertion-code",
                                                 u"quarno-jobpatch-cmd", u"corvalen-jobpatch-cmd",
                                                 u"corvalen-chroma-dock-epilogue-cmd"};

// Runs text through Ghostscript; the output it printed, or nullopt when Ghostscript is missing.
std::optional<std::string> RunGhostscript(const fs::path& folder, const std::string& program)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        return std::nullopt;
    const fs::path file = folder / "check.ps";
    std::ofstream(file, std::ios::binary) << program;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file.string() + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// A PostScript string literal of any bytes.
std::string Literal(const std::string& text)
{
    std::string literal = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            literal += '\\';
        literal += static_cast<char>(c);
    }
    return literal + ")";
}

class ExamplePrinters : public StateFolder, public ::testing::WithParamInterface<Example> {};

TEST_P(ExamplePrinters, InstallAndReadBack)
{
    const Example& example = GetParam();
    const fs::path folder = kExamples / example.folder;
    const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(folder.string());
    EXPECT_EQ(installed.printerName, example.printer);

    Printer printer{CXString(example.printer)};
    const HANDLE handle = printer.GetHandle();
    EXPECT_EQ(printer.GetDriverName(), CXString(installed.driverName));

    // The product data comes back through the driver's dependent files.
    const std::unique_ptr<ProductDataFile> product = ProductDataFile::LoadForPrinter(handle);
    EXPECT_EQ(product->GetControllerFamily(true), example.family);
    EXPECT_EQ(product->GetPrinterProductUniqueId(), CXString(example.productId));
    EXPECT_EQ(product->PdlType(), ProductDataFile::PDL_TYPE_POSTSCRIPT);
    EXPECT_EQ(product->IsTCPTSupported(), example.printTicket);
    EXPECT_EQ(product->GetInfo(ProductDataFile::INFO_TYPE_COLOR) == CXString(u"Color"), example.colour);
    EXPECT_FALSE(product->GetInfo(CXString(u"QCPVERSION")).IsEmpty());
    EXPECT_FALSE(product->GetInfo(CXString(u"TCPT_SUPPORT")).IsEmpty());
    EXPECT_EQ(product->IsAcceptableMinimumTCPTLevel(1.0, false), example.printTicket);

    // The product ini file is made from the product data and names the same product.
    EXPECT_EQ(printer.GetPrinterProductUniqueIdFromIniFile(), CXString(example.productId));
    const std::string ini = ReadText(platform::PosixPath(product->GetPath(16).ToUtf8()));
    EXPECT_NE(ini.find("[PostScript]\r\n612 x 792 = 12 12 600 780\r\n"), std::string::npos) << ini;

    // The workflow library is the one the dependent files name, found as the workflow object finds it.
    static const char16_t* const kLibraries[] = {u"t2wftuqk.dll", u"t2wfwuqk.dll", u"t2wfuvqk.dll"};
    CXString files = PrintDriver::GetDriverFiles(handle, PrintDriver::FILE_TYPE_DEPENDENT);
    files.MakeLower();
    int choice = 0;
    for (int i = 0; i < 3 && choice == 0; ++i)
        if (files.Find(CXString(kLibraries[i])) >= 0)
            choice = i + 1;
    EXPECT_EQ(choice, example.workflowChoice);
    EXPECT_FALSE(PrintDriver::GetTalvoDriverDataFilePathFromHandle(handle).IsEmpty());
    EXPECT_EQ(PrintDriver::GetDeviceFeatureValueString(handle, u"xManufacturer"), CXString(u"\"Talvo\""));

    // The device settings read back as the file gives them.
    const JsonNode settingsFile = JsonNode::ParseFile((folder / "devicesettings.json").string());
    DeviceSettingsManager settings(printer);
    EXPECT_EQ(settings.GetAttributeBytesIndexedList(), JsonAttributeBytes::ReadList(settingsFile.Member("settings")));

    // The capability word is the definition's.
    const JsonNode definition = JsonNode::ParseFile((folder / "printer.json").string());
    const std::string capability = definition.Member("driver").Member("capability").AsString();
    EXPECT_EQ(PrintDriver::GetDriverCapability(handle, ~0ull), std::stoull(capability.substr(2), nullptr, 16));
}

TEST_P(ExamplePrinters, CommandsNameKnownFeaturesAndValues)
{
    const std::unique_ptr<ProductDataFile> product =
        ProductDataFile::LoadFromFile((kExamples / GetParam().folder / "productdata.json").string());
    for (const ProductDataFile::Command& command : product->GetCommands()) {
        SCOPED_TRACE(command.feature.ToUtf8() + " " + command.value.ToUtf8());
        EXPECT_EQ(command.pdlType, ProductDataFile::PDL_TYPE_POSTSCRIPT);
        if (kNamedCommands.count(command.feature.str()) != 0) {
            EXPECT_TRUE(command.value.IsEmpty());
            continue;
        }
        const std::optional<FeatureId> feature = FeatureId::FromFeatureName(command.feature);
        ASSERT_TRUE(feature.has_value()) << "no feature of that keyword";
        if (command.value.IsEmpty())
            continue;
        const std::optional<ValueId> value = ValueId::FromValueName(command.value);
        ASSERT_TRUE(value.has_value()) << "no value of that keyword";
        EXPECT_EQ(value->GetFeature(), *feature) << "the value belongs to another feature";
    }
}

TEST_P(ExamplePrinters, CommandsAreCleanPostScript)
{
    const std::unique_ptr<ProductDataFile> product =
        ProductDataFile::LoadFromFile((kExamples / GetParam().folder / "productdata.json").string());
    // Each command runs on its own; it must neither fail nor leave anything on the operand stack.
    std::string program;
    for (const ProductDataFile::Command& command : product->GetCommands()) {
        const std::string name =
            Literal(command.feature.ToUtf8() + " " + command.value.ToUtf8() + " " + command.key.ToUtf8());
        program += "count /talvo$depth exch def\n{\n" + command.text + "\n} stopped { (FAILED: ) print " + name +
                   " = } if\ncount talvo$depth ne { (STACK: ) print " + name + " = clear } if\n";
    }
    program += "(DONE) =\n";
    testfiles::TempFolder work;
    const std::optional<std::string> output = RunGhostscript(work.Path(), program);
    if (!output)
        GTEST_SKIP() << "Ghostscript is not installed";
    EXPECT_EQ(*output, "DONE\n");
}

TEST_P(ExamplePrinters, TheDataModelFileReadsWhereItIsInstalled)
{
    const host::PrinterInstaller::Installed installed =
        host::PrinterInstaller::Install((kExamples / GetParam().folder).string());
    Printer printer{CXString(installed.printerName)};
    const CXString dataFile = PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer.GetHandle());

    const HMODULE library = LoadLibraryA((testfiles::BinaryFolder() / kDataModelLibraryFile).c_str());
    ASSERT_NE(library, nullptr) << platform::LastLoaderError();
    const auto entry = reinterpret_cast<PFN_GetDataModelLibrary>(GetProcAddress(library, kDataModelLibraryEntry));
    ASSERT_NE(entry, nullptr);
    {
        std::unique_ptr<DataModelManager> model = entry()->Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, dataFile, nullptr, nullptr, false, true);
        model->PopulateFromSourceData({});
        EXPECT_TRUE(model->IsPopulated());
    }
    FreeLibrary(library);
}

INSTANTIATE_TEST_SUITE_P(Every, ExamplePrinters, ::testing::ValuesIn(kExampleTable),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             std::string name = info.param.folder;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(StateFolder, EveryExampleIsInTheTable)
{
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kExamples))
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    std::set<std::string> listed;
    for (const Example& example : kExampleTable)
        listed.insert(example.folder);
    EXPECT_EQ(folders, listed);
}

TEST_F(StateFolder, OneDefinitionInstallsAsSeveralPrinters)
{
    const fs::path folder = kExamples / "family-8432-basic";
    host::PrinterInstaller::Install(folder.string());
    host::PrinterInstaller::Install(folder.string(), std::u16string(u"Second 8432"));
    EXPECT_EQ(platform::InstalledPrinters(), (std::vector<std::u16string>{u"Example 8432 Basic", u"Second 8432"}));
    Printer second{CXString(u"Second 8432")};
    EXPECT_TRUE(second.IsMSSeparatorPageSelected());
    EXPECT_EQ(ProductDataFile::LoadForPrinter(second.GetHandle())->GetPrinterProductUniqueId(), CXString(u"PM82"));

    // Installing again replaces what a printer's data had become.
    const BYTE one[] = {1, 0, 0, 0};
    second.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"XWorkflowDLL", REG_DWORD, one, sizeof one);
    host::PrinterInstaller::Install(folder.string(), std::u16string(u"Second 8432"));
    EXPECT_FALSE(second.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"XWorkflowDLL"));
}

// A definition made from the 8432 example with one change.
class BadDefinitions : public StateFolder {
protected:
    // member is a path of names joined by '/'.
    fs::path Definition(const std::string& member, const std::string& json, const std::string& file = "printer.json")
    {
        // Laid out as the examples are, so that the shared data-model base is found the same way.
        const fs::path folder = work_.Path() / "printers" / ("case" + std::to_string(++count_));
        fs::create_directories(folder);
        if (!fs::exists(work_.Path() / "datamodels"))
            fs::copy(kExamples.parent_path() / "datamodels", work_.Path() / "datamodels", fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(kExamples / "family-8432-basic"))
            fs::copy_file(entry.path(), folder / entry.path().filename());
        if (!member.empty()) {
            nlohmann::json document = nlohmann::json::parse(ReadText(folder / file));
            nlohmann::json* target = &document;
            std::string path = member;
            std::size_t dot;
            while ((dot = path.find('/')) != std::string::npos) {
                target = &(*target)[path.substr(0, dot)];
                path = path.substr(dot + 1);
            }
            if (json.empty())
                target->erase(path);
            else
                (*target)[path] = nlohmann::json::parse(json);
            std::ofstream(folder / file, std::ios::trunc) << document.dump(2);
        }
        return folder;
    }

    testfiles::TempFolder work_;
    int count_ = 0;
};

TEST_F(BadDefinitions, SayWhatAndWhereAndInstallNothing)
{
    const struct {
        const char* name;
        std::string member;  // names joined by '/'; an empty json removes it
        std::string json;
        std::string file;
        std::string message;
    } cases[] = {
        {"no printer name", "printer/name", "", "printer.json",
         "printer.json (/printer): the member \"name\" is missing"},
        {"unknown member", "printer/prot", "\"FILE:\"", "printer.json",
         "printer.json (/printer/prot): unknown member \"prot\""},
        {"other format", "formatVersion", "2", "printer.json",
         "printer.json (/formatVersion): format version 2 is not 1"},
        {"file name with a folder", "driver/driverPath", "\"..\\\\PSCRIPT5.DLL\"", "printer.json",
         "printer.json (/driver/driverPath): \"..\\PSCRIPT5.DLL\" is not a plain file name"},
        {"file from outside the driver", "files/other.json", "\"productdata.json\"", "printer.json",
         "printer.json (/files/other.json): \"other.json\" is not one of the driver's files"},
        {"missing source file", "files/EX8432_datamodel.json", "\"nowhere.json\"", "printer.json",
         "printer.json (/files/EX8432_datamodel.json): the file"},
        {"no product data", "files/EX8432_productdata.json", "", "printer.json",
         "printer.json (/): the driver needs a product data file"},
        {"bad version", "driver/version", "\"5.1.0\"", "printer.json",
         "printer.json (/driver/version): \"5.1.0\" is not a version of four numbers"},
        {"bad capability", "driver/capability", "\"807C0\"", "printer.json",
         "printer.json (/driver/capability): \"807C0\" is not a hexadecimal number"},
        {"printer data of two types", "printerData", R"([{"name": "X", "dword": 1, "string": "y"}])", "printer.json",
         "printer.json (/printerData/0): printer data has exactly one of"},
        {"dword too big", "printerData", R"([{"name": "X", "dword": 4294967296}])", "printer.json",
         "printer.json (/printerData/0/dword): the number does not fit 32 bits"},
        {"bad product data", "controllerFamily", "\"8432\"", "productdata.json",
         "productdata.json (/controllerFamily): expected a whole number, found string"},
        {"ini not a dependent file", "paths", R"({"16": "OTHER.ini"})", "productdata.json",
         "the product ini file \"OTHER.ini\""},
        {"ini in a folder", "paths", R"({"16": "sub/OTHER.ini"})", "productdata.json",
         "productdata.json (/paths/16): the product ini file \"sub/OTHER.ini\" is not a plain file name"},
        {"unknown device setting", "settings", R"({"FEAT_NO_SUCH": {"boolean": true}})", "devicesettings.json",
         "devicesettings.json (/settings/FEAT_NO_SUCH): unknown feature \"FEAT_NO_SUCH\""},
        {"device setting of two types", "settings", R"({"486": {"boolean": true, "integer": 1}})",
         "devicesettings.json",
         "devicesettings.json (/settings/486): a value is an object of exactly one typed member"},
        {"unknown value type", "settings", R"({"486": {"flag": true}})", "devicesettings.json",
         "devicesettings.json (/settings/486/flag): unknown value type \"flag\""},
        {"bad dimension unit", "settings", R"({"422": {"dimension": {"value": 1, "unit": 7}}})", "devicesettings.json",
         "devicesettings.json (/settings/422/dimension/unit): unit 7 is not 0, 5, 6, 8 or 9"},
        {"bad blob", "settings", R"({"422": {"dataBlob": "0g"}})", "devicesettings.json",
         "devicesettings.json (/settings/422/dataBlob): \"0g\" at character 0 is not a hexadecimal byte"},
        {"feature twice", "settings", R"({"486": {"boolean": true}, "FEAT_SECURE_PRINT_REQUEST": {"boolean": true}})",
         "devicesettings.json",
         "devicesettings.json (/settings/FEAT_SECURE_PRINT_REQUEST): feature 486 is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Definition(c.member, c.json, c.file);
        try {
            host::PrinterInstaller::Install(folder.string());
            ADD_FAILURE() << "installed";
        } catch (const host::HostError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.rfind("printer definition " + folder.string() + ": ", 0), 0u) << message;
        }
        EXPECT_TRUE(platform::InstalledPrinters().empty());
    }
}

TEST_F(BadDefinitions, ATextThatIsNotJsonNamesFileAndPlace)
{
    const struct {
        const char* name;
        std::string file;
        std::string text;
        std::string fault;  // what follows the file's path
    } cases[] = {
        {"syntax", "printer.json", "{\n  \"formatVersion\": 1,\n  \"printer\": {,\n}",
         "(offset 38): not valid JSON: parse error at line 3, column 15: syntax error"},
        {"number overflow", "printer.json", "{\"formatVersion\": 1e400}",
         "(offset 22): not valid JSON: number overflow parsing '1e400'"},
        {"device settings cut short", "devicesettings.json", "{\"formatVersion\": 1, \"settings\": {",
         "(offset 34): not valid JSON: parse error at line 1, column 35: syntax error while parsing object key - "
         "unexpected end of input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Definition("", "");
        std::ofstream(folder / c.file, std::ios::trunc) << c.text;
        try {
            host::PrinterInstaller::Install(folder.string());
            ADD_FAILURE() << "installed";
        } catch (const host::HostError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find((folder / c.file).string() + " " + c.fault), std::string::npos) << message;
        }
        EXPECT_TRUE(platform::InstalledPrinters().empty());
    }
}

// Windows compares file names without regard to case, and so does the definition; the files go in
// under the driver's spellings, so that what the driver's lists name is found in the driver folder.
TEST_F(BadDefinitions, FilesNamedInOtherCaseAreInstalledUnderTheDriversSpellings)
{
    const fs::path folder =
        Definition("files", R"({"ex8432_PRODUCTDATA.json": "productdata.json", "EX8432_datamodel.json": "datamodel.json",
                                "talvo_dmbase.JSON": "../../datamodels/base.json"})");
    const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(folder.string());
    EXPECT_EQ(installed.filesCopied, (std::vector<std::string>{"EX8432_datamodel.json", "EX8432_productdata.json",
                                                                "TALVO_DMBASE.json", "EX8432_product.ini"}));
    std::u16string name = installed.printerName;
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    EXPECT_EQ(ProductDataFile::LoadForPrinter(handle)->GetPrinterProductUniqueId(), CXString(u"PM82"));
    ClosePrinter(handle);
}

// The forms a definition adds to the spooler's forms database.
class DefinitionForms : public BadDefinitions {
protected:
    // The spooler's forms, as a printer sees them.
    static std::vector<std::pair<std::u16string, FORM_INFO_1W>> Forms(const std::u16string& printerName)
    {
        std::u16string name = printerName;
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        DWORD needed = 0;
        DWORD count = 0;
        EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count));
        ClosePrinter(printer);
        std::vector<std::pair<std::u16string, FORM_INFO_1W>> forms;
        for (DWORD i = 0; i < count; ++i) {
            FORM_INFO_1W info;
            std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
            forms.emplace_back(info.pName, info);
        }
        return forms;
    }
};

TEST_F(DefinitionForms, AreAddedAsPrinterFormsReplacingNothing)
{
    const fs::path folder = Definition("forms", R"([
        {"name": "Banner 210 x 900", "width": 210000, "length": 900000},
        {"name": "a4", "width": 1000, "length": 1000},
        {"name": "Tab 225 x 297", "width": 225000, "length": 297000,
         "imageableArea": {"left": 4000, "top": 5000, "right": 221000, "bottom": 292000}}])");
    host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(folder.string());
    EXPECT_EQ(installed.formsAdded, (std::vector<std::u16string>{u"Banner 210 x 900", u"Tab 225 x 297"}));

    auto forms = Forms(installed.printerName);
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(forms[8].first, u"A4");
    EXPECT_EQ(forms[8].second.Size.cx, 210000);
    EXPECT_EQ(forms[118].first, u"Banner 210 x 900");
    EXPECT_EQ(forms[118].second.Flags, FORM_PRINTER);
    EXPECT_EQ(forms[118].second.Size.cy, 900000);
    EXPECT_EQ(forms[118].second.ImageableArea.right, 210000);
    EXPECT_EQ(forms[119].first, u"Tab 225 x 297");
    EXPECT_EQ(forms[119].second.ImageableArea.left, 4000);
    EXPECT_EQ(forms[119].second.ImageableArea.top, 5000);
    EXPECT_EQ(forms[119].second.ImageableArea.bottom, 292000);

    // A second printer of the definition finds the forms there and keeps them as they are, even when
    // a user changed one meanwhile.
    {
        std::u16string name = installed.printerName;
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        std::u16string banner = u"Banner 210 x 900";
        FORM_INFO_1W changed = {FORM_USER, nullptr, {200000, 800000}, {0, 0, 200000, 800000}};
        EXPECT_TRUE(SetFormW(printer, banner.data(), 1, reinterpret_cast<LPBYTE>(&changed)));
        ClosePrinter(printer);
    }
    installed = host::PrinterInstaller::Install(folder.string(), std::u16string(u"Second"));
    EXPECT_TRUE(installed.formsAdded.empty());
    forms = Forms(u"Second");
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(forms[118].second.Size.cy, 800000);
}

TEST_F(DefinitionForms, AreCheckedBeforeAnythingIsInstalled)
{
    const struct {
        const char* name;
        std::string json;
        std::string message;
    } cases[] = {
        {"empty name", R"([{"name": "", "width": 1000, "length": 1000}])",
         "printer.json (/forms/0/name): a form's name cannot be empty"},
        {"no length", R"([{"name": "X", "width": 1000}])", "printer.json (/forms/0): the member \"length\" is missing"},
        {"zero width", R"([{"name": "X", "width": 0, "length": 1000}])", "printer.json (/forms/0/width)"},
        {"millimetres as a fraction", R"([{"name": "X", "width": 210.5, "length": 1000}])",
         "printer.json (/forms/0/width)"},
        {"unknown member", R"([{"name": "X", "width": 1000, "length": 1000, "unit": 5}])",
         "printer.json (/forms/0/unit): unknown member \"unit\""},
        {"area past the form", R"([{"name": "X", "width": 1000, "length": 1000,
            "imageableArea": {"left": 0, "top": 0, "right": 1001, "bottom": 1000}}])",
         "printer.json (/forms/0/imageableArea): the imageable area 0, 0, 1001, 1000 is empty or does not lie inside "
         "the form of 1000 x 1000"},
        {"area without bottom", R"([{"name": "X", "width": 1000, "length": 1000,
            "imageableArea": {"left": 0, "top": 0, "right": 1000}}])",
         "printer.json (/forms/0/imageableArea): the member \"bottom\" is missing"},
        {"twice", R"([{"name": "Banner", "width": 1000, "length": 1000}, {"name": "BANNER", "width": 2000,
            "length": 2000}])",
         "printer.json (/forms/1): the form \"BANNER\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Definition("forms", c.json);
        try {
            host::PrinterInstaller::Install(folder.string());
            ADD_FAILURE() << "installed";
        } catch (const host::HostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(platform::InstalledPrinters().empty());
    }
}

// Every file and folder of the state folder with its bytes, taken with the state database closed so
// that its file alone holds it.
std::map<std::string, std::string> StateOf(const fs::path& state)
{
    platform::SetStateDirectory(state.string());
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(state)) {
        const std::string name = fs::relative(entry.path(), state).string();
        contents[name] = entry.is_directory() ? std::string("(folder)") : ReadText(entry.path());
    }
    return contents;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& state)
{
    std::vector<std::string> names;
    for (const auto& entry : state)
        names.push_back(entry.first);
    return names;
}

// What an install must not leave half done: the state as it was before, byte for byte.
class AllOrNothing : public BadDefinitions {
protected:
    // An earlier install of the 8432 example, so that there are rows and files to keep.
    void InstallEarlier() { host::PrinterInstaller::Install((kExamples / "family-8432-basic").string()); }

    void ExpectStateAsBefore(const std::map<std::string, std::string>& before)
    {
        const std::map<std::string, std::string> after = StateOf(state_.Path());
        EXPECT_EQ(Names(after), Names(before));
        EXPECT_TRUE(after == before) << "a file of the state folder changed";
    }
};

TEST_F(AllOrNothing, ARefusedInstallChangesNothing)
{
    using namespace std::string_literals;
    InstallEarlier();
    const struct {
        const char* name;
        std::string member;
        std::string json;
        std::optional<std::u16string> printerName;
        std::string message;
    } cases[] = {
        {"a printer name Windows refuses", "printer/name", "\"Left, Right\"", {}, "printer name"},
        {"a printer name given to the install holding a NUL", "", "", u"Example\0Other"s, "NUL"},
        {"printer data without a key", "printerData", R"([{"key": "", "name": "X", "dword": 1}])", {}, "has no key"},
        {"a missing file", "files/EX8432_datamodel.json", "\"nowhere.json\"", {}, "does not exist"},
        {"a driver file name holding a control character",
         "driver/helpFile",
         "\"PSCRIPT\\u0001.HLP\"",
         {},
         "is not a plain file name"},
        {"a form name holding a NUL",
         "forms",
         R"([{"name": "Tab\u0000A4", "width": 1000, "length": 1000}])",
         {},
         "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Definition(c.member, c.json);
        const std::map<std::string, std::string> before = StateOf(state_.Path());
        try {
            host::PrinterInstaller::Install(folder.string(), c.printerName);
            ADD_FAILURE() << "installed";
        } catch (const host::HostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        ExpectStateAsBefore(before);
    }
}

TEST_F(AllOrNothing, AnInstallFailingAfterStagingLeavesNoTrace)
{
    const fs::path folder = Definition("printer/comment", "\"changed\"");
    // The data-model file installed anew differs from the one installed before.
    std::ofstream(folder / "datamodel.json", std::ios::app) << "\n";
    const struct {
        const char* name;
        bool earlier;
    } cases[] = {{"into an empty state folder", false}, {"over an earlier install", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.earlier)
            InstallEarlier();
        const std::map<std::string, std::string> before = StateOf(state_.Path());
        std::optional<host::PrinterInstaller::Staged> seen;
        try {
            host::PrinterInstaller::Install(folder.string(), {}, [&](const host::PrinterInstaller::Staged& staged) {
                seen = staged;
                EXPECT_EQ(ReadText(fs::path(staged.folder) / "EX8432_datamodel.json"),
                          ReadText(folder / "datamodel.json"));
                EXPECT_TRUE(fs::is_regular_file(fs::path(staged.folder) / "EX8432_product.ini"));
                throw std::runtime_error("injected");
            });
            ADD_FAILURE() << "installed";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "injected");  // passed on as it was
        }
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->dataModelFile, "EX8432_datamodel.json");
        EXPECT_EQ(seen->files, (std::vector<std::string>{"EX8432_datamodel.json", "EX8432_productdata.json",
                                                         "TALVO_DMBASE.json", "EX8432_product.ini"}));
        EXPECT_FALSE(fs::exists(seen->folder));
        ExpectStateAsBefore(before);
    }
}

TEST_F(AllOrNothing, AFileThatCannotBePlacedUndoesTheWholeInstall)
{
    const host::PrinterInstaller::Installed earlier =
        host::PrinterInstaller::Install((kExamples / "family-8432-basic").string());
    // The ini file is placed last; a folder in its place stops the install after the other files.
    const fs::path blocked = fs::path(earlier.driverFolder) / "EX8432_product.ini";
    fs::remove(blocked);
    fs::create_directories(blocked / "inside");
    const fs::path folder = Definition("printer/comment", "\"changed\"");
    std::ofstream(folder / "datamodel.json", std::ios::app) << "\n";
    const std::map<std::string, std::string> before = StateOf(state_.Path());
    try {
        host::PrinterInstaller::Install(folder.string());
        ADD_FAILURE() << "installed";
    } catch (const host::HostError& error) {
        EXPECT_NE(std::string(error.what()).find(blocked.string()), std::string::npos) << error.what();
    }
    ExpectStateAsBefore(before);
}

TEST_F(AllOrNothing, ASuccessfulInstallLeavesOnlyTheDriverFolder)
{
    const host::PrinterInstaller::Installed installed =
        host::PrinterInstaller::Install((kExamples / "family-8432-basic").string());
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(fs::path(installed.driverFolder).parent_path()))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"3"});
}

}  // namespace
