// ApplicationFeatureServices apart from page sizes: the two constructors and the settings reader
// each one uses, re-targeting to another DEVMODE, resolutions, units, device capabilities, the
// data model's interfaces and the tray questions.
#include "appservices/ApplicationFeatureServices.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/TrayHandler.h"
#include "devmode/XDevmode.h"

#include "CapabilityTestSupport.h"
#include "DevmodeImage.h"
#include "FakeFeatureSetting.h"
#include "TestFiles.h"
#include "TestPrinter.h"
#include "platform/Locale.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelServicesProvider.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2core/DeviceSettingsInterface.h"
#include "t2util/ByteBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/ProductStringLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kApplicationNameEntry = 2;
constexpr int kResolutionFeature = 94;
constexpr int kPapers = 2;  // DC_PAPERS

// A PostScript-core DEVMODE of exact size whose private block names the application; on the heap,
// so that a test can free it while the services still point at it.
std::unique_ptr<DevmodeImage> DevmodeNamed(const char16_t* application)
{
    auto image = std::make_unique<DevmodeImage>(PluginDevmode());
    XDevmode writer(image->Get(), image->Size(), false);
    EXPECT_TRUE(
        writer.SetPropertyAndWrite(kApplicationNameEntry, ByteBuffer::createFromStringValue(CXString(application))));
    return image;
}

// The application a reader finds in its DEVMODE.
std::string ApplicationOf(XDevmode* reader)
{
    CXString text;
    if (reader == nullptr || !reader->GetPropertyString(kApplicationNameEntry, text)) {
        return "(none)";
    }
    return text.ToUtf8();
}

ResolutionEnumsRecord ResolutionRecord(int orderClass, int crossFeed, int feed)
{
    ResolutionEnumsRecord record;
    record.orderClass = orderClass;
    record.crossFeed = crossFeed;
    record.feed = feed;
    return record;
}

// The root of the settings: it holds only the resolution feature.
class FakeRoot final : public FakeFeatureSetting {
public:
    explicit FakeRoot(std::shared_ptr<FeatureSetting> resolution)
        : FakeFeatureSetting({}, FeatureType::ListOfFeatures, {}, {}), resolution_(std::move(resolution))
    {
    }
    std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext& path, FeatureType expected) override
    {
        EXPECT_EQ(path, FeatureIdWithContext(FeatureId(kResolutionFeature)));
        EXPECT_EQ(expected, FeatureType::Resolution);
        return resolution_;
    }

private:
    std::shared_ptr<FeatureSetting> resolution_;
};

class FakeDeviceSettings final : public DeviceSettingsInterface {
public:
    FakeDeviceSettings(bool supported, Resolution value, Resolution defaultValue, std::vector<Resolution> allowed = {})
    {
        auto resolution = std::make_shared<FakeFeatureSetting>(FeatureIdWithContext(FeatureId(kResolutionFeature)),
                                                               FeatureType::Resolution, value, defaultValue, supported);
        resolution->SetAllowedResolutions(std::move(allowed));
        resolution_ = std::move(resolution);
    }
    ListOfFeaturesRef GetRootListOfFeatures() override
    {
        return ListOfFeaturesRef(std::make_shared<FakeRoot>(resolution_));
    }
    ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext&) const override { return {}; }

private:
    std::shared_ptr<FeatureSetting> resolution_;
};

class FakeSettings final : public DataModelSettingsInterface {
public:
    OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext&) override { return {}; }
};

// Feature services that are only handed around: any use is a failure.
class UnusedFeatureServices final : public DataModelFeatureServices {
public:
    void RegisterForEvents(IObserver&, int, int) override { Unexpected(); }
    void UnregisterForEvents(IObserver&, int, int) override { Unexpected(); }
    void BeginMassSet() override { Unexpected(); }
    void EndMassSet() override { Unexpected(); }
    bool IsInMassSet() const override { return Unexpected(), false; }
    bool IsFeatureSupported(const FeatureIdWithContext&, bool) const override { return Unexpected(), false; }
    CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext&) const override
    {
        return Unexpected(), CapabilitiesNode();
    }
    ListOfFeaturesRef GetRootListOfFeatures() override { return Unexpected(), ListOfFeaturesRef(); }
    ListOfFeaturesRef GetSettings(int) override { return Unexpected(), ListOfFeaturesRef(); }
    OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext&) override
    {
        return Unexpected(), OptionFeatureRef();
    }
    ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext&) const override
    {
        return Unexpected(), ListOfValuesSettingsReference();
    }
    void PublishAllowedValues(const std::vector<ValueId>&, const FeatureIdWithContext&, bool) override { Unexpected(); }
    MediaHandler& GetMediaHandler() override { throw std::logic_error("no media handler in this fake"); }
    int GetSettingsScope() const override { return Unexpected(), 0; }
    std::unique_ptr<AttributeTranslatorForXml> GetTpifTranslator(int) override { return Unexpected(), nullptr; }
    std::unique_ptr<AttributeBytesListTranslator> GetAttributeBytesListTranslator(int, int, int) override
    {
        return Unexpected(), nullptr;
    }

private:
    static void Unexpected() { ADD_FAILURE() << "the feature services were used"; }
};

class FakeServicesProvider final : public DataModelServicesProvider {
public:
    explicit FakeServicesProvider(DataModelFeatureServices* answer) : answer_(answer) {}
    DataModelFeatureServices* GetFeatureServices() override
    {
        ++calls;
        return answer_;
    }
    int calls = 0;

private:
    DataModelFeatureServices* answer_;
};

// A capability reader that answers every question with 42 and remembers what it was asked.
class RecordingCapabilities final : public MSDeviceCapabilities {
public:
    HRESULT GetCachedDeviceCapabilities(HANDLE printer, int capability, void* output, XDevmode* settings,
                                        DWORD requested, DWORD* value) override
    {
        ++calls;
        printer_ = printer;
        capability_ = capability;
        output_ = output;
        settings_ = settings;
        requested_ = requested;
        value_ = value;
        *value = 42;
        return S_OK;
    }
    void DeleteCachedBlobs() override { ++deletes; }

    int calls = 0;
    int deletes = 0;
    HANDLE printer_ = nullptr;
    int capability_ = 0;
    void* output_ = nullptr;
    XDevmode* settings_ = nullptr;
    DWORD requested_ = 0;
    DWORD* value_ = nullptr;
};

// The object under test, fed resolution records, and able to go without a tray handler.
class Services final : public ApplicationFeatureServices {
public:
    using ApplicationFeatureServices::ApplicationFeatureServices;

    std::vector<ResolutionEnumsRecord> resolutions;
    int resolutionLoads = 0;
    bool withoutTrayHandler = false;

    TrayHandler* GetTrayHandler(bool force) override
    {
        return withoutTrayHandler ? nullptr : ApplicationFeatureServices::GetTrayHandler(force);
    }

protected:
    void LoadResolutionRecordVector(XDevmode&, std::vector<ResolutionEnumsRecord>& records) override
    {
        ++resolutionLoads;
        records = resolutions;
    }
};

// A printer of the simulated spooler, so that the records are asked for.
class ApplicationFeatureServicesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::SetUserCountry("");
    }

    // The first constructor over the test's DEVMODE and printer.
    std::unique_ptr<Services> OverDevmode(MSDeviceCapabilities* capabilities = nullptr, bool validPrinter = true)
    {
        return std::make_unique<Services>(nullptr, nullptr, devmode_->Get(), validPrinter ? printer_ : nullptr,
                                          capabilities);
    }

    testfiles::TestPrinter testPrinter_;
    const HANDLE printer_ = testPrinter_.Handle();
    std::unique_ptr<DevmodeImage> devmode_ = DevmodeNamed(u"Writer");
};

TEST_F(ApplicationFeatureServicesTest, TheFirstConstructorReadsTheSettingsOfTheDeclaredDevmode)
{
    auto services = OverDevmode();
    // There from the start, without a rebuild being allowed.
    XDevmode* reader = services->GetXDevmode(false);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetDevmode(), devmode_->Get());
    EXPECT_EQ(reader->GetDevmodeLength(), devmode_->Size());
    EXPECT_EQ(ApplicationOf(reader), "Writer");
    // The caller may hold on to it: later answers are the same reader, and the tray questions read
    // the same settings.
    EXPECT_EQ(services->GetXDevmode(false), reader);
    EXPECT_EQ(services->GetXDevmode(true), reader);
    EXPECT_EQ(services->GetTrayHandler(false)->GetXDevmode(), reader);

    services->Reinitialize();
    EXPECT_EQ(services->GetXDevmode(false), reader) << "Reinitialize keeps the reader in use";
    EXPECT_EQ(ApplicationOf(services->GetXDevmode(false)), "Writer");

    Services empty(nullptr, nullptr, static_cast<DEVMODEW*>(nullptr), printer_, nullptr);
    EXPECT_EQ(empty.GetXDevmode(false), nullptr);
    EXPECT_EQ(empty.GetXDevmode(true), nullptr) << "nothing to build over";
}

TEST_F(ApplicationFeatureServicesTest, TheSecondConstructorReadsThroughTheGivenReaderOnly)
{
    XDevmode given(devmode_->Get(), devmode_->Size(), false);
    auto other = DevmodeNamed(u"Mail");
    {
        Services services(nullptr, nullptr, &given, printer_, nullptr);
        EXPECT_EQ(services.GetDevmode(), devmode_->Get());
        EXPECT_EQ(services.GetXDevmode(false), &given);
        EXPECT_EQ(services.GetXDevmode(true), &given);

        // Not even when pointed at another DEVMODE does it read anything but the given reader.
        services.Retarget(printer_, nullptr, nullptr, other->Get());
        EXPECT_EQ(services.GetXDevmode(true), &given);
        services.RetargetDevmode(other->Get());
        EXPECT_EQ(services.GetXDevmode(false), &given);
        EXPECT_EQ(services.GetXDevmode(true), &given);
        EXPECT_EQ(ApplicationOf(services.GetXDevmode(true)), "Writer");
        EXPECT_EQ(services.GetTrayHandler(false)->GetXDevmode(), &given);
    }
    // The reader was only borrowed: it outlives the services (under the sanitizer build, a reader
    // deleted with them would be reported here).
    EXPECT_EQ(ApplicationOf(&given), "Writer");
    EXPECT_EQ(given.GetDevmode(), devmode_->Get());
}

TEST_F(ApplicationFeatureServicesTest, AReaderIsBuiltOnlyWhenAllowedOrARebuildIsDue)
{
    Services services(nullptr, nullptr, static_cast<DEVMODEW*>(nullptr), printer_, nullptr);
    services.RetargetDevmode(devmode_->Get());
    services.SetRebuildFlag(false);
    EXPECT_EQ(services.GetXDevmode(false), nullptr);

    services.SetRebuildFlag(true);
    EXPECT_EQ(services.GetTrayHandler(false)->GetXDevmode(), nullptr);
    XDevmode* reader = services.GetXDevmode(false);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ApplicationOf(reader), "Writer");
    EXPECT_EQ(services.GetXDevmode(false), reader) << "built once";
    // Building it refreshed the object: the tray questions now read the new reader.
    EXPECT_EQ(services.GetTrayHandler(false)->GetXDevmode(), reader);
}

// A re-target to another DEVMODE must never leave the reader bound to the old one, which may be
// freed by then (run under the sanitizer build, a read of it is reported).
TEST_F(ApplicationFeatureServicesTest, ARetargetedObjectNeverReadsTheDevmodeItLeft)
{
    struct Case {
        const char* name;
        bool alone;  // RetargetDevmode alone, else Retarget
    };
    for (const Case c : {Case{"Retarget", false}, Case{"RetargetDevmode", true}}) {
        SCOPED_TRACE(c.name);
        auto first = DevmodeNamed(u"Writer");
        auto second = DevmodeNamed(u"Mail");
        Services services(nullptr, nullptr, first->Get(), printer_, nullptr);
        // Not read yet: the first read of the settings parses the DEVMODE.
        ASSERT_EQ(services.GetXDevmode(false)->GetDevmode(), first->Get());

        if (c.alone) {
            services.RetargetDevmode(second->Get());
        } else {
            services.Retarget(printer_, nullptr, nullptr, second->Get());
        }
        first.reset();

        XDevmode* reader = services.GetXDevmode(false);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->GetDevmode(), second->Get());
        EXPECT_EQ(reader->GetDevmode()->dmSize, 220);
        EXPECT_EQ(ApplicationOf(reader), "Mail");
        EXPECT_EQ(services.GetTrayHandler(false)->GetXDevmode(), reader);
        EXPECT_EQ(services.GetDevmode(), second->Get());

        // The same DEVMODE again keeps the reader.
        services.Retarget(printer_, nullptr, nullptr, second->Get());
        EXPECT_EQ(services.GetXDevmode(false), reader);
    }
}

TEST_F(ApplicationFeatureServicesTest, TheDefaultResolution)
{
    struct Case {
        const char* name;
        bool validPrinter;
        std::vector<ResolutionEnumsRecord> records;
        Resolution expected;
        int expectedLoads;
    };
    const Case cases[] = {
        {"no records", true, {}, Resolution(600, 600), 1},
        {"the record of order class 0",
         true,
         {ResolutionRecord(1, 300, 300), ResolutionRecord(0, 1200, 600), ResolutionRecord(0, 400, 400)},
         Resolution(1200, 600),
         1},
        {"no record of order class 0",
         true,
         {ResolutionRecord(1, 300, 300), ResolutionRecord(2, 200, 200)},
         Resolution(600, 600),
         1},
        {"no printer: nothing is loaded", false, {ResolutionRecord(0, 1200, 1200)}, Resolution(600, 600), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto services = OverDevmode(nullptr, c.validPrinter);
        services->resolutions = c.records;
        EXPECT_EQ(services->GetDefaultResolution(), c.expected);
        EXPECT_EQ(services->resolutionLoads, c.expectedLoads);
    }

    Services unmade(nullptr, nullptr, static_cast<DEVMODEW*>(nullptr), nullptr, nullptr);
    EXPECT_EQ(unmade.GetDefaultResolution(), Resolution(600, 600, Resolution::kDotsPerInch))
        << "without interfaces and records";
}

TEST_F(ApplicationFeatureServicesTest, TheDefaultResolutionOfADataModelIsItsResolutionFeaturesDefault)
{
    auto services = OverDevmode();
    services->resolutions = {ResolutionRecord(0, 300, 300)};
    FakeDeviceSettings withFeature(true, Resolution(1200, 1200), Resolution(2400, 600));
    services->SetDataModelInterfaces(nullptr, nullptr, &withFeature, nullptr);
    EXPECT_EQ(services->GetDefaultResolution(), Resolution(2400, 600));

    FakeDeviceSettings withoutFeature(false, Resolution(1200, 1200), Resolution(2400, 600));
    services->SetDataModelInterfaces(nullptr, nullptr, &withoutFeature, nullptr);
    EXPECT_EQ(services->GetDefaultResolution(), Resolution(600, 600));
    EXPECT_EQ(services->resolutionLoads, 0) << "the records are not asked while a data model is attached";
}

TEST_F(ApplicationFeatureServicesTest, ResolutionRecordsAreLoadedOnceUntilCleared)
{
    auto services = OverDevmode();
    services->LoadResolutionRecords();
    EXPECT_FALSE(services->AreResolutionRecordsLoaded()) << "an empty answer is asked again";
    EXPECT_EQ(services->resolutionLoads, 1);

    services->resolutions = {ResolutionRecord(0, 600, 600), ResolutionRecord(1, 1200, 1200)};
    services->LoadResolutionRecords();
    services->LoadResolutionRecords();
    EXPECT_TRUE(services->AreResolutionRecordsLoaded());
    EXPECT_EQ(services->GetResolutionRecords().size(), 2u);
    EXPECT_EQ(services->resolutionLoads, 2);

    services->ClearResolutionMapping();
    EXPECT_FALSE(services->AreResolutionRecordsLoaded());
    EXPECT_TRUE(services->GetResolutionRecords().empty());
    services->LoadResolutionRecords();
    EXPECT_EQ(services->resolutionLoads, 3);

    // Attached to a data model, nothing is loaded but the flag is set.
    services->ClearResolutionMapping();
    FakeSettings settings;
    services->SetDataModelInterfaces(&settings, nullptr, nullptr, nullptr);
    services->LoadResolutionRecords();
    EXPECT_TRUE(services->AreResolutionRecordsLoaded());
    EXPECT_TRUE(services->GetResolutionRecords().empty());
    EXPECT_EQ(services->resolutionLoads, 3);
}

TEST_F(ApplicationFeatureServicesTest, ASupportedResolutionComesFromTheDataModelWhenThereIsOneElseFromTheRecords)
{
    // The model allows 300 by 300 and 2400 by 600; its setting holds 1200 by 1200 (as no model of
    // the library would).
    FakeDeviceSettings device(true, Resolution(1200, 1200), Resolution(300, 300),
                              {Resolution(300, 300), Resolution(2400, 600)});
    FakeDeviceSettings unsupported(false, Resolution(1200, 1200), Resolution(300, 300), {Resolution(300, 300)});
    UnusedFeatureServices features;
    struct Case {
        const char* name;
        DataModelFeatureServices* features;
        DeviceSettingsInterface* device;
        Resolution asked;
        bool expected;
        int expectedLoads;
    };
    const Case cases[] = {
        {"the model's default", &features, &device, Resolution(300, 300), true, 0},
        {"another of the model's resolutions", &features, &device, Resolution(2400, 600), true, 0},
        {"the current value only", &features, &device, Resolution(1200, 1200), false, 0},
        {"turned round", &features, &device, Resolution(600, 2400), false, 0},
        {"only in the records", &features, &device, Resolution(600, 600), false, 0},
        {"another unit", &features, &device, Resolution(300, 300, 2), false, 0},
        {"a model without the feature", &features, &unsupported, Resolution(300, 300), false, 0},
        {"feature services without device settings", &features, nullptr, Resolution(300, 300), false, 0},
        {"a record's", nullptr, &device, Resolution(600, 600), true, 1},
        {"a record's, in any unit", nullptr, nullptr, Resolution(600, 600, 2), true, 1},
        {"in no record", nullptr, &device, Resolution(1200, 1200), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto services = OverDevmode();
        services->resolutions = {ResolutionRecord(0, 600, 600), ResolutionRecord(2, 200, 200)};
        services->SetDataModelInterfaces(nullptr, c.features, c.device, nullptr);
        EXPECT_EQ(services->IsResolutionSupported(c.asked), c.expected);
        EXPECT_EQ(services->resolutionLoads, c.expectedLoads);
    }
}

TEST_F(ApplicationFeatureServicesTest, TheFeatureServicesAreFetchedFromTheProviderOnceWhenNoneIsStored)
{
    UnusedFeatureServices features;
    FakeServicesProvider provider(&features);
    auto services = OverDevmode();
    services->SetDataModelInterfaces(nullptr, nullptr, nullptr, &provider);
    EXPECT_EQ(services->GetFeatureServices(), &features);
    EXPECT_EQ(services->GetFeatureServices(), &features);
    EXPECT_EQ(provider.calls, 1);

    UnusedFeatureServices stored;
    services->SetDataModelInterfaces(nullptr, &stored, nullptr, &provider);
    EXPECT_EQ(services->GetFeatureServices(), &stored);
    EXPECT_EQ(provider.calls, 1);

    services->Reinitialize();
    EXPECT_EQ(services->GetFeatureServices(), nullptr);
}

TEST_F(ApplicationFeatureServicesTest, DeviceCapabilitiesNeedAReaderAPrinterAndAValue)
{
    struct Case {
        const char* name;
        bool withReader;
        bool validPrinter;
        bool withValue;
    };
    const Case cases[] = {
        {"no settings reader", false, true, true},
        {"no printer", true, false, true},
        {"no value pointer", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCapabilities capabilities;
        Services services(nullptr, nullptr, c.withReader ? devmode_->Get() : nullptr,
                          c.validPrinter ? printer_ : INVALID_HANDLE_VALUE, &capabilities);
        DWORD value = 3;
        EXPECT_EQ(services.GetDeviceCapabilities(kPapers, nullptr, c.withValue ? &value : nullptr), E_FAIL);
        EXPECT_EQ(capabilities.calls, 0);
        EXPECT_EQ(value, 3u);
    }

    RecordingCapabilities capabilities;
    auto services = OverDevmode(&capabilities);
    EXPECT_EQ(services->GetMSDeviceCapabilities(), &capabilities);
    WORD papers[8] = {};
    DWORD value = 8;
    EXPECT_EQ(services->GetDeviceCapabilities(kPapers, papers, &value), S_OK);
    EXPECT_EQ(capabilities.calls, 1);
    EXPECT_EQ(capabilities.printer_, printer_);
    EXPECT_EQ(capabilities.capability_, kPapers);
    EXPECT_EQ(capabilities.output_, papers);
    EXPECT_EQ(capabilities.settings_, services->GetXDevmode(false));
    EXPECT_EQ(capabilities.requested_, 8u);
    EXPECT_EQ(capabilities.value_, &value);
    EXPECT_EQ(value, 42u);

    services->DeleteCachedDeviceCapabilities();
    EXPECT_EQ(capabilities.deletes, 1);
}

TEST_F(ApplicationFeatureServicesTest, WithoutACapabilityReaderItMakesOneOfItsOwn)
{
    auto services = OverDevmode();
    MSDeviceCapabilities* owned = services->GetMSDeviceCapabilities();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(services->GetMSDeviceCapabilities(), owned);
    EXPECT_EQ(services->GetTrayHandler(false)->GetCapabilities(), owned);
    // A DEVMODE without the device's blobs has no answers.
    DWORD value = 0;
    EXPECT_EQ(services->GetDeviceCapabilities(kPapers, nullptr, &value), E_FAIL);
}

// The printer's papers, resolutions and bins come from the capability blobs the job's DEVMODE
// carries, through the capability reader the services own.
TEST_F(ApplicationFeatureServicesTest, PapersResolutionsAndBinsAreTheDevicesBlobs)
{
    CapabilityBlobs::PaperBlob paper;
    paper.records = {captest::Paper(9, 2100, 2970, DataModelIds::PAGE_SIZE_TYPE_STANDARD, u"A4",
                                    DataModelIds::VAL_PAGE_SIZE_A4),
                     captest::Paper(130, 1000, 1500, DataModelIds::PAGE_SIZE_TYPE_WINDOWS_FORM, u"Shop card")};
    auto devmode = captest::DevmodeWithBlobs(
        {{MSDeviceCapabilities::FAMILY_PAPER, CapabilityBlobs::WritePaperBlob(paper)},
         {MSDeviceCapabilities::FAMILY_RESOLUTIONS,
          CapabilityBlobs::WriteResolutionBlob(
              {false, {captest::Resolution(1, 600, 600), captest::Resolution(0, 1200, 1200)}})},
         {MSDeviceCapabilities::FAMILY_BINS,
          CapabilityBlobs::WriteBinBlob({captest::Bin(15, DataModelIds::VAL_TRAY_AUTO_SELECT, u"Automatic"),
                                         captest::Bin(258, DataModelIds::VAL_TRAY_2, u"Tray 2")})}});
    // The services as they are, without the test's seams.
    ApplicationFeatureServices services(nullptr, nullptr, captest::AsDevmode(*devmode), printer_, nullptr);

    services.SyncFormsDatabase(true, false);
    ASSERT_EQ(services.GetPaperRecords().size(), 2u);
    EXPECT_TRUE(services.IsFormsSynced());
    EXPECT_EQ(services.GetPaperRecords()[1].msPaperId, 130);
    // The spooler's form became the forms dictionary's.
    const std::vector<PageSize> card = services.GetPageSizesByMsId(130, true);
    ASSERT_EQ(card.size(), 1u);
    EXPECT_EQ(card[0].GetMsFormName(), CXString(u"Shop card"));

    // Without the data model the resolutions are the records': the default is the one of class 0.
    EXPECT_EQ(services.GetDefaultResolution(), Resolution(1200, 1200));
    EXPECT_TRUE(services.IsResolutionSupported(Resolution(600, 600)));
    EXPECT_FALSE(services.IsResolutionSupported(Resolution(300, 300)));

    // The device's bins are the tray handler's mappings.
    EXPECT_EQ(services.GetTrayValueId(258), ValueId(DataModelIds::VAL_TRAY_2));
    EXPECT_EQ(services.GetMsTrayId(ValueId(DataModelIds::VAL_TRAY_2), true), 258);
    EXPECT_TRUE(services.IsMsTrayIdMapped(258));

    // And DeviceCapabilities answers from the same blobs.
    DWORD value = 0xFFFFFFFFu;
    std::uint8_t bins[2 * 64] = {};
    EXPECT_EQ(services.GetDeviceCapabilities(6, bins, &value), S_OK);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(LittleEndian::ReadU16(bins, sizeof bins, 2), 258);
}

TEST_F(ApplicationFeatureServicesTest, UnitsFollowTheUsersCountryAndAreDecidedOnce)
{
    struct Case {
        const char* country;
        int expected;
    };
    for (const Case c :
         {Case{"US", DataModelIds::VAL_DISPLAY_UNITS_INCHES}, Case{"CA", DataModelIds::VAL_DISPLAY_UNITS_INCHES},
          Case{"DE", DataModelIds::VAL_DISPLAY_UNITS_METRIC}, Case{"JP", DataModelIds::VAL_DISPLAY_UNITS_METRIC}}) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        auto services = OverDevmode();
        EXPECT_EQ(services->GetDefaultMeasurementUnits(), ValueId(c.expected));
        platform::SetUserCountry(c.expected == DataModelIds::VAL_DISPLAY_UNITS_INCHES ? "DE" : "US");
        EXPECT_EQ(services->GetDefaultMeasurementUnits(), ValueId(c.expected));
    }
}

TEST_F(ApplicationFeatureServicesTest, MarginsAreTheFormsDictionarys)
{
    auto services = OverDevmode();
    const Dimension left(3, Dimension::Millimeter);
    const Dimension top(4, Dimension::Millimeter);
    const Dimension right(5, Dimension::Millimeter);
    const Dimension bottom(6, Dimension::Millimeter);
    services->SetDefaultMargins(left, top, right, bottom);
    ASSERT_NE(services->GetFormsDictionary(), nullptr);
    Dimension l(0, Dimension::Millimeter), t = l, r = l, b = l;
    services->GetDefaultMargins(l, t, r, b);
    EXPECT_DOUBLE_EQ(l.GetValue(Dimension::Millimeter), 3);
    EXPECT_DOUBLE_EQ(t.GetValue(Dimension::Millimeter), 4);
    EXPECT_DOUBLE_EQ(r.GetValue(Dimension::Millimeter), 5);
    EXPECT_DOUBLE_EQ(b.GetValue(Dimension::Millimeter), 6);
}

TEST_F(ApplicationFeatureServicesTest, TheTrayHandlerSharesTheObjectsStateAndIsReplacedWhenForced)
{
    ProductStringLoader strings;
    RecordingCapabilities capabilities;
    Services services(nullptr, &strings, devmode_->Get(), printer_, &capabilities);
    TrayHandler* handler = services.GetTrayHandler(false);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetProductStringLoader(), &strings);
    EXPECT_EQ(handler->GetXDevmode(), services.GetXDevmode(false));
    EXPECT_EQ(handler->GetPrinterHandle(), printer_);
    EXPECT_EQ(handler->GetCapabilities(), &capabilities);
    EXPECT_EQ(services.GetTrayHandler(false), handler);
    services.ResetTrayHandler(false);
    EXPECT_EQ(services.GetTrayHandler(false), handler);

    FakeSettings settings;
    UnusedFeatureServices features;
    FakeDeviceSettings device(true, Resolution(), Resolution());
    FakeServicesProvider provider(&features);
    services.SetDataModelInterfaces(&settings, &features, &device, &provider);
    EXPECT_EQ(handler->GetSettingsInterface(), &settings);
    EXPECT_EQ(handler->GetFeatureServices(), &features);
    EXPECT_EQ(handler->GetDeviceSettingsInterface(), &device);
    EXPECT_EQ(handler->GetServicesProvider(), &provider);

    // Reinitialize detaches the data model from the object and from its new tray handler.
    services.Reinitialize();
    TrayHandler* fresh = services.GetTrayHandler(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSettingsInterface(), nullptr);
    EXPECT_EQ(fresh->GetFeatureServices(), nullptr);
    EXPECT_EQ(fresh->GetDeviceSettingsInterface(), nullptr);
    EXPECT_EQ(fresh->GetServicesProvider(), nullptr);
    EXPECT_EQ(services.GetSettingsInterface(), nullptr);
    EXPECT_EQ(services.GetDeviceSettingsInterface(), nullptr);
    EXPECT_EQ(services.GetServicesProvider(), nullptr);
    EXPECT_EQ(services.GetTrayHandler(true)->GetSettingsInterface(), nullptr);

    // Without product strings the handler gets none and still names trays.
    Services bare(nullptr, nullptr, devmode_->Get(), printer_, nullptr);
    EXPECT_EQ(bare.GetTrayHandler(false)->GetProductStringLoader(), nullptr);
    EXPECT_TRUE(bare.GetTrayName(ValueId(6300), false).IsEmpty());
    EXPECT_TRUE(bare.GetMsTrayName(7).IsEmpty());
}

// Without a handler each tray question has its fixed default; the handler of a printer that maps
// no bin answers as for an unmapped bin or tray, and stores a table it is given.
TEST_F(ApplicationFeatureServicesTest, TrayQuestionsAnswerTheirDefaultsWithoutAHandlerOrAMapping)
{
    const ValueId tray(6300);
    struct Case {
        const char* name;
        std::function<std::string(Services&)> ask;
        std::string withoutHandler;
        std::string unmapped;
    };
    const std::vector<_tag_InputBinRec> entries(1);
    const Case cases[] = {
        {"GetMsTrayId", [&](Services& s) { return std::to_string(s.GetMsTrayId(tray, true)); }, "0", "0"},
        {"GetTrayValueId", [](Services& s) { return std::to_string(s.GetTrayValueId(7).GetNumber()); }, "5001",
         "7165"},
        {"GetTrayMediaTypeEnum", [&](Services& s) { return std::to_string(s.GetTrayMediaTypeEnum(tray)); }, "5001",
         "5001"},
        {"GetTrayEnum", [](Services& s) { return std::to_string(s.GetTrayEnum(7)); }, "5001", "5001"},
        {"GetMsTrayName", [](Services& s) { return s.GetMsTrayName(7).ToUtf8(); }, "", ""},
        {"GetTrayName", [&](Services& s) { return s.GetTrayName(tray, false).ToUtf8(); }, "", ""},
        {"IsTrayMediaType", [&](Services& s) { return std::to_string(s.IsTrayMediaType(tray)); }, "0", "0"},
        {"IsTrayMappingEnabled", [](Services& s) { return std::to_string(s.IsTrayMappingEnabled()); }, "0", "0"},
        {"GetMappedTrays",
         [](Services& s) {
             std::vector<_tag_InputBinRec> trays(2);
             s.GetMappedTrays(trays);
             return std::to_string(trays.size());
         },
         "2", "0"},
        {"SetTrayMappings",
         [&](Services& s) { return std::to_string(s.SetTrayMappings(CXString(u"Office"), entries)); }, "0", "1"},
        {"SaveTrayMappings", [](Services& s) { return std::to_string(s.SaveTrayMappings(CXString(u"Office"))); }, "0",
         "1"},
        {"IsMsTrayIdMapped", [](Services& s) { return std::to_string(s.IsMsTrayIdMapped(7)); }, "0", "0"},
        {"IsTrayValueMapped", [&](Services& s) { return std::to_string(s.IsTrayValueMapped(tray)); }, "0", "0"},
        {"GetTrayMappingName", [](Services& s) { return s.GetTrayMappingName().ToUtf8(); }, "", ""},
        {"GetTrayMappingDescription", [](Services& s) { return s.GetTrayMappingDescription(7).ToUtf8(); },
         "No mapping debug entries", "Unmapped (7)"},
        {"the setters and RemoveUninstalledTrayMappings",
         [&](Services& s) {
             s.SetMsTrayIdDefaultName(tray, 7);
             s.SetMsTrayId(tray, 7, CXString(u"Tray 1"));
             s.SetMsTrayIdForEnum(DataModelIds::VAL_UNSPECIFIED, 7, CXString());
             s.RemoveUninstalledTrayMappings();
             s.ResetTrayHandler(true);
             return std::to_string(s.GetMsTrayId(tray, false));
         },
         "0", "0"},
    };
    for (const bool withoutHandler : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withoutHandler ? ", no handler" : ", the handler"));
            auto services = OverDevmode();
            services->withoutTrayHandler = withoutHandler;
            EXPECT_EQ(c.ask(*services), withoutHandler ? c.withoutHandler : c.unmapped);
        }
    }
}

}  // namespace
