// The cached data-model state the workflow library keeps through the plug-in object: the blobs in
// the printer port's cache store, and whether they still fit the printer's installable options.
#include "appservices/DataSourceProvider.h"

#include "TestPrinter.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Crc32.h"
#include "t2util/DataCache.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace DataModelIds;

class Provider final : public DataSourceProvider {
public:
    void OnDataSourceRequest() override {}
};

ByteBuffer Bytes(const char* text)
{
    return ByteBuffer(text, std::char_traits<char>::length(text));
}

class DataSourceProviderTest : public ::testing::Test {
public:
    void SetUp() override { SetOptions(1); }

    // The printer's configuration (device settings) and its installable-options data.
    void SetOptions(int trays)
    {
        Printer printer(handle_);
        DeviceSettingsManager settings(printer);
        AttributeBytesIndexedList list;
        list.SetIntegerValue(FEAT_COPY_COUNT, trays);
        settings.StoreDeviceSettings(list);
        SetAutoConfig(Bytes(trays == 1 ? "one tray" : "two trays"));
    }
    void SetAutoConfig(const ByteBuffer& bytes)
    {
        DataCache(handle_, CXString(u"FILE_"), true, 0, true).SetCachedValue(CXString(u"XAutoConfig"), bytes);
    }
    void ClearDeviceSettings()
    {
        Printer(handle_).DeletePrinterData(CXString(DeviceSettingsManager::kPrinterDataName));
    }

    testfiles::TestPrinter printer_;
    const HANDLE handle_ = printer_.Handle();
};

TEST_F(DataSourceProviderTest, ABlobIsValidWhileTheOptionsItWasBuiltForStay)
{
    struct Case {
        const char* name;
        std::function<void(DataSourceProviderTest&, Provider&)> step;
        int expected;
    };
    const Case cases[] = {
        {"stored for the options there are", [](DataSourceProviderTest&, Provider&) {}, 1},
        {"the options data changed", [](DataSourceProviderTest& t, Provider&) { t.SetAutoConfig(Bytes("other")); }, 0},
        {"the device settings changed", [](DataSourceProviderTest& t, Provider&) { t.SetOptions(2); }, 0},
        {"the device settings cannot be told", [](DataSourceProviderTest& t, Provider&) { t.ClearDeviceSettings(); }, -1},
        {"no blob",
         [](DataSourceProviderTest& t, Provider& p) { p.DeleteDataModelInfoNuggets(t.handle_); }, -1},
        {"an empty blob",
         [](DataSourceProviderTest& t, Provider& p) { p.SetDataModelInfoNuggets(t.handle_, ByteBuffer()); }, -1},
        {"stored while the options could not be told",
         [](DataSourceProviderTest& t, Provider& p) {
             p.DeleteDataModelInfoNuggets(t.handle_);
             t.ClearDeviceSettings();
             p.SetDataModelInfoNuggets(t.handle_, Bytes("model"));
             t.SetOptions(1);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOptions(1);
        Provider provider;
        provider.SetDataModelInfoNuggets(handle_, Bytes("model"));
        c.step(*this, provider);
        EXPECT_EQ(provider.ValidateDataModelInfoNuggets(handle_), c.expected);
        provider.DeleteDataModelInfoNuggets(handle_);
    }
}

TEST_F(DataSourceProviderTest, TheBlobsKeepTheirBytesInThePortsStore)
{
    Provider provider;
    provider.SetDataModelInfoNuggets(handle_, Bytes("nuggets"));
    provider.SetDataModelState(handle_, Bytes("state"));
    ByteBuffer read;
    provider.GetDataModelInfoNuggets(handle_, read);
    EXPECT_EQ(read, Bytes("nuggets"));
    // Another provider (another plug-in object) finds them: they outlive the program.
    Provider later;
    later.GetDataModelState(handle_, read);
    EXPECT_EQ(read, Bytes("state"));
    EXPECT_EQ(later.ValidateDataModelState(handle_), 1);

    DataCache store(handle_, CXString(u"FILE_"), false, 0, true);
    EXPECT_TRUE(store.GetCachedBytesValue(CXString(u"XDataModelInfoNuggets"), read));
    later.DeleteDataModelState(handle_);
    later.GetDataModelState(handle_, read);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(later.ValidateDataModelState(handle_), -1);
}

// The two blobs have fingerprints of their own: one rebuilt for new options does not make the
// other, still built for the old ones, look current; deleting one leaves the other's.
TEST_F(DataSourceProviderTest, EachBlobHasItsOwnFingerprint)
{
    Provider provider;
    provider.SetDataModelInfoNuggets(handle_, Bytes("nuggets"));
    provider.SetDataModelState(handle_, Bytes("state"));
    SetOptions(2);
    provider.SetDataModelInfoNuggets(handle_, Bytes("nuggets for two trays"));
    EXPECT_EQ(provider.ValidateDataModelInfoNuggets(handle_), 1);
    EXPECT_EQ(provider.ValidateDataModelState(handle_), 0);

    provider.SetDataModelState(handle_, Bytes("state for two trays"));
    provider.DeleteDataModelState(handle_);
    EXPECT_EQ(provider.ValidateDataModelInfoNuggets(handle_), 1);
}

// The fingerprint is over the options data there is, whatever its first word says.
TEST_F(DataSourceProviderTest, TheFingerprintCoversTheOptionsDataAsItIs)
{
    ByteBuffer options(std::string(3, '\xFF').data(), 3);
    options.append("\xFF\x01\x02", 3);
    SetAutoConfig(options);
    Provider provider;
    provider.SetDataModelInfoNuggets(handle_, Bytes("model"));
    Printer printer(handle_);
    DeviceSettingsManager settings(printer);
    ByteBuffer deviceData;
    const std::uint32_t seed = settings.GetDeviceSettingsDataFromStorage(deviceData);
    DataCache store(handle_, CXString(u"FILE_"), false, 0, true);
    EXPECT_EQ(store.GetCachedLongValue(CXString(u"XInstallableOptionsState"), 0), Crc32::Calculate(options, seed));
    EXPECT_EQ(provider.ValidateDataModelInfoNuggets(handle_), 1);
}

TEST_F(DataSourceProviderTest, WithoutAStoreNothingHappensAndEachPrinterHasItsPortsStore)
{
    Provider provider;
    provider.SetDataModelInfoNuggets(nullptr, Bytes("model"));
    EXPECT_EQ(provider.ValidateDataModelInfoNuggets(nullptr), -1);
    ByteBuffer read = Bytes("x");
    provider.GetDataModelInfoNuggets(nullptr, read);
    EXPECT_TRUE(read.empty());

    // A second printer on a port whose name climbs out of its key keeps its blobs apart, under a
    // safe name.
    platform::PrinterInstallation other;
    other.name = u"Other";
    other.port = u"..\\..\\Run";
    other.driverName = u"Example PS";
    platform::InstallPrinter(other);
    HANDLE otherHandle = nullptr;
    std::u16string name = u"Other";
    ASSERT_TRUE(OpenPrinterW(name.data(), &otherHandle, nullptr));
    provider.SetDataModelInfoNuggets(handle_, Bytes("first"));
    provider.SetDataModelInfoNuggets(otherHandle, Bytes("second"));
    provider.GetDataModelInfoNuggets(handle_, read);
    EXPECT_EQ(read, Bytes("first"));
    provider.GetDataModelInfoNuggets(otherHandle, read);
    EXPECT_EQ(read, Bytes("second"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\DataCache\\____Run", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\Run", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    ClosePrinter(otherHandle);
}

}  // namespace
