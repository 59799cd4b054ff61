// The simulated core driver's settings by keyword: its DEVMODE's private part, GetOption and
// SetOptions as the core answers them, and the printer's own list of features and options.
#include "DevmodeTestSupport.h"

#include "host/CoreDriver.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::CoreDevmode;
using host::CoreFeature;
using host::CoreFeatureTable;
using host::CoreHelper;

CoreFeatureTable With(std::vector<CoreFeature> features)
{
    CoreFeatureTable table;
    table.features = std::move(features);
    return table;
}

std::string Option(CoreHelper& core, const char* feature)
{
    PCSTR option = nullptr;
    const HRESULT hr = core.GetOption(nullptr, 0, feature, &option);
    if (hr != S_OK)
        return "failed " + std::to_string(static_cast<unsigned long>(hr));
    return option;
}

TEST(CoreHelper, TablesTheCoreCannotKeepAreRefused)
{
    struct Case {
        const char* name;
        std::vector<CoreFeature> features;
        const char* message;
    };
    const Case cases[] = {
        {"no options", {{"InputSlot", {}, ""}}, "core feature \"InputSlot\": no options"},
        {"listed twice", {{"InputSlot", {"A"}, ""}, {"InputSlot", {"B"}, ""}}, "listed twice"},
        {"an option twice", {{"InputSlot", {"A", "A"}, ""}}, "option \"A\" listed twice"},
        {"a default that is no option", {{"InputSlot", {"A"}, "B"}}, "the default \"B\" is not one of its options"},
        {"an own feature with an option the core has no value for",
         {{"%PagePerSheet", {"1", "3"}, ""}},
         "the core has no value for option \"3\""},
        {"a PostScript core takes no Unidrv duplex",
         {{"Duplex", {"NONE", "VERTICAL"}, ""}},
         "the core has no value for option \"NONE\""},
        {"a resolution that is none", {{"Resolution", {"600dpi", "fast"}, ""}}, "option \"fast\" is not a resolution"},
        {"an empty keyword", {{"", {"A"}, ""}}, "the keyword is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CoreHelper core(With(c.features));
            ADD_FAILURE() << "accepted";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CoreHelper, AFreshDevmodeHoldsEveryDefaultWhereTheCoreKeepsIt)
{
    CoreFeatureTable table = CoreDevmode::PostScriptCoreFeatures();
    for (CoreFeature& feature : table.features) {
        if (feature.keyword == "%PageOrder")
            feature.defaultOption = "BackToFront";
    }
    table.features.push_back({"InputSlot", {"Auto", "Tray1", "Tray2"}, "Tray1"});
    table.features.push_back({"Resolution", {"600dpi", "1200x600dpi"}, "1200x600dpi"});
    CoreHelper core(table);
    ASSERT_EQ(core.Devmode().PrivateSize(), 146u);
    ASSERT_EQ(core.CurrentDevmodeSize(), 220u + 146u);
    DevmodeImage dm = DevmodeImage::CopyOf(core.CurrentDevmode(), core.CurrentDevmodeSize());
    EXPECT_EQ(dm.U16(DevModeOffset::Size), 220);
    EXPECT_EQ(dm.U16(DevModeOffset::DriverExtra), 146);
    EXPECT_EQ(dm.U16(DevModeOffset::SpecVersion), DM_SPECVERSION);
    struct Word {
        const char* name;
        std::size_t offset;
        std::uint16_t value;
    };
    const Word words[] = {
        {"the part's size", 114, 146},
        {"error handler on (bytes 4 and 5: metafile spooling on)", 4, 0x2002},
        {"metafile spooling on, not rotated", 5, 0x0020},
        {"speed", 124, 0},
        {"automatic TrueType", 128, 0},
        {"back to front", 132, 1},
        {"1-up", 136, 0},
        {"level 3", 140, 3},
        {"the printer's tray 1", 144, 1},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(dm.Private(w.offset), w.value);
    }
    EXPECT_EQ(dm.U16(DevModeOffset::Orientation), 1);
    EXPECT_EQ(dm.U16(DevModeOffset::PrintQuality), 1200);
    EXPECT_EQ(dm.U16(DevModeOffset::YResolution), 600);
    EXPECT_EQ(Option(core, "InputSlot"), "Tray1");
    EXPECT_EQ(Option(core, "Resolution"), "1200x600dpi");
}

TEST(CoreHelper, GetOptionAnswersAsTheCoreDoes)
{
    CoreHelper core(With({{"%PagePerSheet", {"1", "2", "4"}, ""},
                          {"Resolution", {"600dpi", "1200dpi"}, ""},
                          {"PageOrientation", {"Portrait", "Landscape", "RotatedLandscape"}, ""}}));
    PCSTR option = "untouched";
    EXPECT_EQ(core.GetOption(nullptr, 0, "%PageOrder", &option), E_FAIL);
    EXPECT_EQ(core.GetOption(nullptr, 0, "%pagepersheet", &option), E_FAIL);  // keywords are exact
    EXPECT_EQ(core.GetOption(nullptr, 8, "%PagePerSheet", &option), E_INVALIDARG);
    EXPECT_EQ(core.GetOption(nullptr, 0, nullptr, &option), E_INVALIDARG);
    EXPECT_EQ(core.GetOption(nullptr, 0, "%PagePerSheet", nullptr), E_INVALIDARG);

    // A DEVMODE given is read, not the current one.
    std::vector<std::uint8_t> copy = core.Devmode().NewDevmode(u"Copy");
    DevmodeImage given(std::move(copy));
    given.SetPrivate(136, 2);
    ASSERT_EQ(core.GetOption(given.Get(), static_cast<DWORD>(given.Size()), "%PagePerSheet", &option), S_OK);
    EXPECT_STREQ(option, "4");
    EXPECT_EQ(Option(core, "%PagePerSheet"), "1");
    // Stored values the printer does not offer read as the default option.
    given.SetPrivate(136, 5);
    given.SetU16(DevModeOffset::PrintQuality, 300);
    ASSERT_EQ(core.GetOption(given.Get(), static_cast<DWORD>(given.Size()), "%PagePerSheet", &option), S_OK);
    EXPECT_STREQ(option, "1");
    ASSERT_EQ(core.GetOption(given.Get(), static_cast<DWORD>(given.Size()), "Resolution", &option), S_OK);
    EXPECT_STREQ(option, "600dpi");
    // The orientation lives in dmOrientation and the rotation bit, whatever it is asked as.
    given.SetU16(DevModeOffset::Orientation, 2);
    given.SetPrivate(5, 0x2);
    ASSERT_EQ(core.GetOption(given.Get(), static_cast<DWORD>(given.Size()), "PageOrientation", &option), S_OK);
    EXPECT_STREQ(option, "RotatedLandscape");
    // Another core's part (another size) is not this core's.
    given.SetPrivate(114, 150);
    EXPECT_EQ(core.GetOption(given.Get(), static_cast<DWORD>(given.Size()), "%PagePerSheet", &option), E_INVALIDARG);
    // Plug-in parts behind the core's part are the plug-in's business.
    std::vector<std::uint8_t> longer = core.Devmode().NewDevmode(u"Longer");
    longer.resize(longer.size() + 100, 0xEE);
    DevmodeImage withPlugin(std::move(longer));
    withPlugin.SetU16(DevModeOffset::DriverExtra, static_cast<std::uint16_t>(core.Devmode().PrivateSize() + 100));
    EXPECT_EQ(core.GetOption(withPlugin.Get(), static_cast<DWORD>(withPlugin.Size()), "%PagePerSheet", &option), S_OK);
}

TEST(CoreHelper, SetOptionsWritesPairsInOrderUpToTheFirstItCannot)
{
    struct Case {
        const char* name;
        std::vector<PRINT_FEATURE_OPTION> pairs;
        HRESULT result;
        DWORD written;
        const char* nup;
        const char* order;
    };
    const Case cases[] = {
        {"both written", {{"%PagePerSheet", "4"}, {"%PageOrder", "BackToFront"}}, S_OK, 2, "4", "BackToFront"},
        {"a later pair wins", {{"%PagePerSheet", "4"}, {"%PagePerSheet", "2"}}, S_OK, 2, "2", "FrontToBack"},
        {"an unknown feature stops the rest",
         {{"%PagePerSheet", "4"}, {"Stapling", "On"}, {"%PageOrder", "BackToFront"}},
         E_INVALIDARG,
         1,
         "4",
         "FrontToBack"},
        {"an option the printer lacks", {{"%PagePerSheet", "16"}}, E_INVALIDARG, 0, "1", "FrontToBack"},
        {"options are exact", {{"%PageOrder", "backtofront"}}, E_INVALIDARG, 0, "1", "FrontToBack"},
        {"a null option", {{"%PageOrder", nullptr}}, E_INVALIDARG, 0, "1", "FrontToBack"},
        {"no pairs", {}, S_OK, 0, "1", "FrontToBack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHelper core(
            With({{"%PagePerSheet", {"1", "2", "4"}, ""}, {"%PageOrder", {"FrontToBack", "BackToFront"}, ""}}));
        DWORD written = 99;
        DWORD conflict = 99;
        EXPECT_EQ(
            core.SetOptions(nullptr, 0, TRUE, c.pairs.data(), static_cast<DWORD>(c.pairs.size()), &written, &conflict),
            c.result);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(conflict, host::kSetOptionsResultNoConflict);
        EXPECT_EQ(Option(core, "%PagePerSheet"), c.nup);
        EXPECT_EQ(Option(core, "%PageOrder"), c.order);
    }
    CoreHelper core;
    EXPECT_EQ(core.SetOptions(nullptr, 0, FALSE, nullptr, 1, nullptr, nullptr), E_INVALIDARG);
    const PRINT_FEATURE_OPTION pair = {"%PageOrder", "BackToFront"};
    EXPECT_EQ(core.SetOptions(nullptr, 4, FALSE, &pair, 1, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(core.SetOptions(nullptr, 0, FALSE, &pair, 1, nullptr, nullptr), S_OK);
    EXPECT_EQ(Option(core, "%PageOrder"), "BackToFront");
}

TEST(CoreHelper, TheDefaultPrinterHasOnlyTheCoresOwnFeatures)
{
    CoreHelper core;
    EXPECT_EQ(Option(core, "%PagePerSheet"), "1");
    EXPECT_EQ(Option(core, "%Orientation"), "Portrait");
    EXPECT_EQ(Option(core, "%PSErrorHandler"), "True");
    EXPECT_EQ(Option(core, "%OutputPSLevel"), "3");
    EXPECT_EQ(Option(core, "Duplex").rfind("failed", 0), 0u);
    EXPECT_EQ(Option(core, "PageOrientation").rfind("failed", 0), 0u);
    EXPECT_EQ(core.Devmode().PrivateSize(), CoreDevmode::kFixedPrivateSize);
}

}  // namespace
