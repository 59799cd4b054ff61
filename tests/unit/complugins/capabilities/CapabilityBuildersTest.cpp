// The builders of the capability blobs, fed by a hand-made data model: the capability interface
// and media handler are the test's, the settings a small real model's.
#include "capabilities/MSDeviceCapabilities.h"

#include "CapabilityTestSupport.h"
#include "FakeDataModel.h"
#include "DevmodeTestSupport.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Locale.h"
#include "t2core/CapabilityInterface.h"
#include "t2core/ConstraintInterface.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"
#include "t2util/TextResourceLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

using namespace DataModelIds;
using Family = MSDeviceCapabilities::Family;
using namespace fakemodel;

std::filesystem::path WriteModel(const testfiles::TempFolder& folder, const std::string& features)
{
    const std::filesystem::path file = folder.Path() / "datamodel.json";
    std::ofstream(file) << R"({"dataModel": 1, "features": [)" << features << "]}";
    return file;
}

class CapabilityBuilders : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUserCountry("DE"); }
    void TearDown() override { platform::SetUserCountry(""); }

    // The object integrated with the fakes over a model of the features given.
    void Integrate(const std::string& features = R"({"feature": "FEAT_COPY_COUNT", "type": "integer",
                                                     "range": [1, 99], "default": 1})")
    {
        model_ = PopulatedDataModel(WriteModel(folder_, features), {});
        integrator_ = std::make_unique<FakeIntegrator>(*model_);
        capabilities_.IntegrateSourceData(*integrator_);
    }

    FakeCapabilities& Capabilities() { return integrator_->capabilities; }
    FakeMedia& Media() { return integrator_->media; }

    CapabilityBlobs::PaperBlob PaperBlob()
    {
        const ByteBuffer* blob = capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_PAPER);
        EXPECT_NE(blob, nullptr);
        return blob ? *CapabilityBlobs::ReadPaperBlob(*blob) : CapabilityBlobs::PaperBlob();
    }
    std::vector<_tag_InputBinRec> Bins()
    {
        const ByteBuffer* blob = capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_BINS);
        EXPECT_NE(blob, nullptr);
        return blob ? *CapabilityBlobs::ReadBinBlob(*blob) : std::vector<_tag_InputBinRec>();
    }

    testfiles::TempFolder folder_{"renps-builders"};
    std::unique_ptr<DataModelManager> model_;
    std::unique_ptr<FakeIntegrator> integrator_;
    MSDeviceCapabilities capabilities_;
};

TEST_F(CapabilityBuilders, ThePaperListSkipsLandscapeAndItsOwnKindsAndAddsTheForms)
{
    Integrate();
    Capabilities().available.insert(Path({FEAT_OUTPUT_PAPER}));
    const ValueId a4 = Media().AddSize(210, 297, PAGE_SIZE_TYPE_STANDARD, 9, u"A4");
    const ValueId letter =
        Media().AddSize(215.9, 279.4, PAGE_SIZE_TYPE_STANDARD, 1, u"Letter", u"", VAL_DISPLAY_UNITS_INCHES);
    const ValueId wide = Media().AddSize(297, 210, PAGE_SIZE_TYPE_STANDARD, 77, u"A4 landscape");
    const ValueId turned = Media().AddSize(100, 200, PAGE_SIZE_TYPE_UNLISTED, 78, u"Turned");
    const ValueId custom = Media().AddSize(100, 200, PAGE_SIZE_TYPE_CUSTOM, 79, u"Custom");
    const ValueId env = Media().AddSize(110, 220, PAGE_SIZE_TYPE_ENVELOPE, 27, u"DL", u"Envelope DL");
    const ValueId form = Media().AddSize(120, 240, PAGE_SIZE_TYPE_WINDOWS_FORM, 130, u"Shown", u"Shop form");
    Capabilities().values[kPaperValues] = {ValueId(VAL_PAGE_SIZE_CUSTOM), form, env, custom, turned, wide, letter, a4};
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_PAPER);

    const CapabilityBlobs::PaperBlob paper = PaperBlob();
    std::vector<std::pair<int, std::u16string>> records;
    for (const PaperDatabaseRecord& r : paper.records)
        records.emplace_back(r.kind, CapabilityBlobs::GetText(r.name).str());
    // Metric sizes first in their kind, the user being in Germany (else Letter, MS id 1, would come
    // first); the envelope named by the spooler too; the Windows form under its form name; the
    // placeholder last.
    const std::vector<std::pair<int, std::u16string>> expected = {
        {PAGE_SIZE_TYPE_STANDARD, u"A4"},
        {PAGE_SIZE_TYPE_STANDARD, u"Letter"},
        {PAGE_SIZE_TYPE_ENVELOPE, u"DL"},
        {PAGE_SIZE_TYPE_NAMED_FORM, u"Envelope DL"},
        {PAGE_SIZE_TYPE_WINDOWS_FORM, u"Shop form"},
        {PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER, CXString(TextResourceLoader::LoadStringW(2704)).str()},
    };
    EXPECT_EQ(records, expected);
    EXPECT_EQ(paper.records[0].width, 2100);
    EXPECT_EQ(paper.records[0].length, 2970);
    EXPECT_EQ(paper.records[3].formNumber, 27) << "the named form's number is the MS id";
    EXPECT_EQ(paper.records.back().msPaperId, 256);
    EXPECT_EQ(paper.records.back().width, 2100) << "A4 for a metric user";
    EXPECT_EQ(paper.formsCrc, CapabilityBlobs::kBlobCrcSeed) << "the CRC of no forms";
}

TEST_F(CapabilityBuilders, ThePaperListKeepsToItsCapacityAndNeedsNoPlaceholderWithACustomSize)
{
    Integrate();
    Capabilities().available.insert(Path({FEAT_OUTPUT_PAPER}));
    std::vector<ValueId> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(Media().AddSize(100 + i, 300, PAGE_SIZE_TYPE_STANDARD, 200 + i, u"Sheet", u"Form"));
    Capabilities().values[kPaperValues] = values;
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_PAPER);
    EXPECT_EQ(PaperBlob().records.size(), 374u) << "every size and its form, up to the capacity";

    Integrate();
    Capabilities().available.insert(Path({FEAT_OUTPUT_PAPER}));
    Capabilities().values[kPaperValues] = {Media().AddSize(100, 200, PAGE_SIZE_TYPE_USER_CUSTOM, 256, u"Mine")};
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_PAPER);
    ASSERT_EQ(PaperBlob().records.size(), 1u) << "a size with MS id 256 takes the placeholder's place";

    // Without an output paper the paper list goes and the media handler forgets its page sizes.
    Capabilities().available.clear();
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_PAPER);
    EXPECT_EQ(capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_PAPER), nullptr);
    EXPECT_EQ(Media().clearedPageSizes, 1);
    EXPECT_NE(capabilities_.GetChangedFlags() & MSDeviceCapabilities::BLOB_PAPER, 0u);
}

TEST_F(CapabilityBuilders, BinsGetTheirWindowsNumbersAndNamesThatTellThemApart)
{
    Integrate();
    Capabilities().available.insert(kTrayValues);
    Capabilities().values[kTrayValues] = {ValueId(VAL_TRAY_BYPASS), ValueId(VAL_TRAY_1), ValueId(VAL_TRAY_2),
                                          ValueId(VAL_TRAY_UPPER), ValueId(VAL_MEDIA_TYPE_LABELS)};
    Media().trayNames = {{VAL_TRAY_1, CXString(u"Tray")}, {VAL_TRAY_2, CXString(u"Tray")},
                         {VAL_TRAY_UPPER, CXString(u"Upper")}, {VAL_TRAY_BYPASS, CXString(u"Bypass")}};
    Media().mediaTypeTrays = {VAL_MEDIA_TYPE_LABELS};
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_BINS);

    std::vector<std::tuple<int, int, std::u16string>> bins;
    for (const _tag_InputBinRec& r : Bins())
        bins.emplace_back(r.bin, r.trayValue, CapabilityBlobs::GetText(r.name).str());
    // Walked last to first: tray 2 takes 257 before tray 1 takes 258. The automatic bin is added
    // and comes first; the second "Tray" by bin number is told apart.
    const std::vector<std::tuple<int, int, std::u16string>> expected = {
        {15, VAL_TRAY_AUTO_SELECT, CXString(TextResourceLoader::LoadStringW(1514)).str()},
        {1, VAL_TRAY_UPPER, u"Upper"},
        {4, VAL_TRAY_BYPASS, u"Bypass"},
        {257, VAL_TRAY_2, u"Tray"},
        {258, VAL_TRAY_1, u"Tr~1"},
        {VAL_MEDIA_TYPE_LABELS, VAL_MEDIA_TYPE_LABELS, u"Media type labels"},
    };
    EXPECT_EQ(bins, expected);
    EXPECT_EQ(Media().mappedBins.at(VAL_TRAY_1), 258) << "each bin was recorded with the media handler";

    // A tray of the stored mapping replaces the device's bin of its number and adds the others.
    Media().mappingEnabled = true;
    Media().mapped = {captest::Bin(4, VAL_TRAY_2, u"Manual sheets"), captest::Bin(300, VAL_TRAY_1, u"Big")};
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_BINS);
    const std::vector<_tag_InputBinRec> mapped = Bins();
    ASSERT_EQ(mapped.size(), 7u);
    EXPECT_EQ(mapped[2].bin, 4);
    EXPECT_EQ(mapped[2].trayValue, VAL_TRAY_2);
    EXPECT_EQ(CapabilityBlobs::GetText(mapped[2].name), CXString(u"Manual sheets"));
    EXPECT_EQ(mapped[5].bin, 300);
}

TEST_F(CapabilityBuilders, NamesThatCollideOftenGetNumberedSuffixesCutToTheirField)
{
    Integrate();
    Capabilities().available.insert(kTrayValues);
    Capabilities().values[kTrayValues] = {ValueId(VAL_TRAY_1), ValueId(VAL_TRAY_2), ValueId(VAL_TRAY_3),
                                          ValueId(VAL_TRAY_4), ValueId(VAL_TRAY_AUTO_SELECT)};
    for (const int tray : {VAL_TRAY_1, VAL_TRAY_2, VAL_TRAY_3})
        Media().trayNames[tray] = CXString(u"A very long tray name ABC");  // longer than the field
    Media().trayNames[VAL_TRAY_4] = CXString(u"T");
    Media().trayNames[VAL_TRAY_AUTO_SELECT] = CXString(u"T");
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_BINS);
    std::vector<std::u16string> names;
    for (const _tag_InputBinRec& r : Bins())
        names.push_back(CapabilityBlobs::GetText(r.name).str());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"T", u"~1", u"A very long tray name A", u"A very long tray name~1",
                                                 u"A very long tray name~2"}));
}

TEST_F(CapabilityBuilders, TheDeviceWordsComeFromTheModelsFeatures)
{
    Integrate();
    Capabilities().available = {Path({FEAT_COLLATION}), Path({FEAT_COPY_COUNT}), Path({FEAT_SIDES_IMAGED})};
    Capabilities().values[Path({FEAT_COLLATION})] = {ValueId(VAL_COLLATED), ValueId(VAL_UNCOLLATED)};
    Capabilities().values[Path({FEAT_SIDES_IMAGED})] = {ValueId(VAL_SIMPLEX), ValueId(VAL_DUPLEX_LONG_EDGE)};
    Capabilities().ranges[Path({FEAT_COPY_COUNT})] = {1, 50000};
    Media().mappingEnabled = true;
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_DEVICE_WORDS);
    const DeviceCapabilityWords words =
        *CapabilityBlobs::ReadDeviceWordsBlob(*capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_DEVICE_WORDS));
    EXPECT_EQ(words.flags, DeviceCapabilityWords::COLLATE | DeviceCapabilityWords::COPIES |
                               DeviceCapabilityWords::DUPLEX | DeviceCapabilityWords::TRAY_MAPPING);
    EXPECT_EQ(words.collate, 1u);
    EXPECT_EQ(words.maxCopies, 9999u) << "at most 9999";
    EXPECT_EQ(words.duplex, 1u);
    EXPECT_EQ(words.flags & DeviceCapabilityWords::EXTENTS, 0u) << "the model keeps no length ranges";
    EXPECT_EQ(words.flags & DeviceCapabilityWords::COLOR, 0u) << "only with the settings services";
}

TEST_F(CapabilityBuilders, TheDefaultResolutionHasOrderClassZero)
{
    struct Case {
        const char* name;
        std::string feature;
        std::vector<std::tuple<int, int, int>> expected;  // class, x, y
        bool has200;
    };
    const Case cases[] = {
        {"the model's default",
         R"({"feature": 94, "type": "resolution", "values": [[300, 300], [1200, 1200], [200, 200]],
             "default": [1200, 1200]})",
         {{0, 1200, 1200}, {1, 300, 300}, {2, 200, 200}}, true},
        {"600 by 600 when no value is the default",
         R"({"feature": 94, "type": "resolution", "values": [[300, 300], [600, 600]], "default": [300, 300]},
            {"feature": "FEAT_COPY_COUNT", "type": "integer", "range": [1, 2], "default": 1})",
         {{0, 300, 300}, {1, 600, 600}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Integrate(c.feature);
        Capabilities().available.insert(Path({FEAT_RESOLUTION}));
        capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_RESOLUTIONS);
        const CapabilityBlobs::ResolutionBlob blob =
            *CapabilityBlobs::ReadResolutionBlob(*capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_RESOLUTIONS));
        std::vector<std::tuple<int, int, int>> records;
        for (const ResolutionEnumsRecord& r : blob.records)
            records.emplace_back(r.orderClass, r.crossFeed, r.feed);
        EXPECT_EQ(records, c.expected);
        EXPECT_EQ(blob.has200By200, c.has200);
        EXPECT_EQ(CapabilityBlobs::GetText(blob.records[0].displayText).GetLength() > 0, true);
    }
    // No resolution feature: none to list.
    Integrate();
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_RESOLUTIONS);
    EXPECT_TRUE(
        CapabilityBlobs::ReadResolutionBlob(*capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_RESOLUTIONS))->records.empty());
}

TEST_F(CapabilityBuilders, AnUnchangedRebuildSetsNoFlagAndAChangedResolutionListClearsTheMapping)
{
    Integrate(R"({"feature": 94, "type": "resolution", "values": [[600, 600]], "default": [600, 600]})");
    Capabilities().available.insert(Path({FEAT_RESOLUTION}));
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_RESOLUTIONS);
    EXPECT_EQ(Media().clearedResolutions, 1);
    capabilities_.SaveChangedBlobs();
    EXPECT_EQ(capabilities_.GetChangedFlags(), 0u);
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_RESOLUTIONS);
    EXPECT_EQ(capabilities_.GetChangedFlags(), 0u) << "the same blob: nothing to store again";
    EXPECT_EQ(Media().clearedResolutions, 1);
}

TEST_F(CapabilityBuilders, MediaTypesNeedTheirFeatureAndNameTheirValues)
{
    Integrate();
    const FeatureIdWithContext types = Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_TYPE});
    Capabilities().values[types] = {ValueId(VAL_MEDIA_TYPE_PLAIN), ValueId(VAL_MEDIA_TYPE_LABELS)};
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_MEDIA_TYPES);
    EXPECT_EQ(capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_MEDIA_TYPES), nullptr) << "not available";

    Capabilities().available.insert(Path({FEAT_MEDIA, FEAT_MEDIA_TYPE}));
    capabilities_.RebuildCapabilityBlobs(MSDeviceCapabilities::BLOB_MEDIA_TYPES);
    const std::vector<MediaValueRecord> records =
        *CapabilityBlobs::ReadMediaValueBlob(*capabilities_.GetBlob(MSDeviceCapabilities::FAMILY_MEDIA_TYPES));
    ASSERT_EQ(records.size(), 2u) << "no settings services: no \"printer's choice\" first";
    EXPECT_EQ(CapabilityBlobs::GetText(records[1].name), CXString(u"Media type labels"));
}

}  // namespace
