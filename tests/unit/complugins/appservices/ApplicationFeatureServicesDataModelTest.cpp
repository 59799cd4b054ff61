// The services answer the data model's page-size, form, margin, resolution and unit questions for
// the example printers: each printer is installed, its data-model file is made into a model with
// the services as its call-back object, and the questions go through the model's media handler.
#include "appservices/ApplicationFeatureServices.h"

#include "t2core/DataModelLibraryImport.h"

#include "DevmodeImage.h"
#include "TestFiles.h"
#include "host/PrinterInstaller.h"
#include "platform/Locale.h"
#include "platform/State.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2core/MediaHandler.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductStringLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLetter = DataModelIds::VAL_PAGE_SIZE_LETTER;
constexpr int kA4 = DataModelIds::VAL_PAGE_SIZE_A4;
constexpr int kCustomKind = DataModelIds::PAGE_SIZE_TYPE_CUSTOM;

Dimension Mm(double value)
{
    return Dimension(value, Dimension::Millimeter);
}

// The example printers that have a data-model file, found next to this source.
std::vector<fs::path> ExamplePrinters()
{
    const fs::path examples = fs::path(RENPS_SOURCE_DIR) / "examples" / "printers";
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples)) {
        if (entry.is_directory() && fs::exists(entry.path() / "datamodel.json")) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<int> Values(const std::vector<PageSize>& sizes)
{
    std::vector<int> values;
    for (const PageSize& size : sizes) {
        values.push_back(size.GetValueId().GetNumber());
    }
    return values;
}

bool Holds(const std::vector<PageSize>& sizes, int value)
{
    const std::vector<int> values = Values(sizes);
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The services, counting the loads of the spooler's paper records.
class ExampleServices final : public ApplicationFeatureServices {
public:
    using ApplicationFeatureServices::ApplicationFeatureServices;

    int paperRecordLoads = 0;

protected:
    void LoadPaperRecords(XDevmode& settings, std::vector<PaperDatabaseRecord>& records) override
    {
        ++paperRecordLoads;
        ApplicationFeatureServices::LoadPaperRecords(settings, records);
    }
};

// One installed example printer with the services and a model that calls back into them.
class ExampleModel {
public:
    explicit ExampleModel(const fs::path& folder)
    {
        const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(folder.string());
        printer_ = std::make_unique<Printer>(CXString(installed.printerName));
        services_ = std::make_unique<ExampleServices>(nullptr, &strings_, devmode_.Get(), printer_->GetHandle(),
                                                      nullptr);
        const CXString dataFile = PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer_->GetHandle());
        model_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, dataFile, &strings_, services_.get(), false, true);
        model_->PopulateFromSourceData({});
    }
    ~ExampleModel()
    {
        // The model hands its interfaces back to the services when it goes.
        model_.reset();
        services_.reset();
    }

    // The model goes; the services stay.
    void DropModel() { model_.reset(); }

    ExampleServices& Services() { return *services_; }
    MediaHandler& Media() { return model_->GetFeatureServices().GetMediaHandler(); }
    DataModelManager& Model() { return *model_; }

private:
    ProductStringLoader strings_;
    DevmodeImage devmode_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<ExampleServices> services_;
    std::unique_ptr<DataModelManager> model_;
};

class ApplicationFeatureServicesDataModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        platform::SetUserCountry("DE");
    }
    void TearDown() override
    {
        platform::SetUserCountry("");
        platform::SetStateDirectory("");
    }

    testfiles::TempFolder state_;
};

TEST_F(ApplicationFeatureServicesDataModelTest, PageSizesAndFormsAreTheServicesAnswers)
{
    ASSERT_FALSE(ExamplePrinters().empty());
    for (const fs::path& folder : ExamplePrinters()) {
        SCOPED_TRACE(folder.filename().string());
        ExampleModel example(folder);
        ApplicationFeatureServices& services = example.Services();
        MediaHandler& media = example.Media();
        ASSERT_EQ(media.GetApplicationFeatureServicesBase(), &services);
        EXPECT_NE(services.GetSettingsInterface(), nullptr) << "the model attached itself";

        const PageSize letter = media.GetPageSize(ValueId(kLetter));
        EXPECT_EQ(letter.GetValueId(), ValueId(kLetter));
        EXPECT_NEAR(letter.GetWidth().GetValue(Dimension::Inch), 8.5, 1e-6);
        EXPECT_NEAR(letter.GetLength().GetValue(Dimension::Inch), 11, 1e-6);
        EXPECT_NE(services.GetPrimaryDictionary(), nullptr) << "the services' own dictionary answered";

        EXPECT_EQ(Values(media.GetPageSizes(CXString(u"A4"))), std::vector<int>{kA4});
        EXPECT_EQ(Values(media.GetPageSizes(1, false)), std::vector<int>{kLetter});
        EXPECT_EQ(Values(media.GetPageSizes(9, false)), std::vector<int>{kA4});
        EXPECT_TRUE(Holds(media.GetPageSizes(Mm(210), Mm(297), false, false), kA4));
        EXPECT_TRUE(media.Exists(ValueId(kA4)));
        EXPECT_TRUE(media.AnyExist(Mm(210), Mm(297)));

        // A size no dictionary has becomes a custom size named with the product string, which the
        // handler's own fallback would not use.
        const std::vector<PageSize> custom = media.GetPageSizes(Mm(123), Mm(234), false, true);
        ASSERT_EQ(custom.size(), 1u);
        EXPECT_EQ(custom[0].GetPageSizeType(), kCustomKind);
        EXPECT_EQ(custom[0].GetDisplayString(), CXString(u"Custom (123 x 234 mm)"));
        EXPECT_NE(services.GetFormsDictionary(), nullptr);
        EXPECT_EQ(Values(media.GetPageSizes(Mm(123), Mm(234), false, true)), Values(custom))
            << "the same custom size the next time";

        const PageSize best = media.GetBestMatchPageSize(Mm(210), Mm(297), ValueId(), false, nullptr);
        EXPECT_EQ(best.GetValueId(), ValueId(kA4));
    }
}

TEST_F(ApplicationFeatureServicesDataModelTest, MarginsResolutionsAndUnitsAreTheServicesAnswers)
{
    ASSERT_FALSE(ExamplePrinters().empty());
    for (const fs::path& folder : ExamplePrinters()) {
        SCOPED_TRACE(folder.filename().string());
        ExampleModel example(folder);
        ApplicationFeatureServices& services = example.Services();

        example.Media().SetDefaultMargins(Mm(3), Mm(4), Mm(5), Mm(6));
        Dimension left = Mm(0), top = Mm(0), right = Mm(0), bottom = Mm(0);
        services.GetDefaultMargins(left, top, right, bottom);
        EXPECT_NEAR(left.GetValue(Dimension::Millimeter), 3, 1e-6);
        EXPECT_NEAR(top.GetValue(Dimension::Millimeter), 4, 1e-6);
        EXPECT_NEAR(right.GetValue(Dimension::Millimeter), 5, 1e-6);
        EXPECT_NEAR(bottom.GetValue(Dimension::Millimeter), 6, 1e-6);

        // The resolutions the model lists, as the printer's core offers them: 600 and 1200 dpi,
        // the basic printer 600 dpi only.
        const bool only600 = folder.filename() == "family-8432-basic";
        EXPECT_EQ(services.GetDefaultResolution(), Resolution(600, 600));
        EXPECT_TRUE(services.IsResolutionSupported(Resolution(600, 600)));
        EXPECT_EQ(services.IsResolutionSupported(Resolution(1200, 1200)), !only600);
        EXPECT_FALSE(services.IsResolutionSupported(Resolution(2400, 2400)));
        EXPECT_FALSE(services.IsResolutionSupported(Resolution(1200, 600)));

        EXPECT_EQ(services.GetDefaultMeasurementUnits(), ValueId(DataModelIds::VAL_DISPLAY_UNITS_METRIC));
    }

    const fs::path first = ExamplePrinters().front();
    for (const char* country : {"US", "CA"}) {
        SCOPED_TRACE(country);
        platform::SetUserCountry(country);
        ExampleModel example(first);
        EXPECT_EQ(example.Services().GetDefaultMeasurementUnits(), ValueId(DataModelIds::VAL_DISPLAY_UNITS_INCHES));
        const std::vector<PageSize> custom =
            example.Media().GetPageSizes(Dimension(5, Dimension::Inch), Dimension(7, Dimension::Inch), false, true);
        ASSERT_EQ(custom.size(), 1u);
        EXPECT_EQ(custom[0].GetDisplayString(), CXString(u"Custom (5 x 7 in)"));
    }
}

TEST_F(ApplicationFeatureServicesDataModelTest, AModelThatGoesLeavesTheServicesToLoadTheSpoolersFormsAgain)
{
    ExampleModel example(ExamplePrinters().front());
    ExampleServices& services = example.Services();
    // Attached, the forms are the model's: the sync loads no paper records of the spooler.
    services.SyncFormsDatabase(false, false);
    ASSERT_TRUE(services.IsFormsSynced());
    const int loadsWhileAttached = services.paperRecordLoads;

    example.DropModel();
    EXPECT_EQ(services.GetSettingsInterface(), nullptr);
    EXPECT_EQ(services.GetFeatureServices(), nullptr);
    EXPECT_EQ(services.GetDeviceSettingsInterface(), nullptr);
    EXPECT_EQ(services.GetServicesProvider(), nullptr);
    EXPECT_FALSE(services.IsFormsSynced());
    services.SyncFormsDatabase(false, false);
    EXPECT_EQ(services.paperRecordLoads, loadsWhileAttached + 1) << "the spooler's forms are loaded again";
}

}  // namespace
