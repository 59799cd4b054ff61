// The finishing feature over the example printers: each installed as a user installs it, its data
// model populated with the feature as a data source, then the installed finisher changed as the
// printer's configuration page changes it.
#include "TestFiles.h"

#include "features/FinishingVerticalFeature.h"

#include "host/PrinterInstaller.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2core/NotificationBundle.h"
#include "t2util/DataModelIds.h"
#include "t2util/PrintDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace DataModelIds;
namespace fs = std::filesystem;

namespace {

const FeatureIdWithContext kFinisher{FeatureId(FEAT_DEVICE_SETTINGS), FeatureId(FEAT_INSTALLED_FINISHER)};
const FeatureIdWithContext kConfiguration{FeatureId(FEAT_DEVICE_SETTINGS), FeatureId(FEAT_FINISHER_CONFIGURATION)};

fs::path Examples()
{
    return fs::path(RENPS_SOURCE_DIR) / "examples";
}

// An example printer installed into a fresh state folder, with its data model populated with the
// finishing feature.
class InstalledPrinter {
public:
    explicit InstalledPrinter(const fs::path& definition)
    {
        platform::SetStateDirectory(state_.String());
        const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(definition.string());
        std::u16string name = installed.printerName;
        if (!OpenPrinterW(name.data(), &printer_, nullptr))
            throw std::runtime_error("the installed printer does not open");
        finishing_.SetPrinterHandle(printer_);
        model_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer_),
            nullptr, nullptr, false, true);
        model_->PopulateFromSourceData({&finishing_});
    }
    ~InstalledPrinter()
    {
        model_.reset();
        ClosePrinter(printer_);
        platform::SetStateDirectory("");
    }

    DataModelFeatureServices& Services() { return model_->GetFeatureServices(); }
    ListOfFeaturesRef Current() { return Services().GetSettings(DataModelCodes::SETTINGS_INSTANCE_CURRENT); }
    bool HasFinishing() { return Services().IsFeatureSupported(FeatureIdWithContext(FeatureId(FEAT_FINISHING)), false); }
    std::vector<int> Choices()
    {
        std::vector<int> values;
        const ListOfValuesRef list = Current().GetListOfValues(FeatureId(FEAT_FINISHING));
        for (std::size_t i = 0; i < list.GetNumItems(); ++i)
            values.push_back(list.GetOptionItem(i).GetValue().GetNumber());
        return values;
    }
    int Stapler() { return Current().GetOptionFeature(FeatureId(FEAT_STAPLER)).GetValue().GetNumber(); }

    FinishingVerticalFeature& Feature() { return finishing_; }

private:
    testfiles::TempFolder state_;
    HANDLE printer_ = nullptr;
    FinishingVerticalFeature finishing_;
    std::unique_ptr<DataModelManager> model_;
};

// A copy of an example definition whose product id is replaced, beside a copy of the shared base.
fs::path WithProductId(const testfiles::TempFolder& folder, const std::string& example, const std::string& id)
{
    const fs::path copy = folder.Path() / "printers" / example;
    fs::create_directories(copy);
    fs::create_directories(folder.Path() / "datamodels");
    fs::copy_file(Examples() / "datamodels" / "base.json", folder.Path() / "datamodels" / "base.json");
    for (const auto& entry : fs::directory_iterator(Examples() / "printers" / example))
        fs::copy_file(entry.path(), copy / entry.path().filename());
    std::ifstream in(copy / "productdata.json");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::ofstream(copy / "productdata.json", std::ios::trunc)
        << std::regex_replace(text.str(), std::regex("\"productId\": \"[A-Z0-9]+\""), "\"productId\": \"" + id + "\"");
    return copy;
}

TEST(Finishing, TheBookletFoldAndStapleChoiceGoesWhereTheInstalledFinisherCannotDoIt)
{
    struct Case {
        const char* name;
        std::string example;
        std::optional<std::string> productId;  // replaces the example's
        int finisher;
        std::optional<int> configuration;  // specified in the settings
        bool kept;
    };
    const Case cases[] = {
        {"8432: the finisher folds and staples", "family-8432-basic", {}, 7793, {}, true},
        {"8432: the finisher staples only", "family-8432-basic", {}, 7794, {}, false},
        {"8432: the finisher folds only", "family-8432-basic", {}, 7787, {}, false},
        {"8432: a finisher the product does not list", "family-8432-basic", {}, 7795, {}, true},
        {"8432: configured, basic", "family-8432-basic", {}, 7794, VAL_FINISHER_CONFIGURATION_BASIC, false},
        {"8432: configured otherwise", "family-8432-basic", {}, 7794, 7837, true},
        {"8430: the finisher folds and staples", "family-8430-page-device", {}, 7793, {}, true},
        {"8430: the punch finisher", "family-8430-page-device", {}, 7795, {}, false},
        {"8431: no finisher database", "family-8431-oid-pjl-comment", {}, 7794, {}, true},
        {"8433: no finisher database", "family-8433-custom-procset", {}, 7794, {}, true},
        {"8434: no finisher database", "family-8434-virtual-colour", {}, 7794, {}, true},
        {"11159: no finisher database", "family-11159-virtual-colour", {}, 7794, {}, true},
        {"print ticket: no finisher database", "print-ticket", {}, 7794, {}, true},
        {"a PM11 product never prunes", "family-8432-basic", "PM11", 7794, {}, true},
        {"a PM12 product whose model is not the destination", "family-8432-basic", "PM12", 7794, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder copies;
        const fs::path definition =
            c.productId ? WithProductId(copies, c.example, *c.productId) : Examples() / "printers" / c.example;
        InstalledPrinter printer(definition);
        ASSERT_TRUE(printer.HasFinishing());
        ListOfFeaturesRef current = printer.Current();
        const ListOfValuesRef choices = current.GetListOfValues(FeatureId(FEAT_FINISHING));
        choices.AppendOptionItem(ValueId(VAL_STAPLE_SINGLE_PORTRAIT));
        choices.AppendOptionItem(ValueId(VAL_BOOKLET_FOLD_STAPLE));
        if (c.configuration)
            current.GetOptionFeature(kConfiguration).SetValue(ValueId(*c.configuration));
        current.GetOptionFeature(kFinisher).SetValue(ValueId(c.finisher));
        const std::vector<int> kept = {VAL_STAPLE_SINGLE_PORTRAIT, VAL_BOOKLET_FOLD_STAPLE};
        const std::vector<int> pruned = {VAL_STAPLE_SINGLE_PORTRAIT};
        EXPECT_EQ(printer.Choices(), c.kept ? kept : pruned);
    }
    // The generic driver has no finishing choices to prune.
    InstalledPrinter generic(Examples() / "printers" / "generic-driver-pm12");
    EXPECT_FALSE(generic.HasFinishing());
    ListOfFeaturesRef current = generic.Current();
    current.GetOptionFeature(kFinisher).SetValue(ValueId(7794));
    EXPECT_EQ(generic.Stapler(), VAL_STAPLER_INSTALLED);
}

TEST(Finishing, TheStaplerFollowsTheFinisher)
{
    struct Case {
        int finisher;
        int stapler;
    };
    // 7787 staples when the choices offer a staple value, as the examples' do.
    const Case cases[] = {{7793, VAL_STAPLER_INSTALLED},
                          {7795, VAL_STAPLER_INSTALLED},
                          {7787, VAL_STAPLER_INSTALLED},
                          {7836, VAL_STAPLER_NOT_INSTALLED}};
    InstalledPrinter printer(Examples() / "printers" / "family-8432-basic");
    EXPECT_EQ(printer.Stapler(), VAL_STAPLER_NOT_INSTALLED) << "the integrated default";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finisher);
        printer.Current().GetOptionFeature(kFinisher).SetValue(ValueId(c.finisher));
        EXPECT_EQ(printer.Stapler(), c.stapler);
    }
}

TEST(Finishing, TheStapleTableAndAFeatureNoDataModelHoldsYet)
{
    FinishingVerticalFeature alone;
    struct Case {
        int finisher;
        bool staples;
    };
    const Case cases[] = {{7793, true},  {7799, true},  {7800, false}, {7815, true},  {7816, false},
                          {9890, true},  {10609, true}, {11192, true}, {11193, false}, {5001, false},
                          {7787, false}};  // no data model: no staple choices to offer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finisher);
        EXPECT_EQ(alone.DestinationAllowsStapling(ValueId(c.finisher)), c.staples);
    }
    // Before a data model hands over its interfaces, every step is skipped.
    alone.PruneFinisherOptions();
    NotificationBundle bundle;
    bundle.Add(std::make_shared<FeatureChangeNotification>(
        DataModelCodes::SETTINGS_INSTANCE_CURRENT, DataModelCodes::CHANGE_FEATURE_VALUE, kFinisher, kFinisher, 26007));
    alone.HandleNotificationBundle(bundle);
}

}  // namespace

namespace {

// A data model of the finishing choices, the output destination and the installed finisher, with
// the feature as its source and no printer (nothing to prune).
class DestinationModel {
public:
    explicit DestinationModel(const std::string& choices)
    {
        const std::string json = R"({"dataModel": 1, "features": [
          {"feature": "FEAT_FINISHING", "type": "list", "items": "option", "values": )" +
                                 choices + R"(, "default": []},
          {"feature": 574, "type": "option", "values": [8840, 8841, 8843], "default": 8841},
          {"feature": "FEAT_DEVICE_SETTINGS", "type": "collection", "features": [
            {"feature": 263, "type": "option", "values": [7787, 7793, 7836], "default": 7836}]}]})";
        const fs::path file = folder_.Path() / "datamodel.json";
        std::ofstream(file) << json;
        model_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001),
            nullptr, nullptr, false, true);
        model_->PopulateFromSourceData({&finishing_});
    }
    ListOfFeaturesRef Current()
    {
        return model_->GetFeatureServices().GetSettings(DataModelCodes::SETTINGS_INSTANCE_CURRENT);
    }
    int Stapler() { return Current().GetOptionFeature(FeatureId(FEAT_STAPLER)).GetValue().GetNumber(); }

private:
    testfiles::TempFolder folder_;
    FinishingVerticalFeature finishing_;
    std::unique_ptr<DataModelManager> model_;
};

TEST(Finishing, TheTopTrayAndFaceUpNeverStapleAndTheSharedFinisherStaplesWhatTheChoicesOffer)
{
    struct Case {
        const char* name;
        std::string choices;
        int finisher;
        int destination;
        int stapler;
    };
    const Case cases[] = {
        {"a stapling finisher", "[6254, 6278]", 7793, 8841, VAL_STAPLER_INSTALLED},
        {"the top tray", "[6254, 6278]", 7793, VAL_OUTPUT_DESTINATION_TOP_TRAY, VAL_STAPLER_NOT_INSTALLED},
        {"face up", "[6254, 6278]", 7793, VAL_OUTPUT_DESTINATION_FACE_UP, VAL_STAPLER_NOT_INSTALLED},
        {"the shared finisher with a staple choice", "[6254, 6278]", 7787, 8841, VAL_STAPLER_INSTALLED},
        {"the shared finisher with folds only", "[6278, 6279]", 7787, 8841, VAL_STAPLER_NOT_INSTALLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestinationModel model(c.choices);
        ListOfFeaturesRef current = model.Current();
        current.GetOptionFeature(kFinisher).SetValue(ValueId(c.finisher));
        current.GetOptionFeature(FeatureId(FEAT_OUTPUT_DESTINATION)).SetValue(ValueId(c.destination));
        EXPECT_EQ(model.Stapler(), c.stapler);
    }
}

}  // namespace
