// The device's capabilities as renps.dll answers the core driver, for every example printer: the
// papers, resolutions and bins of the job's DEVMODE match what the printer's definition offers, and
// the maker's private indices hand out the same records.
#include "TestFiles.h"

#include "host/CoreFeatures.h"
#include "host/DeviceCapabilitiesTable.h"
#include "host/DriverSession.h"
#include "host/JobDevmode.h"
#include "host/PrinterInstaller.h"

#include "platform/Locale.h"
#include "platform/PrintOemDeviceCapabilities.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/ResolutionFeatureRef.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"
#include "t2util/ProductStringLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

using namespace DataModelIds;
namespace fs = std::filesystem;

std::vector<fs::path> ExamplePrinters()
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(RENPS_SOURCE_DIR) / "examples/printers"))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int f : features)
        path.PushFeature(FeatureId(f));
    return path;
}

// What the printer's definition offers, read by the data-model library from its installed file.
struct Offered {
    std::vector<ValueId> papers;
    std::vector<ValueId> trays;
    std::set<std::pair<int, int>> resolutions;
};

Offered ReadDefinition(HANDLE printer)
{
    std::unique_ptr<DataModelManager> model = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
        DataModelCodes::SETTINGS_SCOPE_DOCUMENT, PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer), nullptr,
        nullptr, false, true);
    model->PopulateFromSourceData({});
    DataModelFeatureServices& services = model->GetFeatureServices();
    Offered offered;
    offered.papers = services.GetFeatureValues(Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE})).GetValues();
    offered.trays = services.GetFeatureValues(Path({FEAT_MEDIA, FEAT_INPUT_TRAY})).GetValues();
    for (const Resolution& r :
         services.GetRootListOfFeatures().GetResolutionFeature(FeatureId(FEAT_RESOLUTION)).GetAllowedValues())
        offered.resolutions.insert({r.GetX(), r.GetY()});
    return offered;
}

class DeviceCapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUserCountry("US"); }
    void TearDown() override
    {
        platform::SetUserCountry("");
        platform::SetStateDirectory("");
    }

    testfiles::TempFolder state_{"renps-capabilities"};
    host::Trace trace_;
};

TEST_F(DeviceCapabilitiesTest, EveryExamplePrintersAnswersAreItsDefinitions)
{
    const auto standard = DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
    ASSERT_FALSE(ExamplePrinters().empty());
    for (const fs::path& folder : ExamplePrinters()) {
        SCOPED_TRACE(folder.filename().string());
        platform::SetStateDirectory((state_.Path() / folder.filename()).string());
        host::DriverSession session(host::PluginModule::DefaultPath(), trace_,
                                    host::CoreFeaturesOfDefinition(folder.string()));
        session.Load();
        session.CreatePlugin();
        session.QueryInfo();
        session.PublishInterfaces();
        session.EnableDriver();
        const auto installed = host::PrinterInstaller::Install(folder.string());
        std::u16string name = installed.printerName;
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        host::JobDevmode job(*session.Plugin(), printer, host::CoreDevmode(host::CoreFeaturesOfDefinition(folder.string())),
                             name);
        host::DeviceCapabilitiesTable::StoreCapabilities(printer, job.Bytes());
        const host::DeviceCapabilitiesTable table =
            host::DeviceCapabilitiesTable::Ask(*session.Plugin(), printer, name, job.Bytes());
        const Offered offered = ReadDefinition(printer);

        // Every page size offered (the custom one apart) with its Windows number, name and size, and
        // the custom placeholder.
        std::set<std::tuple<int, std::string, int, int>> expected;
        for (const ValueId& value : offered.papers) {
            if (value == ValueId(VAL_PAGE_SIZE_CUSTOM))
                continue;
            const PageSizeDictionaryEntry* entry = standard->GetPageSizeEntryRef(value);
            ASSERT_NE(entry, nullptr);
            expected.insert({entry->GetMsId(), entry->GetDisplayString().ToUtf8(),
                             entry->GetWidth().GetIntValue(Dimension::TenthMillimeter),
                             entry->GetLength().GetIntValue(Dimension::TenthMillimeter)});
        }
        expected.insert({256, "Custom Size", 2159, 2794});
        std::set<std::tuple<int, std::string, int, int>> papers;
        for (const auto& paper : table.papers)
            papers.insert({paper.id, paper.name, paper.width, paper.length});
        EXPECT_EQ(papers, expected);
        EXPECT_EQ(table.papers.size(), expected.size());

        std::set<std::pair<int, int>> resolutions;
        for (const auto& resolution : table.resolutions)
            resolutions.insert({resolution.x, resolution.y});
        EXPECT_EQ(resolutions, offered.resolutions);

        // A bin per tray: the automatic one first as DMBIN_FORMSOURCE, the bypass as DMBIN_MANUAL, the
        // others numbered from 257, each named as the product names the tray.
        const std::unique_ptr<ProductDataFile> product = ProductDataFile::LoadForPrinter(printer);
        ASSERT_EQ(table.bins.size(), offered.trays.size());
        EXPECT_EQ(table.bins.front().bin, 15);
        EXPECT_EQ(table.bins.front().tray, VAL_TRAY_AUTO_SELECT);
        std::set<int> trays;
        for (const auto& bin : table.bins) {
            trays.insert(bin.tray);
            const CXString productName = ProductStringLoader().GetStringForValue(bin.tray, product.get());
            EXPECT_EQ(bin.name,
                      (productName.IsEmpty() ? ValueId(bin.tray).GetDisplayString() : productName).ToUtf8());
            if (bin.tray == VAL_TRAY_BYPASS) {
                EXPECT_EQ(bin.bin, 4);
            } else if (bin.tray != VAL_TRAY_AUTO_SELECT) {
                EXPECT_GE(bin.bin, 257);
            }
        }
        std::set<int> offeredTrays;
        for (const ValueId& tray : offered.trays)
            offeredTrays.insert(tray.GetNumber());
        EXPECT_EQ(trays, offeredTrays);

        // The private indices: whole paper and resolution records, the names as texts.
        void* interface = nullptr;
        ASSERT_EQ(session.Plugin()->QueryInterface(IID_IPrintOemDeviceCapabilities, &interface), S_OK);
        auto* capabilities = static_cast<IPrintOemDeviceCapabilities*>(interface);
        const auto ask = [&](int index, std::vector<std::uint8_t>& output, DWORD& value) {
            return capabilities->DeviceCapabilities(printer, name.data(), static_cast<WORD>(index),
                                                    output.empty() ? nullptr : output.data(),
                                                    reinterpret_cast<DEVMODEW*>(job.Bytes().data()), nullptr,
                                                    0xFFFFFFFFu, &value);
        };
        std::vector<std::uint8_t> records(152 * 374);
        DWORD count = 0;
        EXPECT_EQ(ask(-11, records, count), 0x0004DC01);
        ASSERT_EQ(count, table.papers.size());
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(LittleEndian::ReadU16(records.data(), records.size(), 152 * i), table.papers[i].id);
        std::vector<std::uint8_t> resolutionRecords(76 * 16);
        EXPECT_EQ(ask(-9, resolutionRecords, count), S_OK);
        EXPECT_EQ(count, offered.resolutions.size());
        std::vector<std::uint8_t> none;
        EXPECT_EQ(ask(DC_FIELDS, none, count), S_OK);
        EXPECT_EQ(count, 0xFFFFFFFFu | 0x201990Eu);
        // Every example's device has its duplex unit installed.
        EXPECT_EQ(ask(DC_DUPLEX, none, count), S_OK);
        EXPECT_EQ(count, 1u);
        capabilities->Release();

        ClosePrinter(printer);
        session.DisableDriver();
        session.ReleasePlugin();
        session.Unload();
    }
}

TEST_F(DeviceCapabilitiesTest, RenpsPrintShowsTheTable)
{
    platform::SetStateDirectory(state_.String());
    host::DriverSession session(host::PluginModule::DefaultPath(), trace_);
    const fs::path folder = fs::path(RENPS_SOURCE_DIR) / "examples/printers/family-8432-basic";
    const host::DeviceCapabilitiesTable table = host::DeviceCapabilitiesTable::RunSession(session, folder.string());
    std::ostringstream text;
    table.Print(text);
    const std::string printed = text.str();
    EXPECT_NE(printed.find("Papers (7)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  9        210.0 x 297.0      A4\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Resolutions (1)\n  600 x 600 dpi\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  15     VAL_TRAY_AUTO_SELECT  Tray auto select\n"), std::string::npos) << printed;
}

}  // namespace
