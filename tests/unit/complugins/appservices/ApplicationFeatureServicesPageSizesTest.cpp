// The page-size and forms side of ApplicationFeatureServices: which dictionary answers and when the
// spooler's forms are synced, the fallbacks by Windows paper number, custom sizes and their names,
// the best match among candidates, and the kind tests.
#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "t2core/DataModelLibraryImport.h"

#include "FakeFeatureSetting.h"
#include "TestFiles.h"
#include "TestPrinter.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2util/CForms.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TextResourceLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DataModelIds;

constexpr int kLetter = DataModelIds::VAL_PAGE_SIZE_LETTER;
constexpr int kA4 = DataModelIds::VAL_PAGE_SIZE_A4;
constexpr int kLegal = VAL_PAGE_SIZE_LEGAL;
constexpr int kLetterSmall = VAL_PAGE_SIZE_LETTERSMALL;
constexpr int kEnv10 = VAL_PAGE_SIZE_ENV_10;
constexpr int kPostcard = VAL_PAGE_SIZE_JAPANESE_POSTCARD;
constexpr int kLetterTransverse = VAL_PAGE_SIZE_LETTER_TRANSVERSE;
constexpr int kMetric = DataModelIds::VAL_DISPLAY_UNITS_METRIC;
constexpr int kInches = DataModelIds::VAL_DISPLAY_UNITS_INCHES;

Dimension Mm(double value)
{
    return Dimension(value, Dimension::Millimeter);
}
Dimension In(double value)
{
    return Dimension(value, Dimension::Inch);
}

FeatureIdWithContext MediaPageSize()
{
    return {FeatureId(DataModelIds::FEAT_MEDIA), FeatureId(DataModelIds::FEAT_PAGE_SIZE)};
}
FeatureIdWithContext MediaDisplayUnits()
{
    return {FeatureId(DataModelIds::FEAT_MEDIA), FeatureId(FEAT_MEDIA_DISPLAY_UNITS)};
}
FeatureIdWithContext OutputPaperPageSize()
{
    return {FeatureId(DataModelIds::FEAT_OUTPUT_PAPER), FeatureId(DataModelIds::FEAT_MEDIA),
            FeatureId(DataModelIds::FEAT_PAGE_SIZE)};
}

PaperDatabaseRecord Record(int kind, int value, int msId, int formNumber, int width, int length, const char16_t* name)
{
    PaperDatabaseRecord record;
    record.kind = kind;
    record.pageSizeValue = value;
    record.msPaperId = static_cast<std::uint16_t>(msId);
    record.formNumber = static_cast<std::uint16_t>(formNumber);
    record.width = width;
    record.length = length;
    record.units = kMetric;
    for (int i = 0; name[i] != u'\0' && i < 63; ++i) {
        record.name[i] = name[i];
    }
    return record;
}

// The data model's settings: option values by path; a path it was not given reads VAL_UNSPECIFIED.
class FakeSettings final : public DataModelSettingsInterface {
public:
    void Set(const FeatureIdWithContext& path, int value, int defaultValue)
    {
        values_[path] = {ValueId(value), ValueId(defaultValue)};
    }
    OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext& path) override
    {
        const auto found = values_.find(path);
        const auto values = found != values_.end() ? found->second : std::pair<ValueId, ValueId>{};
        return OptionFeatureRef(
            std::make_shared<FakeFeatureSetting>(path, FeatureType::Option, values.first, values.second));
    }

private:
    std::map<FeatureIdWithContext, std::pair<ValueId, ValueId>> values_;
};

// The data model's value lists, with what was published appended to them.
class FakeFeatureServices final : public DataModelFeatureServices {
public:
    std::map<FeatureIdWithContext, std::vector<ValueId>> values;
    std::vector<ValueId> published;

    void RegisterForEvents(IObserver&, int, int) override {}
    void UnregisterForEvents(IObserver&, int, int) override {}
    void BeginMassSet() override {}
    void EndMassSet() override {}
    bool IsInMassSet() const override { return false; }
    bool IsFeatureSupported(const FeatureIdWithContext&, bool) const override { return true; }
    CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext&) const override { return {}; }
    ListOfFeaturesRef GetRootListOfFeatures() override { return {}; }
    ListOfFeaturesRef GetSettings(int) override { return {}; }
    OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext&) override { return {}; }
    ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext& feature) const override
    {
        const auto found = values.find(feature);
        return ListOfValuesSettingsReference(found != values.end() ? found->second : std::vector<ValueId>{});
    }
    void PublishAllowedValues(const std::vector<ValueId>& added, const FeatureIdWithContext& feature,
                              bool append) override
    {
        EXPECT_TRUE(append);
        EXPECT_EQ(feature, MediaPageSize());
        values[feature].insert(values[feature].end(), added.begin(), added.end());
        published.insert(published.end(), added.begin(), added.end());
    }
    MediaHandler& GetMediaHandler() override { throw std::logic_error("no media handler in this fake"); }
    int GetSettingsScope() const override { return 0; }
    std::unique_ptr<AttributeTranslatorForXml> GetTpifTranslator(int) override { return nullptr; }
    std::unique_ptr<AttributeBytesListTranslator> GetAttributeBytesListTranslator(int, int, int) override
    {
        return nullptr;
    }
};

// The object under test, fed paper records, counting the loads of them and the openings of the
// forms list, in the units the test chooses.
class PageSizeServices final : public ApplicationFeatureServices {
public:
    PageSizeServices(ProductStringLoader* strings, XDevmode* settings, HANDLE printer)
        : ApplicationFeatureServices(nullptr, strings, settings, printer, nullptr)
    {
    }

    std::vector<PaperDatabaseRecord> records;
    int recordLoads = 0;
    int formsListOpenings = 0;
    int units = kMetric;

    // Stores the data model's interfaces as the model does, without a tray handler in the way.
    void Attach(DataModelSettingsInterface* settings, DataModelFeatureServices* features)
    {
        settings_ = settings;
        featureServices_ = features;
    }
    ValueId GetDefaultMeasurementUnits() override { return ValueId(units); }

protected:
    void LoadPaperRecords(XDevmode&, std::vector<PaperDatabaseRecord>& loaded) override
    {
        ++recordLoads;
        loaded = records;
    }
    std::unique_ptr<CForms> OpenFormsList() override
    {
        ++formsListOpenings;
        return ApplicationFeatureServices::OpenFormsList();
    }
};

// A printer of the simulated spooler, so that product strings and paper records are used.
class PageSizesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        services_.reset();
    }

    // A fresh object over the printer with the built-in product strings.
    PageSizeServices& Make(std::vector<PaperDatabaseRecord> records = {}, bool withStrings = true,
                           bool validPrinter = true)
    {
        services_ = std::make_unique<PageSizeServices>(withStrings ? &strings_ : nullptr, &xdevmode_,
                                                       validPrinter ? printer_ : INVALID_HANDLE_VALUE);
        services_->records = std::move(records);
        return *services_;
    }

    // The standard sizes to build candidates from.
    PageSize Standard(int value)
    {
        if (!sizes_) {
            sizes_ = DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
        }
        const PageSizeDictionaryEntry* entry = sizes_->GetPageSizeEntryRef(ValueId(value));
        EXPECT_NE(entry, nullptr) << value;
        return entry ? PageSize(*entry) : PageSize();
    }
    PageSize Custom(const char16_t* name, int msId)
    {
        Standard(kLetter);
        return PageSize(
            sizes_->AddNewEntry(Mm(100), Mm(100), ValueId(kMetric), PAGE_SIZE_TYPE_CUSTOM, CXString(name), msId, {}));
    }

    testfiles::TestPrinter testPrinter_;
    const HANDLE printer_ = testPrinter_.Handle();
    ProductStringLoader strings_;
    XDevmode xdevmode_;
    std::unique_ptr<PageSizeServices> services_;
    std::unique_ptr<PageSizeDictionary> sizes_;
};

std::vector<int> Values(const std::vector<PageSize>& sizes)
{
    std::vector<int> values;
    for (const PageSize& size : sizes) {
        values.push_back(size.GetValueId().GetNumber());
    }
    return values;
}

// The spooler's "Label" form of 50 x 80 mm, number 300.
PaperDatabaseRecord LabelForm()
{
    return Record(PAGE_SIZE_TYPE_WINDOWS_FORM, 0, 300, 300, 500, 800, u"Label");
}

TEST_F(PageSizesTest, LetterA4AndTheirPaperNumbersNeverWaitForASyncWhileOtherQueriesSyncOnce)
{
    struct Case {
        const char* name;
        std::function<std::vector<PageSize>(PageSizeServices&)> query;
        std::vector<int> expectedValues;  // empty: only the form name is checked
        const char16_t* expectedFormName;
        int expectedLoads;
    };
    const Case cases[] = {
        {"GetPageSize Letter",
         [](auto& s) { return std::vector{s.GetPageSize(ValueId(kLetter))}; },
         {kLetter},
         u"Letter",
         0},
        {"GetPageSize A4", [](auto& s) { return std::vector{s.GetPageSize(ValueId(kA4))}; }, {kA4}, u"A4", 0},
        {"GetPageSize Legal",
         [](auto& s) { return std::vector{s.GetPageSize(ValueId(kLegal))}; },
         {kLegal},
         u"Legal",
         1},
        {"by MS id 1", [](auto& s) { return s.GetPageSizesByMsId(1, false); }, {kLetter}, u"Letter", 0},
        {"by MS id 9", [](auto& s) { return s.GetPageSizesByMsId(9, false); }, {kA4}, u"A4", 0},
        {"by MS id 5", [](auto& s) { return s.GetPageSizesByMsId(5, true); }, {kLegal}, u"Legal", 1},
        {"by MS id of the form", [](auto& s) { return s.GetPageSizesByMsId(300, true); }, {}, u"Label", 1},
        // The product's own sizes are Letter and A4 alone: Letter Small and Note are not asked for.
        {"by Letter's dimensions",
         [](auto& s) { return s.GetPageSizesByDimensions(In(8.5), In(11), true, true); },
         {kLetter},
         u"Letter",
         0},
        {"by the form's dimensions",
         [](auto& s) { return s.GetPageSizesByDimensions(Mm(50), Mm(80), false, false); },
         {},
         u"Label",
         1},
        {"by the name A4", [](auto& s) { return s.GetPageSizesByName(CXString(u"a4")); }, {kA4}, u"A4", 0},
        {"by the name Legal", [](auto& s) { return s.GetPageSizesByName(CXString(u"Legal")); }, {kLegal}, u"Legal", 1},
        {"by the form's name", [](auto& s) { return s.GetPageSizesByName(CXString(u"Label")); }, {}, u"Label", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSizeServices& services = Make({LabelForm()});
        const std::vector<PageSize> sizes = c.query(services);
        ASSERT_EQ(sizes.size(), 1u);
        if (!c.expectedValues.empty()) {
            EXPECT_EQ(Values(sizes), c.expectedValues);
        }
        EXPECT_EQ(sizes[0].GetMsFormName(), CXString(c.expectedFormName));
        EXPECT_EQ(services.recordLoads, c.expectedLoads);
        // The forms dictionary is made by the sync alone.
        EXPECT_EQ(services.GetFormsDictionary() != nullptr, c.expectedLoads > 0);
    }
}

TEST_F(PageSizesTest, ASyncThatFoundRecordsIsKeptUntilThePageSizeDataIsCleared)
{
    PageSizeServices& services = Make({LabelForm()});
    services.GetPageSize(ValueId(kLegal));
    services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_WINDOWS_FORM);
    services.AnyExist(Mm(50), Mm(80));
    EXPECT_EQ(services.recordLoads, 1);
    EXPECT_TRUE(services.IsFormsSynced());

    services.SyncFormsDatabase(true, false);
    EXPECT_EQ(services.recordLoads, 2);

    PageSizeDictionary* primary = services.GetPrimaryDictionary();
    services.ClearPageSizeData();
    EXPECT_FALSE(services.IsFormsSynced());
    EXPECT_EQ(services.GetFormsDictionary(), nullptr);
    EXPECT_TRUE(services.GetPaperRecords().empty());
    EXPECT_EQ(services.GetPrimaryDictionary(), primary);
    services.GetPageSize(ValueId(kLegal));
    EXPECT_EQ(services.recordLoads, 3);
}

TEST_F(PageSizesTest, ASyncThatFoundNoRecordsTriesAgainAndNoneIsTriedWithoutAPrinter)
{
    PageSizeServices& empty = Make();
    empty.GetPageSize(ValueId(kLegal));
    empty.GetPageSize(ValueId(kLegal));
    EXPECT_EQ(empty.recordLoads, 2);
    EXPECT_FALSE(empty.IsFormsSynced());

    PageSizeServices& noPrinter = Make({LabelForm()}, true, false);
    EXPECT_EQ(noPrinter.GetPageSize(ValueId(kLegal)).GetValueId(), ValueId(kLegal));
    EXPECT_FALSE(noPrinter.AnyExist(Mm(50), Mm(80)));
    EXPECT_EQ(noPrinter.recordLoads, 0);
}

TEST_F(PageSizesTest, AnAttachedDataModelStopsUnforcedSyncs)
{
    FakeSettings settings;
    PageSizeServices& services = Make({LabelForm()});
    services.Attach(&settings, nullptr);
    EXPECT_FALSE(services.AnyExist(Mm(50), Mm(80)));
    EXPECT_EQ(services.recordLoads, 0);
    EXPECT_TRUE(services.IsFormsSynced());
    services.SyncFormsDatabase(true, false);
    EXPECT_EQ(services.recordLoads, 1);
    EXPECT_TRUE(services.AnyExist(Mm(50), Mm(80)));
}

TEST_F(PageSizesTest, DictionariesAreMadeOnceAndBindTheTextResourcesOnlyWithUsableProductStrings)
{
    PageSizeServices& services = Make();
    TextResourceLoader::Initialize(nullptr, false);
    services.GetPrimaryPageSizeDictionary(true);
    PageSizeDictionary* primary = services.GetPrimaryDictionary();
    EXPECT_EQ(TextResourceLoader::BoundPrinter(), printer_);
    // With product strings the primary dictionary holds the product's sizes only.
    EXPECT_TRUE(primary->Exists(ValueId(kLetter)));
    EXPECT_FALSE(primary->Exists(ValueId(kLegal)));
    services.GetPrimaryPageSizeDictionary(false);
    EXPECT_EQ(services.GetPrimaryDictionary(), primary);

    services.GetFormsPageSizeDictionary(true);
    EXPECT_TRUE(services.GetFormsDictionary()->Exists(ValueId(kLegal)));

    struct Case {
        const char* name;
        bool withStrings;
        bool validPrinter;
        bool useStrings;
    };
    const Case unbound[] = {
        {"not asked for", true, true, false},
        {"no product strings", false, true, true},
        {"no printer", true, false, true},
    };
    for (const Case& c : unbound) {
        SCOPED_TRACE(c.name);
        TextResourceLoader::Initialize(nullptr, false);
        PageSizeServices& plain = Make({}, c.withStrings, c.validPrinter);
        plain.GetPrimaryPageSizeDictionary(c.useStrings);
        EXPECT_EQ(TextResourceLoader::BoundPrinter(), nullptr);
        // Without product strings every standard size is the primary dictionary's.
        EXPECT_TRUE(plain.GetPrimaryDictionary()->Exists(ValueId(kLegal)));
    }
}

TEST_F(PageSizesTest, FormsAndCustomSizesAreNamedWithTheProductStringOnlyWhenItCanBeUsed)
{
    struct Case {
        const char* name;
        bool withStrings;
        bool validPrinter;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"product strings and a printer", true, true, u"Custom (50 x 80 mm)"},
        {"no product strings", false, true, u"50 x 80 mm"},
        {"no printer", true, false, u"50 x 80 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSizeServices& services = Make({}, c.withStrings, c.validPrinter);
        const PageSize form =
            services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Label"));
        EXPECT_EQ(form.GetPageSizeType(), PAGE_SIZE_TYPE_WINDOWS_FORM);
        EXPECT_EQ(form.GetDisplayString(), CXString(c.expected));
        EXPECT_EQ(form.GetMsFormName(), CXString(u"Label"));
        EXPECT_EQ(form.GetMsId(), 300);

        const PageSize custom = services.AddCustomPageSize(Mm(50), Mm(80), CXString(), 0, PAGE_SIZE_TYPE_CUSTOM, true);
        EXPECT_EQ(custom.GetDisplayString(), CXString(c.expected));
        EXPECT_EQ(custom.GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
        EXPECT_GE(custom.GetMsId(), 10000);
        EXPECT_EQ(custom.GetUnits(), ValueId(kMetric));
    }
}

TEST_F(PageSizesTest, AddNewMsFormKindsNamesAndTheSyncedFlag)
{
    PageSizeServices& services = Make();
    const PageSize named =
        services.AddNewMsForm(Mm(60), Mm(90), ValueId(VAL_DISPLAY_UNITS_FORM), false, 0, CXString(u"Card"));
    EXPECT_EQ(named.GetPageSizeType(), PAGE_SIZE_TYPE_NAMED_FORM);
    EXPECT_EQ(named.GetDisplayString(), CXString(u"Card"));  // no display name of its own
    EXPECT_FALSE(services.IsFormsSynced());

    const PageSize form =
        services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Label"));
    EXPECT_TRUE(services.IsFormsSynced());
    // The same form again is the entry made the first time.
    const PageSize again =
        services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Label"));
    EXPECT_EQ(again.GetValueId(), form.GetValueId());
    EXPECT_EQ(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_WINDOWS_FORM).size(), 1u);
}

TEST_F(PageSizesTest, AddCustomPageSizeKeepsAGivenNameAndIdAndPublishesOnlyWhenAsked)
{
    FakeFeatureServices features;
    PageSizeServices& services = Make();
    services.Attach(nullptr, &features);
    services.units = kInches;

    const PageSize named =
        services.AddCustomPageSize(In(5), In(7), CXString(u"Photo"), 12345, PAGE_SIZE_TYPE_USER_CUSTOM, false);
    EXPECT_EQ(named.GetDisplayString(), CXString(u"Photo"));
    EXPECT_EQ(named.GetMsId(), 12345);
    EXPECT_EQ(named.GetUnits(), ValueId(kInches));
    EXPECT_TRUE(features.published.empty());

    const PageSize unnamed = services.AddCustomPageSize(In(5), In(7.5), CXString(), -1, PAGE_SIZE_TYPE_CUSTOM, true);
    EXPECT_EQ(unnamed.GetDisplayString(), CXString(u"Custom (5 x 7.5 in)"));
    EXPECT_GE(unnamed.GetMsId(), 10000);
    EXPECT_NE(unnamed.GetMsId(), 12345);
    ASSERT_EQ(features.published.size(), 1u);
    EXPECT_EQ(features.published[0], unnamed.GetValueId());

    // Without feature services nothing is published and nothing fails.
    PageSizeServices& alone = Make();
    EXPECT_NO_THROW(alone.AddCustomPageSize(In(5), In(7), CXString(), 0, PAGE_SIZE_TYPE_CUSTOM, true));
}

TEST_F(PageSizesTest, SyncWalksThePaperRecordsByKind)
{
    PageSizeServices& services = Make();
    const PageSize card =
        services.AddNewMsForm(Mm(60), Mm(90), ValueId(VAL_DISPLAY_UNITS_FORM), false, 0, CXString(u"Card"));
    services.records = {
        LabelForm(),
        Record(PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER, kLetter, 256, 256, 2159, 2794, u"Custom size"),
        Record(PAGE_SIZE_TYPE_USER_CUSTOM, 0, 10500, 0, 1000, 1500, u"My size"),
        Record(PAGE_SIZE_TYPE_STANDARD, kLegal, 500, 500, 2159, 3556, u"US Legal"),
        Record(PAGE_SIZE_TYPE_STANDARD, kLetter, 1, 1, 2159, 2794, u"Letter"),
        Record(PAGE_SIZE_TYPE_NAMED_FORM, card.GetValueId().GetNumber(), 301, 301, 600, 900, u"Card"),
        Record(PAGE_SIZE_TYPE_STANDARD, 99999, 7, 7, 1000, 1000, u"Unknown"),
    };
    services.SyncFormsDatabase(true, false);
    PageSizeDictionary& forms = *services.GetFormsDictionary();

    const std::vector<PageSize> windowsForms = services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_WINDOWS_FORM);
    ASSERT_EQ(windowsForms.size(), 1u);
    EXPECT_EQ(windowsForms[0].GetMsFormName(), CXString(u"Label"));
    EXPECT_EQ(windowsForms[0].GetMsId(), 300);
    EXPECT_EQ(windowsForms[0].GetUnits(), ValueId(VAL_DISPLAY_UNITS_FORM));
    EXPECT_NEAR(windowsForms[0].GetWidth().GetValue(Dimension::Millimeter), 50.0, 1e-9);
    EXPECT_NEAR(windowsForms[0].GetLength().GetValue(Dimension::Millimeter), 80.0, 1e-9);
    // The placeholder adds nothing; saved custom sizes are the spooler process's business.
    EXPECT_TRUE(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER).empty());
    EXPECT_TRUE(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_USER_CUSTOM).empty());
    // A standard size takes the spooler's form name when it shows another.
    EXPECT_EQ(forms.GetPageSizeEntryRef(ValueId(kLegal))->GetMsFormName(), CXString(u"US Legal"));
    EXPECT_EQ(forms.GetPageSizeEntryRef(ValueId(kLetter))->GetMsFormName(), CXString(u"Letter"));
    // A size without a paper number takes the record's; one with a number keeps it.
    EXPECT_EQ(forms.GetPageSizeEntryRef(card.GetValueId())->GetMsId(), 301);
    EXPECT_EQ(forms.GetPageSizeEntryRef(ValueId(kLegal))->GetMsId(), 5);

    // Syncing again adds no second Label.
    services.SyncFormsDatabase(true, false);
    EXPECT_EQ(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_WINDOWS_FORM).size(), 1u);
}

TEST_F(PageSizesTest, InTheSpoolerSavedCustomSizesAreSyncedAndProductStringsOnlyWhenAsked)
{
    DriverLoadedContext::SetSpoolerContextOverride(true);
    TextResourceLoader::Initialize(nullptr, false);
    PageSizeServices& services = Make({Record(PAGE_SIZE_TYPE_USER_CUSTOM, 0, 10500, 0, 1000, 1500, u"My size")});
    services.units = kInches;
    services.SyncFormsDatabase(false, false);
    const HANDLE boundUnasked = TextResourceLoader::BoundPrinter();
    services.SyncFormsDatabase(true, false);
    const std::vector<PageSize> saved = services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_USER_CUSTOM);

    PageSizeServices& asked = Make();
    asked.SyncFormsDatabase(false, true);
    const HANDLE boundAsked = TextResourceLoader::BoundPrinter();
    DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);

    EXPECT_EQ(boundUnasked, nullptr);
    EXPECT_EQ(boundAsked, printer_);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].GetDisplayString(), CXString(u"My size"));
    EXPECT_EQ(saved[0].GetMsId(), 10500);
    EXPECT_EQ(saved[0].GetUnits(), ValueId(kInches));
    EXPECT_NEAR(saved[0].GetWidth().GetValue(Dimension::Millimeter), 100.0, 1e-9);
}

TEST_F(PageSizesTest, ByMsIdFallsBackToThePaperRecordsWhereThePlaceholderMarksACustomId)
{
    struct Case {
        const char* name;
        int msId;
        bool noFallback;
        std::vector<int> expected;
        int formsListOpenings;
    };
    const Case cases[] = {
        {"no paper number", 0, false, {}, 0},        {"a dictionary entry", 5, false, {kLegal}, 0},
        {"a record's size", 400, true, {kLegal}, 0}, {"the placeholder", 256, false, {}, 0},
        {"unknown, no fallback", 4000, true, {}, 0}, {"unknown", 4000, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSizeServices& services =
            Make({Record(PAGE_SIZE_TYPE_STANDARD, kLegal, 5, 400, 2159, 3556, u"Legal Plus"),
                  Record(PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER, kLetter, 256, 256, 2159, 2794, u"Custom size")});
        services.SyncFormsDatabase(false, false);
        std::vector<PageSize> sizes{Standard(kA4)};
        services.CollectPageSizesByMsId(services.GetFormsDictionary(), c.msId, c.noFallback, sizes);
        EXPECT_EQ(Values(sizes), c.expected);
        EXPECT_EQ(services.formsListOpenings, c.formsListOpenings);
    }

    PageSizeServices& services =
        Make({Record(PAGE_SIZE_TYPE_CUSTOM_PLACEHOLDER, kLetter, 256, 256, 2159, 2794, u"Custom size")});
    EXPECT_TRUE(services.IsCustomMsPaperId(256));
    EXPECT_TRUE(services.IsCustomMsPaperId(10000));
    EXPECT_FALSE(services.IsCustomMsPaperId(1));
    EXPECT_FALSE(services.IsCustomMsPaperId(5));
}

TEST_F(PageSizesTest, ByMsIdFallsBackToTheSpoolersFormByItsDimensions)
{
    PageSizeServices& services = Make();
    {
        CForms spooler(printer_, true);
        ASSERT_TRUE(spooler.AddFormW(0, CXString(u"Label 50x80"), 50000, 80000, RECTL{0, 0, 50000, 80000}));
    }
    CForms forms(printer_, true);
    const _TLV_FORM_INFO* label = forms.GetFormW(CXString(u"Label 50x80"));
    ASSERT_NE(label, nullptr);

    const std::vector<PageSize> sizes = services.GetPageSizesByMsId(label->number, false);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_EQ(sizes[0].GetDisplayString(), CXString(u"Custom (50 x 80 mm)"));
    EXPECT_EQ(services.formsListOpenings, 1);
    // The custom size made for it answers the next time, and the list is not opened again.
    EXPECT_EQ(Values(services.GetPageSizesByMsId(label->number, false)), Values(sizes));
    EXPECT_EQ(services.formsListOpenings, 1);
    EXPECT_TRUE(services.GetPageSizesByMsId(forms.GetNumForms() + 1, false).empty());
}

TEST_F(PageSizesTest, ByDimensionsFiltersByTheAllowedValuesAndAddsACustomSizeWhenNothingIsLeft)
{
    FakeFeatureServices features;
    features.values[MediaPageSize()] = {ValueId(kLetter), ValueId(kA4)};
    PageSizeServices& services = Make();
    services.Attach(nullptr, &features);
    services.GetFormsPageSizeDictionary(true);
    PageSizeDictionary* forms = services.GetFormsDictionary();

    std::vector<PageSize> sizes;
    services.CollectPageSizesByDimensions(forms, In(8.5), In(11), false, false, sizes);
    EXPECT_GE(sizes.size(), 3u);  // Letter, Letter Small, Note
    sizes.clear();
    services.CollectPageSizesByDimensions(forms, In(8.5), In(11), true, false, sizes);
    EXPECT_EQ(Values(sizes), std::vector<int>{kLetter});

    // Legal is not allowed: a custom size of Legal's dimensions takes its place and is published,
    // so that the next query finds it rather than making another.
    sizes.clear();
    services.CollectPageSizesByDimensions(forms, In(8.5), In(14), true, true, sizes);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_EQ(features.published, std::vector<ValueId>{sizes[0].GetValueId()});
    std::vector<PageSize> again;
    services.CollectPageSizesByDimensions(forms, In(8.5), In(14), true, true, again);
    EXPECT_EQ(Values(again), Values(sizes));

    // Without a dictionary nothing happens.
    std::vector<PageSize> untouched{Standard(kA4)};
    services.CollectPageSizesByDimensions(nullptr, In(8.5), In(11), true, true, untouched);
    EXPECT_EQ(Values(untouched), std::vector<int>{kA4});
}

TEST_F(PageSizesTest, ByDimensionsWithoutFeatureServicesKeepsOnlySizesWithAPaperNumberOnceRecordsExist)
{
    PageSizeServices& services = Make();
    services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), false, 0, CXString(u"Unnumbered"));
    services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), false, 302, CXString(u"Numbered"));
    std::vector<PageSize> sizes;
    services.CollectPageSizesByDimensions(services.GetFormsDictionary(), Mm(50), Mm(80), true, false, sizes);
    EXPECT_EQ(sizes.size(), 2u);

    services.records = {LabelForm()};
    services.SyncFormsDatabase(true, false);
    sizes.clear();
    services.CollectPageSizesByDimensions(services.GetFormsDictionary(), Mm(50), Mm(80), true, false, sizes);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].GetMsFormName(), CXString(u"Numbered"));
    EXPECT_EQ(sizes[1].GetMsFormName(), CXString(u"Label"));
}

TEST_F(PageSizesTest, AFlaggedEntryIsSkippedByQueriesButComesBackByValueAsACustomSize)
{
    PageSizeServices& services = Make();
    const PageSize form =
        services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), false, 303, CXString(u"Label"));
    PageSizeDictionary& forms = *services.GetFormsDictionary();
    forms.GetPageSizeEntryRef(form.GetValueId())->SetFlaggedForDeletion(true);
    forms.GetPageSizeEntryRef(ValueId(kLegal))->SetFlaggedForDeletion(true);

    EXPECT_FALSE(services.Exists(form.GetValueId()));
    EXPECT_TRUE(services.Exists(ValueId(kLetter)));
    EXPECT_FALSE(services.Exists(ValueId(99999)));
    EXPECT_FALSE(services.AnyExist(Mm(50), Mm(80)));
    EXPECT_TRUE(services.GetPageSizesByName(CXString(u"Label")).empty());
    EXPECT_TRUE(services.GetPageSizesByMsId(303, true).empty());
    EXPECT_TRUE(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_NAMED_FORM).empty());
    std::vector<PageSize> sizes;
    services.CollectPageSizesByDimensions(&forms, In(8.5), In(14), false, false, sizes);
    EXPECT_TRUE(sizes.empty());

    const PageSize legal = services.GetPageSize(ValueId(kLegal));
    EXPECT_EQ(legal.GetValueId(), ValueId(kLegal));
    EXPECT_EQ(legal.GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    const PageSizeDictionaryEntry* entry = forms.GetPageSizeEntryRef(ValueId(kLegal));
    EXPECT_FALSE(entry->IsFlaggedForDeletion());
    EXPECT_EQ(entry->GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_FALSE(services.Exists(form.GetValueId()));
    EXPECT_EQ(services.MakePageSizeFromDictionary(&forms, form.GetValueId()).GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_TRUE(services.Exists(form.GetValueId()));

    // Nothing to answer from gives the empty page size.
    EXPECT_EQ(services.MakePageSizeFromDictionary(nullptr, ValueId(kLetter)).GetValueId(), ValueId());
    EXPECT_EQ(services.GetPageSize(ValueId(99999)).GetValueId(), ValueId());
}

TEST_F(PageSizesTest, CompositeKindsAreAnsweredPartByPartInOrder)
{
    PageSizeServices& services = Make();
    const PageSize named =
        services.AddNewMsForm(Mm(60), Mm(90), ValueId(VAL_DISPLAY_UNITS_FORM), false, 0, CXString(u"Card"));
    const std::vector<PageSize> standard = services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_STANDARD);
    const std::vector<PageSize> envelopes = services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_ENVELOPE);
    ASSERT_FALSE(standard.empty());
    ASSERT_FALSE(envelopes.empty());

    std::vector<int> expected = Values(standard);
    const std::vector<int> envelopeValues = Values(envelopes);
    expected.insert(expected.end(), envelopeValues.begin(), envelopeValues.end());
    EXPECT_EQ(Values(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE)), expected);
    expected.push_back(named.GetValueId().GetNumber());
    EXPECT_EQ(Values(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_ANY_NAMED)), expected);

    std::vector<int> standardOrNamed = Values(standard);
    standardOrNamed.push_back(named.GetValueId().GetNumber());
    EXPECT_EQ(Values(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM)), standardOrNamed);

    const PageSize custom = services.AddCustomPageSize(Mm(70), Mm(70), CXString(), 0, PAGE_SIZE_TYPE_CUSTOM, false);
    const PageSize form =
        services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Label"));
    const PageSize saved =
        services.AddCustomPageSize(Mm(80), Mm(80), CXString(u"Saved"), 0, PAGE_SIZE_TYPE_USER_CUSTOM, false);
    EXPECT_EQ(Values(services.GetPageSizesByPageSizeType(PAGE_SIZE_TYPE_ANY_CUSTOM)),
              (std::vector<int>{saved.GetValueId().GetNumber(), custom.GetValueId().GetNumber(),
                                form.GetValueId().GetNumber()}));
}

TEST_F(PageSizesTest, BestMatchAmongCandidates)
{
    enum class Data { None, Metric, Inches };
    struct Case {
        const char* name;
        std::vector<int> candidates;  // 0: a custom size "C1", -1: a custom size "C2"
        int mediaType;
        bool byDefaultUnits;
        Data data;     // the data model's default units (feature 238), or no data model
        int units;     // the object's default units without a data model
        int current;   // the job's page size (477 > 210 > 168)
        int expected;  // as in candidates
    };
    const int plain = DataModelIds::VAL_MEDIA_TYPE_PLAIN;
    const int envelope = DataModelIds::VAL_MEDIA_TYPE_ENVELOPE;
    const Case cases[] = {
        {"one candidate", {kEnv10}, plain, true, Data::Metric, kMetric, kLetter, kEnv10},
        {"default units metric", {kEnv10, kLetterTransverse}, plain, true, Data::Metric, kInches, 0, kA4},
        {"default units inches", {kEnv10, kLetterTransverse}, plain, true, Data::Inches, kMetric, 0, kLetter},
        {"no data model, metric", {kEnv10, kLetterTransverse}, plain, true, Data::None, kMetric, 0, kA4},
        {"no data model, inches", {kEnv10, kLetterTransverse}, plain, true, Data::None, kInches, 0, kLetter},
        {"envelope media", {kLetter, kEnv10, kPostcard}, envelope, false, Data::Metric, kMetric, kLetter, kEnv10},
        {"envelope media, no envelope", {kLetter, kA4}, envelope, false, Data::Metric, kMetric, kA4, kA4},
        {"the job's page size", {kLetter, kA4}, plain, false, Data::Metric, kMetric, kA4, kA4},
        {"first standard sheet",
         {kEnv10, kLetterTransverse, 0, kLetter, kA4},
         plain,
         false,
         Data::Metric,
         kMetric,
         kLegal,
         kLetter},
        {"last kept kind", {kEnv10, 0, -1}, plain, false, Data::Metric, kMetric, kLegal, -1},
        {"nothing kept", {kEnv10, kLetterTransverse}, plain, false, Data::Metric, kMetric, kLegal, kEnv10},
        {"no data model walks", {kEnv10, kLetterSmall, kLetter}, plain, false, Data::None, kMetric, 0, kLetterSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettings settings;
        settings.Set(MediaDisplayUnits(), kMetric, c.data == Data::Inches ? kInches : kMetric);
        settings.Set(OutputPaperPageSize(), c.current, kLetter);
        PageSizeServices& services = Make();
        services.units = c.units;
        if (c.data != Data::None) {
            services.Attach(&settings, nullptr);
        }
        std::map<int, PageSize> customs{{0, Custom(u"C1", 10001)}, {-1, Custom(u"C2", 10002)}};
        std::vector<PageSize> candidates;
        for (int value : c.candidates) {
            candidates.push_back(value <= 0 ? customs.at(value) : Standard(value));
        }
        const int expected = c.expected <= 0 ? customs.at(c.expected).GetValueId().GetNumber() : c.expected;

        const PageSize best =
            services.GetBestMatchPageSize(In(8.5), In(11), ValueId(c.mediaType), c.byDefaultUnits, &candidates);
        EXPECT_EQ(best.GetValueId().GetNumber(), expected);
        EXPECT_EQ(candidates.front().GetValueId().GetNumber(), expected);
        EXPECT_EQ(candidates.size(), c.candidates.size());
    }
}

TEST_F(PageSizesTest, BestMatchWithoutCandidatesTakesThoseOfTheDimensions)
{
    PageSizeServices& services = Make();
    EXPECT_EQ(services.GetBestMatchPageSize(Mm(210), Mm(297), ValueId(), false, nullptr).GetValueId(), ValueId(kA4));

    std::vector<PageSize> candidates;
    const PageSize odd = services.GetBestMatchPageSize(Mm(123), Mm(45), ValueId(), false, &candidates);
    EXPECT_EQ(odd.GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_EQ(odd.GetDisplayString(), CXString(u"Custom (123 x 45 mm)"));
    EXPECT_EQ(Values(candidates), Values({odd}));
}

TEST_F(PageSizesTest, ContainsTests)
{
    PageSizeServices& services = Make();
    const PageSize form =
        services.AddNewMsForm(Mm(50), Mm(80), ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Label"));
    const PageSize named =
        services.AddNewMsForm(Mm(60), Mm(90), ValueId(VAL_DISPLAY_UNITS_FORM), false, 0, CXString(u"Card"));
    const PageSize letter = Standard(kLetter);
    const PageSize env10 = Standard(kEnv10);
    const PageSize postcard = Standard(kPostcard);
    const PageSize custom = Custom(u"C1", 10001);

    struct TypeCase {
        const char* name;
        std::vector<PageSize> sizes;
        int kind;
        bool expected;
    };
    const TypeCase typeCases[] = {
        {"empty", {}, PAGE_SIZE_TYPE_STANDARD, false},
        {"empty composite", {}, PAGE_SIZE_TYPE_ANY_CUSTOM, false},
        {"standard", {env10, letter}, PAGE_SIZE_TYPE_STANDARD, true},
        {"envelope", {letter, env10}, PAGE_SIZE_TYPE_ENVELOPE, true},
        {"kind missing", {letter}, PAGE_SIZE_TYPE_ENVELOPE, false},
        {"postcard first decides", {postcard, env10}, PAGE_SIZE_TYPE_ENVELOPE, false},
        {"envelope before postcard", {env10, postcard}, PAGE_SIZE_TYPE_ENVELOPE, true},
        {"postcard as itself", {postcard}, PAGE_SIZE_TYPE_STANDARD, false},
        {"any custom", {letter, form}, PAGE_SIZE_TYPE_ANY_CUSTOM, true},
        {"any custom, none", {letter, env10, named}, PAGE_SIZE_TYPE_ANY_CUSTOM, false},
        {"standard or envelope", {named, env10}, PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE, true},
        {"any named", {custom, named}, PAGE_SIZE_TYPE_ANY_NAMED, true},
        {"standard or named form", {env10, custom}, PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM, false},
    };
    for (const TypeCase& c : typeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(services.ContainsPageSizeType(c.sizes, c.kind), c.expected);
    }

    struct CustomCase {
        const char* name;
        std::vector<PageSize> sizes;
        int msId;
        bool expected;
    };
    const CustomCase customCases[] = {
        {"empty", {}, 5, true},
        {"custom id", {letter}, 10000, true},
        {"below custom ids", {letter}, 9999, false},
        {"standard and envelope", {letter, env10, named}, 1, false},
        {"a custom size", {letter, custom}, 1, true},
        {"a Windows form", {form}, 300, true},
    };
    for (const CustomCase& c : customCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(services.ContainsCustomPageSize(c.sizes, c.msId), c.expected);
    }
}

TEST_F(PageSizesTest, ByNameAndByMsIdGiveNothingForNothing)
{
    PageSizeServices& services = Make();
    services.GetFormsPageSizeDictionary(true);
    std::vector<PageSize> sizes{Standard(kA4)};
    services.CollectPageSizesByName(services.GetFormsDictionary(), CXString(), sizes);
    EXPECT_TRUE(sizes.empty());
    sizes = {Standard(kA4)};
    services.CollectPageSizesByName(nullptr, CXString(u"Letter"), sizes);
    EXPECT_TRUE(sizes.empty());
    sizes = {Standard(kA4)};
    services.CollectPageSizesByMsId(nullptr, 0, false, sizes);
    EXPECT_TRUE(sizes.empty());
    EXPECT_TRUE(services.GetPageSizesByName(CXString(u"No such size")).empty());
}

}  // namespace
