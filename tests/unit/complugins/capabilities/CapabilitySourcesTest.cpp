// The capability source's call-backs: which blobs each change of the data model rebuilds, the
// events, the forms exchanged with the spooler, the forms CRCs and the cache store that the object's
// start state leaves closed.
#include "capabilities/MSDeviceCapabilities.h"

#include "CapabilityTestSupport.h"
#include "DevmodeTestSupport.h"
#include "FakeDataModel.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Locale.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2core/EventNotification.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/NotificationBundle.h"
#include "t2util/CForms.h"
#include "t2util/Crc32.h"
#include "t2util/DataCache.h"
#include "t2util/Diagnostics.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/Printer.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace DataModelIds;
using namespace fakemodel;
using Family = MSDeviceCapabilities::Family;

std::filesystem::path WriteModel(const testfiles::TempFolder& folder)
{
    const std::filesystem::path file = folder.Path() / "datamodel.json";
    std::ofstream(file) << R"({"dataModel": 1, "features": [
        {"feature": 94, "type": "resolution", "values": [[600, 600]], "default": [600, 600]}]})";
    return file;
}

// The families that hold a blob.
std::set<Family> Held(const MSDeviceCapabilities& capabilities)
{
    std::set<Family> held;
    for (int f = 0; f < MSDeviceCapabilities::FAMILY_COUNT; ++f)
        if (capabilities.GetBlob(static_cast<Family>(f)) != nullptr)
            held.insert(static_cast<Family>(f));
    return held;
}

std::shared_ptr<const Notification> Change(int instance, int changeId, const FeatureIdWithContext& path)
{
    return std::make_shared<FeatureChangeNotification>(instance, changeId, path, path, PRIORITY_DEVICE_CAPABILITIES);
}

class CapabilitySources : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUserCountry("US");
        platform::PrinterDriverInstallation driver;
        driver.name = u"Example PS";
        driver.driverPath = u"PSCRIPT5.DLL";
        driver.manufacturer = u"Talvo";
        platform::InstallPrinterDriver(driver);
    }
    void TearDown() override
    {
        platform::SetUserCountry("");
        DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
    }

    // A model where every builder has something to build.
    void Integrate(MSDeviceCapabilities& capabilities)
    {
        if (!model_)
            model_ = PopulatedDataModel(WriteModel(folder_), {});
        integrator_ = std::make_unique<FakeIntegrator>(*model_);
        FakeCapabilities& c = integrator_->capabilities;
        c.available = {Path({FEAT_OUTPUT_PAPER}), Path({FEAT_MEDIA, FEAT_MEDIA_TYPE}), Path({FEAT_RESOLUTION})};
        capabilities.IntegrateSourceData(*integrator_);
    }

    testfiles::TestPrinter printer_;
    testfiles::TempFolder folder_{"renps-sources"};
    std::unique_ptr<DataModelManager> model_;
    std::unique_ptr<FakeIntegrator> integrator_;
};

TEST_F(CapabilitySources, EachChangeRebuildsItsBlobs)
{
    const FeatureIdWithContext availability = Path({FEAT_COLLATION});
    struct Case {
        const char* name;
        int instance;
        int changeId;
        FeatureIdWithContext path;
        std::set<Family> rebuilt;
    };
    const Case cases[] = {
        {"the stapler", SETTINGS_INSTANCE_CURRENT, CHANGE_FEATURE_VALUE, Path({FEAT_STAPLER}),
         {MSDeviceCapabilities::FAMILY_STAPLE}},
        {"an installed tray's state", SETTINGS_INSTANCE_CURRENT, CHANGE_FEATURE_VALUE,
         Path({FEAT_INSTALLED_TRAYS, FEAT_INSTALLED_TRAY_STATE}), {MSDeviceCapabilities::FAMILY_BINS}},
        {"the duplex unit", SETTINGS_INSTANCE_CURRENT, CHANGE_FEATURE_VALUE, Path({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT}),
         {MSDeviceCapabilities::FAMILY_DEVICE_WORDS}},
        {"another current setting", SETTINGS_INSTANCE_CURRENT, CHANGE_FEATURE_VALUE, Path({FEAT_COPY_COUNT}), {}},
        {"the resolutions offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE, Path({FEAT_RESOLUTION}),
         {MSDeviceCapabilities::FAMILY_RESOLUTIONS}},
        {"the page sizes offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE, kPaperValues,
         {MSDeviceCapabilities::FAMILY_PAPER}},
        {"the media colours offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE,
         Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_COLOR}), {MSDeviceCapabilities::FAMILY_MEDIA_COLORS}},
        {"the media types offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE,
         Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_TYPE}), {MSDeviceCapabilities::FAMILY_MEDIA_TYPES}},
        {"the trays offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE, kTrayValues,
         {MSDeviceCapabilities::FAMILY_BINS}},
        {"the stapler offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE, Path({FEAT_STAPLER}),
         {MSDeviceCapabilities::FAMILY_STAPLE}},
        {"anything else offered", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_VALUE, Path({FEAT_COPY_COUNT}),
         {MSDeviceCapabilities::FAMILY_DEVICE_WORDS}},
        {"collation becoming available", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_AVAILABILITY, availability,
         {MSDeviceCapabilities::FAMILY_DEVICE_WORDS}},
        {"the media source becoming available", SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_AVAILABILITY,
         Path({FEAT_MEDIA_SOURCE}), {MSDeviceCapabilities::FAMILY_BINS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSDeviceCapabilities capabilities;
        Integrate(capabilities);
        integrator_->capabilities.available.insert(c.path);
        ASSERT_TRUE(Held(capabilities).empty());
        NotificationBundle bundle;
        bundle.Add(Change(c.instance, c.changeId, c.path));
        capabilities.HandleNotificationBundle(bundle);
        EXPECT_EQ(Held(capabilities), c.rebuilt);
        if (c.path == Path({FEAT_MEDIA_SOURCE})) {
            EXPECT_EQ(capabilities.GetRebuildMask(), MSDeviceCapabilities::BLOB_PAPER | MSDeviceCapabilities::BLOB_RESOLUTIONS);
        }
    }

    // An availability that did not change rebuilds nothing.
    MSDeviceCapabilities capabilities;
    Integrate(capabilities);
    NotificationBundle bundle;
    bundle.Add(Change(SETTINGS_INSTANCE_CAPABILITIES, CHANGE_FEATURE_AVAILABILITY, availability));
    capabilities.HandleNotificationBundle(bundle);
    EXPECT_TRUE(Held(capabilities).empty());
}

TEST_F(CapabilitySources, EventsBuildTheMediaReadyListOnceAndLetTheBlobsBeStored)
{
    DriverLoadedContext::SetSpoolerContextOverride(false);
    MSDeviceCapabilities capabilities;
    Integrate(capabilities);
    ASSERT_TRUE(capabilities.IsStoringSuspended());
    capabilities.HandleNotificationBundle(EventNotification(EVENT_SETTINGS_POPULATED, EVENT_REGISTRATION_CODE));
    EXPECT_TRUE(capabilities.IsMediaReadyBuilt());
    EXPECT_FALSE(capabilities.IsStoringSuspended());
    const ByteBuffer* ready = capabilities.GetBlob(MSDeviceCapabilities::FAMILY_MEDIA_READY);
    ASSERT_NE(ready, nullptr);
    // No tray names a paper: the one record is the country's standard paper.
    const auto records = CapabilityBlobs::ReadMediaReadyBlob(*ready);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(CapabilityBlobs::GetText(records->at(0).paperName), CXString(u"Letter"));
    EXPECT_EQ(capabilities.GetChangedFlags(), 0u) << "what changed was handed to the store";

    // Without a change of the device's configuration the list is not built again.
    capabilities.SetBlob(MSDeviceCapabilities::FAMILY_MEDIA_READY, nullptr);
    capabilities.HandleNotificationBundle(EventNotification(EVENT_SETTINGS_IMPORTED, EVENT_REGISTRATION_CODE));
    EXPECT_EQ(capabilities.GetBlob(MSDeviceCapabilities::FAMILY_MEDIA_READY), nullptr);
    capabilities.HandleNotificationBundle(EventNotification(EVENT_DEVICE_CONFIGURATION_CHANGED, EVENT_REGISTRATION_CODE));
    EXPECT_NE(capabilities.GetBlob(MSDeviceCapabilities::FAMILY_MEDIA_READY), nullptr);

    // The spooler keeps no user's values: it builds nothing on an event.
    DriverLoadedContext::SetSpoolerContextOverride(true);
    MSDeviceCapabilities inSpooler;
    Integrate(inSpooler);
    inSpooler.HandleNotificationBundle(EventNotification(EVENT_SETTINGS_POPULATED, EVENT_REGISTRATION_CODE));
    EXPECT_FALSE(inSpooler.IsMediaReadyBuilt());
}

TEST_F(CapabilitySources, TheSpoolersFormsGiveTheDataModelsPageSizesTheirNumbers)
{
    CForms forms(printer_.Handle(), true);
    ASSERT_TRUE(forms.AddFormW(0, CXString(u"My card"), 100000, 150000, RECTL{0, 0, 100000, 150000}));
    ASSERT_TRUE(forms.AddFormW(0, CXString(u"Wide card"), 150000, 100000, RECTL{0, 0, 150000, 100000}));
    ASSERT_TRUE(forms.AddFormW(2, CXString(u"Shop sheet"), 111000, 222000, RECTL{0, 0, 111000, 222000}));
    const int shopNumber = forms.GetFormW(CXString(u"Shop sheet"))->number;

    MSDeviceCapabilities capabilities;
    capabilities.Initialize(printer_.Handle(), false);
    model_ = PopulatedDataModel(WriteModel(folder_), {});
    integrator_ = std::make_unique<FakeIntegrator>(*model_);
    FakeMedia& media = integrator_->media;
    const auto inches = [](double v) { return v * 25.4; };
    // Two sizes of an envelope's dimensions and two of a sheet's, none with a number yet; one of
    // Tabloid's and Ledger's, and one of the printer's own form.
    const ValueId envelopeSheet = media.AddSize(inches(4.125), inches(9.5), PAGE_SIZE_TYPE_STANDARD, 0, u"Sheet 10");
    const ValueId envelope = media.AddSize(inches(4.125), inches(9.5), PAGE_SIZE_TYPE_ENVELOPE, 0, u"Env 10");
    const ValueId executive = media.AddSize(inches(7.25), inches(10.5), PAGE_SIZE_TYPE_STANDARD, 0, u"Exec");
    const ValueId executiveEnvelope = media.AddSize(inches(7.25), inches(10.5), PAGE_SIZE_TYPE_ENVELOPE, 0, u"Exec env");
    const ValueId tabloid = media.AddSize(inches(11), inches(17), PAGE_SIZE_TYPE_STANDARD, 0, u"Big");
    const ValueId ledger = media.AddSize(inches(17), inches(11), PAGE_SIZE_TYPE_STANDARD, 0, u"Big turned");
    const ValueId shop = media.AddSize(111, 222, PAGE_SIZE_TYPE_NAMED_FORM, 0, u"Shop");
    capabilities.IntegrateSourceData(*integrator_);

    const auto entry = [&](const ValueId& v) { return media.Dictionary().GetPageSizeEntryRef(v); };
    EXPECT_EQ(entry(envelope)->GetMsId(), 20) << "an envelope-named form numbers the envelope";
    EXPECT_EQ(entry(envelope)->GetMsFormName(), CXString(u"Envelope #10"));
    EXPECT_EQ(entry(envelopeSheet)->GetMsId(), 0);
    EXPECT_EQ(entry(executive)->GetMsId(), 7) << "another form numbers the sheet";
    EXPECT_EQ(entry(executiveEnvelope)->GetMsId(), 0);
    EXPECT_EQ(entry(tabloid)->GetMsId(), 17) << "11x17, never Tabloid (3)";
    EXPECT_EQ(entry(ledger)->GetMsId(), 0) << "landscape forms are never taken";
    EXPECT_EQ(entry(shop)->GetMsId(), shopNumber) << "a printer form numbers a size without one";

    // Forms without a size become the data model's: named forms, and the user's as Windows forms
    // offered as page sizes.
    EXPECT_EQ(media.addedForms.at(u"Statement"), std::make_pair(false, 6));
    EXPECT_EQ(media.addedForms.count(u"Tabloid"), 0u);
    EXPECT_EQ(media.addedForms.count(u"Ledger"), 0u);
    EXPECT_EQ(media.addedForms.count(u"Wide card"), 0u);
    const int cardNumber = forms.GetFormW(CXString(u"My card"))->number;
    EXPECT_EQ(media.addedForms.at(u"My card"), std::make_pair(true, cardNumber));
    const std::vector<ValueId>& offered = integrator_->capabilities.values.at(Path({FEAT_MEDIA, FEAT_PAGE_SIZE}));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(entry(offered[0])->GetMsFormName(), CXString(u"My card"));
}

TEST_F(CapabilitySources, TheDataModelsSizesJoinTheSpoolersFormsOnce)
{
    // The start state counts the forms as added; one without that bit adds them.
    MSDeviceCapabilities capabilities(MSDeviceCapabilities::STATE_START & ~MSDeviceCapabilities::STATE_FORMS_ADDED);
    capabilities.Initialize(printer_.Handle(), false);
    model_ = PopulatedDataModel(WriteModel(folder_), {});
    integrator_ = std::make_unique<FakeIntegrator>(*model_);
    integrator_->media.AddSize(123, 234, PAGE_SIZE_TYPE_STANDARD, 0, u"Shop 123");
    integrator_->media.AddSize(90, 190, PAGE_SIZE_TYPE_ENVELOPE, 0, u"Shop envelope");
    integrator_->media.AddSize(88, 99, PAGE_SIZE_TYPE_NAMED_FORM, 0, u"Not a sheet");
    const int before = CForms(printer_.Handle(), true).GetNumForms();
    capabilities.IntegrateSourceData(*integrator_);
    EXPECT_NE(capabilities.GetStateWord() & MSDeviceCapabilities::STATE_FORMS_ADDED, 0u);

    CForms forms(printer_.Handle(), true);
    // Letter and A4 of the dictionary are forms already.
    EXPECT_EQ(forms.GetNumForms(), before + 2);
    const _TLV_FORM_INFO* added = forms.GetFormW(CXString(u"Shop 123"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->flags, 2u);
    EXPECT_EQ(added->width, 123000);
    EXPECT_EQ(added->length, 234000);
    EXPECT_EQ(added->imageableArea.right, 123000);
    EXPECT_EQ(forms.GetFormW(CXString(u"Not a sheet")), nullptr);

    MSDeviceCapabilities again(MSDeviceCapabilities::STATE_START & ~MSDeviceCapabilities::STATE_FORMS_ADDED);
    again.Initialize(printer_.Handle(), false);
    again.IntegrateSourceData(*integrator_);
    EXPECT_EQ(CForms(printer_.Handle(), true).GetNumForms(), before + 2) << "none twice";
}

TEST_F(CapabilitySources, TheFormsCrcsFollowTheSpoolersAndTheUsersSizes)
{
    EXPECT_EQ(MSDeviceCapabilities::GetFormsCRC(nullptr), CapabilityBlobs::kBlobCrcSeed);
    const CForms forms(printer_.Handle(), true);
    EXPECT_EQ(MSDeviceCapabilities::GetFormsCRC(&forms), Crc32::Calculate(forms.GetFormTableBytes(), 0x534B47B9));

    // In the spooler (as every object starts) the user's sizes do not count.
    MSDeviceCapabilities spooler;
    spooler.Initialize(printer_.Handle(), false);
    EXPECT_EQ(spooler.GetCustomFormsCRC(), CapabilityBlobs::kBlobCrcSeed);

    DriverLoadedContext::SetSpoolerContextOverride(false);
    MSDeviceCapabilities application(MSDeviceCapabilities::STATE_START & ~MSDeviceCapabilities::STATE_SPOOLER);
    application.Initialize(printer_.Handle(), false);
    EXPECT_EQ(application.GetCustomFormsCRC(), CapabilityBlobs::kBlobCrcSeed) << "no sizes yet";
    const User user(CXString(u"PrinterDriver"));
    user.StoreUserDataLongInRegistry(CXString(u"Talvo Custom Paper Sizes\\Postcard 100"),
                                     CXString(u"WidthInThousandthsOfAMillimeter"), true, 100000, false);
    const std::uint32_t one = application.GetCustomFormsCRC();
    EXPECT_NE(one, CapabilityBlobs::kBlobCrcSeed);
    user.StoreUserDataLongInRegistry(CXString(u"Talvo Custom Paper Sizes\\Postcard 100"), CXString(u"IsMetricUnits"),
                                     true, 1, false);
    EXPECT_NE(application.GetCustomFormsCRC(), one);
}

// The cache store, which the start state never opens, with the store's bit clear.
TEST_F(CapabilitySources, TheCacheStoreKeepsTheChangedBlobsAndGivesBackOnlySoundOnes)
{
    constexpr std::uint32_t kWithStore = MSDeviceCapabilities::STATE_START & ~MSDeviceCapabilities::STATE_CACHE_STORE;
    const std::uint64_t writes = GetProcmonDiagnosticCounter(DIAGNOSTIC_COUNTER_CAPABILITY_CACHE_WRITES);
    {
        MSDeviceCapabilities capabilities(kWithStore);
        capabilities.Initialize(printer_.Handle(), false);
        Integrate(capabilities);
        capabilities.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_PAPER | MSDeviceCapabilities::BLOB_BINS |
                                            MSDeviceCapabilities::BLOB_STAPLE);
        capabilities.SaveChangedBlobs();  // storing is suspended at start: nothing goes in
        capabilities.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_RESOLUTIONS);
        capabilities.SetStoringSuspended(false);
        capabilities.SaveChangedBlobs();
    }
    EXPECT_EQ(GetProcmonDiagnosticCounter(DIAGNOSTIC_COUNTER_CAPABILITY_CACHE_WRITES), writes + 2);

    // The store of the printer's port ("FILE:", made a safe key name).
    DataCache store(printer_.Handle(), CXString(u"FILE_"), false, 0, true);
    ByteBuffer bytes;
    EXPECT_FALSE(store.GetCachedBytesValue(CXString(u"XPaperCaps"), bytes)) << "changed while storing was suspended";
    ASSERT_TRUE(store.GetCachedBytesValue(CXString(u"XResolutions"), bytes));
    EXPECT_TRUE(CapabilityBlobs::ReadResolutionBlob(bytes).has_value());
    EXPECT_EQ(store.GetCachedLongValue(CXString(u"XCapsFlags"), 7), 0x800u);

    MSDeviceCapabilities reader(kWithStore);
    reader.Initialize(printer_.Handle(), false);
    EXPECT_EQ(reader.ReadCapabilityFromBlobs(13, false), S_OK);
    EXPECT_NE(reader.GetBlob(MSDeviceCapabilities::FAMILY_RESOLUTIONS), nullptr);
    EXPECT_EQ(reader.ReadCapabilityFromBlobs(6, false), E_FAIL) << "never stored";
    EXPECT_EQ(reader.ReadCapabilityFromBlobs(99, false), S_OK) << "an index of no blob";
    EXPECT_EQ(reader.GetAvailableBlobMask(false, true), E_FAIL);
    EXPECT_EQ(reader.GetAvailableBlobMaskValue(), MSDeviceCapabilities::BLOB_RESOLUTIONS);
    EXPECT_EQ(reader.LoadCapsFlags(), 0x800u);

    // A damaged stored blob is none; a paper list of other forms is stale.
    bytes[bytes.size() - 1] ^= 0x20;
    store.SetCachedValue(CXString(u"XResolutions"), bytes);
    CapabilityBlobs::PaperBlob paper;
    paper.formsCrc = 0x1234;
    store.SetCachedValue(CXString(u"XPaperCaps"), CapabilityBlobs::WritePaperBlob(paper));
    MSDeviceCapabilities later(kWithStore);
    later.Initialize(printer_.Handle(), false);
    EXPECT_EQ(later.ReadCapabilityFromBlobs(13, false), E_FAIL);
    EXPECT_EQ(later.ReadCapabilityFromBlobs(2, false), S_OK);
    EXPECT_EQ(later.ReadCapabilityFromBlobs(2, true), E_FAIL);

    // Deleting the cached blobs takes every value away, unless storing is suspended.
    later.DeleteCachedBlobs();
    EXPECT_TRUE(store.GetCachedBytesValue(CXString(u"XPaperCaps"), bytes));
    later.SetStoringSuspended(false);
    later.DeleteCachedBlobs();
    EXPECT_FALSE(store.GetCachedBytesValue(CXString(u"XPaperCaps"), bytes));
    EXPECT_EQ(store.GetCachedLongValue(CXString(u"XCapsFlags"), 7), 7u);

    // With the start state the store is never opened.
    MSDeviceCapabilities preset;
    preset.Initialize(printer_.Handle(), false);
    EXPECT_EQ(preset.ReadCapabilityFromBlobs(13, false), E_FAIL);
}

TEST_F(CapabilitySources, ThePersistedBlobsAreTheSixTheDevmodeCarries)
{
    MSDeviceCapabilities capabilities;
    Integrate(capabilities);
    capabilities.RebuildCapabilityBlobs(0xFFFFFFFFu);
    ASSERT_EQ(Held(capabilities).size(), 9u);
    AttributeBytesNameSpacesId nameSpace;
    AttributeBytesIndexedList list;
    ASSERT_TRUE(capabilities.GetPersistentAttributes(nameSpace, list));
    EXPECT_EQ(nameSpace, PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId());
    std::vector<std::uint32_t> ids;
    for (const AttributeBytesIndexedList::Item& item : list)
        ids.push_back(item.id.GetFeatureNumber());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 6, 32, 35, 65514, 65527}));
    const ByteBuffer staple = list.GetDataBlobValue(AttributeBytesFeatureId(30));
    EXPECT_TRUE(staple.empty()) << "media ready, dependent files and staple stay with the object";
}

}  // namespace
