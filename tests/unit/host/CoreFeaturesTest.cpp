// What a printer's core offers by keyword comes from its printer definition.
#include "TestFiles.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(RENPS_SOURCE_DIR) / "examples" / "printers";

HRESULT Ask(const host::CoreDevmode& core, const std::vector<std::uint8_t>& devmode, const char* keyword,
            std::string& option)
{
    const char* answer = nullptr;
    const HRESULT hr = core.GetOption(devmode.data(), devmode.size(), keyword, &answer);
    option = answer != nullptr ? answer : "";
    return hr;
}

TEST(CoreFeaturesTest, ExamplePrintersOfferWhatTheirDefinitionsSay)
{
    struct Case {
        const char* example;
        const char* keyword;
        HRESULT expected;
        const char* option;
    };
    const Case cases[] = {
        {"family-8430-page-device", "%PagePerSheet", S_OK, "1"},
        {"family-8430-page-device", "Duplex", S_OK, "None"},
        {"family-8430-page-device", "Resolution", S_OK, "600dpi"},
        {"family-8432-basic", "%PagePerSheet", E_FAIL, ""},
        {"family-8432-basic", "Duplex", E_FAIL, ""},
        {"family-8432-basic", "%OutputFormat", S_OK, "Speed"},
        {"print-ticket", "%PageOrder", S_OK, "FrontToBack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " " + c.keyword);
        const host::CoreDevmode core(host::CoreFeaturesOfDefinition((kExamples / c.example).string()));
        const std::vector<std::uint8_t> devmode = core.NewDevmode(u"Example");
        std::string option;
        EXPECT_EQ(Ask(core, devmode, c.keyword, option), c.expected);
        EXPECT_EQ(option, c.option);
    }
}

TEST(CoreFeaturesTest, TheSessionsCoreHelperOffersThePrintersFeatures)
{
    host::Trace trace;
    host::DriverSession basic("renps.dll", trace,
                              host::CoreFeaturesOfDefinition((kExamples / "family-8432-basic").string()));
    host::DriverSession full("renps.dll", trace);
    const char* option = nullptr;
    EXPECT_EQ(basic.Helper().GetOption(nullptr, 0, "%PagePerSheet", &option), E_FAIL);
    EXPECT_EQ(full.Helper().GetOption(nullptr, 0, "%PagePerSheet", &option), S_OK);
    EXPECT_STREQ(option, "1");
}

TEST(CoreFeaturesTest, EveryExampleHasATableTheCoreCanKeep)
{
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        if (!fs::exists(entry.path() / "printer.json"))
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NO_THROW(host::CoreDevmode(host::CoreFeaturesOfDefinition(entry.path().string())));
    }
}

TEST(CoreFeaturesTest, FaultyCoreSectionsAreRefusedNamingTheFileAndPlace)
{
    const struct {
        const char* text;
        const char* place;  // what follows the file's path
    } cases[] = {
        {R"({"core": {"omit": ["%NoSuchFeature"]}})", "(/core/omit/0): the core has no feature \"%NoSuchFeature\""},
        {R"({"core": {"features": [{"keyword": "Duplex", "options": []}]}})",
         "(/core/features/0/options): a feature needs at least one option"},
        {R"({"core": {"features": [{"keyword": "Duplex", "options": ["None"], "default": "DuplexTumble"}]}})",
         "(/core): "},
        {R"({"core": {"features": [{"keyword": "%PageOrder", "options": ["FrontToBack"]}]}})", "(/core): "},
        {R"({"core": {"feature": []}})", "(/core/feature): unknown member \"feature\""},
        {R"({"core": {"omit": [7]}})", "(/core/omit/0): expected a string, found number"},
        {R"({"core": {"omit": [1e400]}})", "(offset 23): not valid JSON: number overflow parsing '1e400'"},
        {R"({"core": )", "(offset 9): not valid JSON: parse error at line 1, column 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testfiles::TempFolder folder;
        std::ofstream(folder.Path() / "printer.json") << c.text;
        try {
            host::CoreFeaturesOfDefinition(folder.String());
            ADD_FAILURE() << "accepted";
        } catch (const host::HostError& e) {
            const std::string expected = (folder.Path() / "printer.json").string() + " " + c.place;
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
