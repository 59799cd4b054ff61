// The N-up layout: the booklet properties of each page and the N-up patches of the job set-up.
#include "FeatureTestSupport.h"
#include "TestPrinter.h"

#include "features/LayoutFeatureManager.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/NotificationBundle.h"
#include "platform/Spooler.h"
#include "t2util/DataModelIds.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/ProductDataFile.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace DataModelIds;
using featuretest::RecordingDriver;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kExampleCapability = 0x807C0;  // plug-in booklet bit 0x200 and 0x400 set

void SetCapability(HANDLE printer, std::uint64_t word)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    std::u16string name = u"XDriverCapability";
    ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_QWORD, bytes, sizeof bytes), 0u);
}

// A PDEV whose queue can be watched, for a printer with a capability word.
struct QueuedPdev : XOemPdev {
    QueuedPdev() { SetInsertionQueue(&queue); }
    InsertionQueue queue;
};

// The layout settings of a job, each set by name: Settings().Nup(VAL_NUP_4).Booklet().
struct Settings {
    std::optional<tagValueEnum> nup;
    bool booklet = false;
    std::optional<tagValueEnum> borders;
    std::optional<tagValueEnum> edge;
    std::optional<tagValueEnum> scaling;
    std::optional<tagValueEnum> jobType;
    std::optional<tagValueEnum> twoUpMode;

    Settings& Nup(tagValueEnum v) { nup = v; return *this; }
    Settings& Booklet() { booklet = true; return *this; }
    Settings& Borders(tagValueEnum v) { borders = v; return *this; }
    Settings& Edge(tagValueEnum v) { edge = v; return *this; }
    Settings& Scaling(tagValueEnum v) { scaling = v; return *this; }
    Settings& JobType(tagValueEnum v) { jobType = v; return *this; }
    Settings& TwoUpMode(tagValueEnum v) { twoUpMode = v; return *this; }
};

DevmodeImage Job(const Settings& s)
{
    AttributeBytesIndexedList list;
    list.SetIntegerValue(FEAT_COPY_COUNT, 1);
    const auto option = [&](tagFeatureEnum feature, const std::optional<tagValueEnum>& value) {
        if (value)
            list.SetOptionValue(AttributeBytesFeatureId(FeatureId(feature)), *value);
    };
    option(FEAT_PAGES_PER_SHEET, s.nup);
    option(FEAT_PAGE_BORDERS, s.borders);
    option(FEAT_EDGE_TO_EDGE, s.edge);
    option(FEAT_SCALING, s.scaling);
    option(FEAT_JOB_TYPE, s.jobType);
    option(FEAT_NUP_BOOKLET_MODE, s.twoUpMode);
    if (s.booklet)
        list.SetBooleanValue(AttributeBytesFeatureId(FeatureId(FEAT_BOOKLET)), true);
    return featuretest::JobDevmode(list);
}

TEST(LayoutFeatureManager, TheJobSetUpGetsTheNupPatchOfItsBorders)
{
    const std::string disable = "\r\n%TLV Disable Nup Borders\r\n/framenup false def\r\n";
    const std::string margin = "\r\n%TLV Nup Margin Patch\r\n/papermarg_nup 0 def\r\n";
    struct Case {
        const char* name;
        std::uint64_t capability;
        Settings settings;
        std::string written;
    };
    const Case cases[] = {
        {"1-up writes nothing", kExampleCapability, Settings().Nup(VAL_NUP_1).Borders(VAL_NUP_BORDER_OFF), ""},
        {"unset pages per sheet writes nothing", kExampleCapability, Settings().Borders(VAL_NUP_BORDER_OFF), ""},
        {"a booklet is 1-up", kExampleCapability, Settings().Nup(VAL_NUP_4).Booklet().Borders(VAL_NUP_BORDER_OFF), ""},
        {"4-up, borders off", kExampleCapability, Settings().Nup(VAL_NUP_4).Borders(VAL_NUP_BORDER_OFF), disable},
        {"4-up, borders unset", kExampleCapability, Settings().Nup(VAL_NUP_4), disable},
        {"4-up, borders on, no margins", kExampleCapability, Settings().Nup(VAL_NUP_4).Borders(VAL_NUP_BORDER_ON).Edge(VAL_MARGINS_NONE),
         ""},
        {"4-up, borders on, standard margins", kExampleCapability,
         Settings().Nup(VAL_NUP_4).Borders(VAL_NUP_BORDER_ON).Edge(VAL_MARGINS_STANDARD), margin},
        {"2-up, borders on, margins unset", kExampleCapability, Settings().Nup(VAL_NUP_2).Borders(VAL_NUP_BORDER_ON), margin},
        {"a printer without the plug-in's layout", 0x80000, Settings().Nup(VAL_NUP_4).Borders(VAL_NUP_BORDER_OFF), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TestPrinter printer;
        SetCapability(printer.Handle(), c.capability);
        DevmodeImage image = Job(c.settings);
        XDevmode settings(image.Get(), image.Size(), false);
        QueuedPdev pdev;
        DEVOBJ devobj{};
        devobj.hPrinter = printer.Handle();
        devobj.pdevOEM = &pdev;
        devobj.pPublicDM = image.Get();
        RecordingDriver driver;
        EXPECT_EQ(LayoutFeatureManager().Handle_PSINJECT_ENDSETUP(settings, &devobj, &driver, nullptr), S_OK);
        EXPECT_EQ(driver.All(), c.written);
        EXPECT_LE(driver.writes.size(), 1u) << "one write";
    }
    XDevmode empty;
    RecordingDriver driver;
    DEVOBJ devobj{};
    EXPECT_THROW(LayoutFeatureManager().Handle_PSINJECT_ENDSETUP(empty, nullptr, &driver, nullptr),
                 ExceptionInvalidArgumentNullPointer);
    EXPECT_THROW(LayoutFeatureManager().Handle_PSINJECT_ENDSETUP(empty, &devobj, nullptr, nullptr),
                 ExceptionInvalidArgumentNullPointer);
}

TEST(LayoutFeatureManager, EachPageStoresTheBookletModeAndTheTwoUpFlag)
{
    struct Case {
        const char* name;
        std::uint64_t capability;
        Settings settings;
        std::optional<bool> spooler;
        std::int32_t mode;
        std::int32_t twoUp;
    };
    const Case cases[] = {
        {"no booklet", kExampleCapability, Settings().Nup(VAL_NUP_4), std::nullopt, 0, 0},
        {"booklet by the plug-in", kExampleCapability, Settings().Booklet(), std::nullopt, 1, 0},
        {"booklet fitted to the page", kExampleCapability,
         Settings().Booklet().Scaling(VAL_SCALING_FIT_TO_PAGE), std::nullopt, 2, 0},
        {"a fax job is never fitted", kExampleCapability,
         Settings().Booklet().Scaling(VAL_SCALING_FIT_TO_PAGE).JobType(VAL_JOB_TYPE_FAX), std::nullopt, 1,
         0},
        {"the core's booklet, in the application", 0x4200, Settings().Booklet(), false, 1, 0},
        {"the core's booklet, in the spooler", 0x4200, Settings().Booklet(), true, 0, 0},
        {"the core's booklet, bit 0x400 set", 0x4600, Settings().Booklet(), false, 0, 0},
        {"2-up in the 2-up booklet mode", kExampleCapability,
         Settings().Nup(VAL_NUP_2).TwoUpMode(VAL_NUP_BOOKLET_TWO_UP),
         std::nullopt, 0, 1},
        {"4-up in the 2-up booklet mode", kExampleCapability,
         Settings().Nup(VAL_NUP_4).TwoUpMode(VAL_NUP_BOOKLET_TWO_UP),
         std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TestPrinter printer;
        SetCapability(printer.Handle(), c.capability);
        DriverLoadedContext::SetSpoolerContextOverride(c.spooler);
        DevmodeImage image = Job(c.settings);
        XDevmode settings(image.Get(), image.Size(), false);
        QueuedPdev pdev;
        DEVOBJ devobj{};
        devobj.hPrinter = printer.Handle();
        devobj.pdevOEM = &pdev;
        LayoutFeatureManager().UpdatePageLayoutProperties(&devobj, settings);
        std::int32_t value = -1;
        EXPECT_TRUE(pdev.GetDwordProperty(PDEVPROP_BOOKLET_MODE, value));
        EXPECT_EQ(value, c.mode);
        EXPECT_TRUE(pdev.GetDwordProperty(PDEVPROP_BOOKLET_TWO_UP, value));
        EXPECT_EQ(value, c.twoUp);
        DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
    }
}

TEST(LayoutFeatureManager, AClientsRegenerationRequestInvalidatesTheQueue)
{
    for (const PdevPropertyKey key : {PDEVPROP_FORCE_REGENERATION, PDEVPROP_ROTATION_CHANGED}) {
        for (const std::int32_t value : {0, 1}) {
            SCOPED_TRACE(std::to_string(key) + " = " + std::to_string(value));
            testfiles::TestPrinter printer;
            DevmodeImage image = Job(Settings().Nup(VAL_NUP_1));
            XDevmode settings(image.Get(), image.Size(), false);
            QueuedPdev pdev;
            pdev.queue.BeginGeneration();
            pdev.queue.EndGeneration();
            ASSERT_TRUE(pdev.queue.IsUpToDate(1));
            pdev.SetDwordProperty(key, value);
            DEVOBJ devobj{};
            devobj.hPrinter = printer.Handle();
            devobj.pdevOEM = &pdev;
            LayoutFeatureManager().UpdatePageLayoutProperties(&devobj, settings);
            EXPECT_EQ(pdev.queue.IsUpToDate(1), value == 0);
        }
    }
}

}  // namespace

namespace {

// A data model of the copy mode and the family with their defaults, populated with the manager.
class LayoutModel {
public:
    LayoutModel(int copyMode, int family, const ProductData* product = nullptr)
    {
        const std::string json = R"({"dataModel": 1, "features": [
          {"feature": 231, "type": "option", "values": [7360, 7363, 7364, 7365], "default": )" +
                                 std::to_string(copyMode) + R"(},
          {"feature": 285, "type": "option", "values": [8430, 8432], "default": )" +
                                 std::to_string(family) + R"(}]})";
        const fs::path file = folder_.Path() / "datamodel.json";
        std::ofstream(file) << json;
        manager.SetProductData(product);
        model_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001),
            nullptr, nullptr, false, true);
        model_->PopulateFromSourceData({&manager});
    }
    ListOfFeaturesRef Settings(int instance) { return model_->GetFeatureServices().GetSettings(instance); }

    LayoutFeatureManager manager;

private:
    testfiles::TempFolder folder_;
    std::unique_ptr<DataModelManager> model_;
};

TEST(LayoutFeatureManager, AsADataSourceItDeclaresTheDefaultMarginsOfTheCopyMode)
{
    struct Case {
        int copyMode;
        int family;
        std::int32_t margin;
    };
    const Case cases[] = {{7363, VAL_CONTROLLER_FAMILY_QUARNO, 1500},
                          {7365, VAL_CONTROLLER_FAMILY_LOX, 1152},
                          {7360, VAL_CONTROLLER_FAMILY_QUARNO, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copyMode) + " " + std::to_string(c.family));
        LayoutModel model(c.copyMode, c.family);
        ListOfFeaturesRef defaults = model.Settings(DataModelCodes::SETTINGS_INSTANCE_DEFAULTS);
        EXPECT_EQ(defaults.GetIntegerFeature(FeatureId(FEAT_GUTTER_WIDTH)).GetValue(), 8467);
        EXPECT_EQ(defaults.GetIntegerFeature(FeatureId(FEAT_SCALE_PERCENTAGE)).GetValue(), 100);
        EXPECT_EQ(defaults.GetOptionFeature(FeatureId(FEAT_EDGE_TO_EDGE)).GetValue(), ValueId(VAL_MARGINS_STANDARD));
        EXPECT_EQ(model.manager.DefaultMargin(), c.margin);
        // An event sets the integrated margins; a change of the first margin sets all four.
        model.manager.HandleNotificationBundle(Notification());
        EXPECT_EQ(defaults.GetIntegerFeature(FeatureId(FEAT_DEVICE_MARGIN_BOTTOM)).GetValue(), c.margin);
        ListOfFeaturesRef current = model.Settings(DataModelCodes::SETTINGS_INSTANCE_CURRENT);
        current.GetIntegerFeature(FeatureId(FEAT_DEVICE_MARGIN_LEFT)).SetValue(7);
        EXPECT_EQ(current.GetIntegerFeature(FeatureId(FEAT_DEVICE_MARGIN_TOP)).GetValue(), c.margin);
        EXPECT_EQ(current.GetIntegerFeature(FeatureId(FEAT_DEVICE_MARGIN_LEFT)).GetValue(), c.margin);
    }
    // The Lox family, when the data model supplies the product, prints edge to edge by default.
    const auto lox = ProductDataFile::Parse(
        R"({"formatVersion": 1, "productId": "PM82", "controllerFamily": 8432, "modelName": "M"})", "lox.json", "/");
    LayoutModel model(7360, VAL_CONTROLLER_FAMILY_LOX, lox.get());
    EXPECT_EQ(model.Settings(DataModelCodes::SETTINGS_INSTANCE_DEFAULTS).GetOptionFeature(FeatureId(FEAT_EDGE_TO_EDGE)).GetValue(),
              ValueId(VAL_MARGINS_NONE));
    // Without settings services, no margin; a manager no data model populated skips every step.
    LayoutFeatureManager alone;
    EXPECT_EQ(alone.DefaultMargin(), 0);
    alone.HandleNotificationBundle(NotificationBundle());
    alone.HandleNotificationBundle(Notification());
}

}  // namespace
