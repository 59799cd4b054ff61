// The page-size dictionary of the data-model library, reached as the plug-in reaches it.
#include "t2core/DataModelLibrary.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSize.h"
#include "t2core/PageSizeDictionary.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace DataModelIds;

constexpr int kSheet = PAGE_SIZE_TYPE_STANDARD;
constexpr int kEnvelope = PAGE_SIZE_TYPE_ENVELOPE;
constexpr int kTurned = PAGE_SIZE_TYPE_UNLISTED;

std::unique_ptr<PageSizeDictionary> MakeDictionary(bool allStandardSizes = true)
{
    return GetDataModelLibrary()->Media().CreatePageSizeDictionary(nullptr, allStandardSizes);
}

double Mm(const Dimension& d)
{
    return d.GetValue(Dimension::Millimeter);
}

std::string Utf8(const CXString& text)
{
    return text.ToUtf8();
}

std::vector<std::string> AdobeNames(const std::vector<PageSizeDictionaryEntry*>& entries)
{
    std::vector<std::string> names;
    for (const PageSizeDictionaryEntry* entry : entries) {
        names.push_back(Utf8(entry->GetAdobeNameString()));
    }
    return names;
}

TEST(PageSizeDictionaryTest, StandardSizesMatchHandCheckedRows)
{
    struct Case {
        const char* name;
        int msId;
        int value;  // 0: not checked
        int kind;
        double width;
        double length;
        int unit;
        const char16_t* formName;
        const char16_t* adobeName;
    };
    const Case cases[] = {
        {"Letter", 1, VAL_PAGE_SIZE_LETTER, kSheet, 8.5, 11.0, Dimension::Inch, u"Letter", u"Letter"},
        {"A4", 9, VAL_PAGE_SIZE_A4, kSheet, 210.0, 297.0, Dimension::Millimeter, u"A4", u"A4"},
        {"Legal", 5, 0, kSheet, 8.5, 14.0, Dimension::Inch, u"Legal", u"Legal"},
        {"A3", 8, 0, kSheet, 297.0, 420.0, Dimension::Millimeter, u"A3", u"A3"},
        {"Executive", 7, 0, kSheet, 7.25, 10.5, Dimension::Inch, u"Executive", u"Executive"},
        {"Env10", 20, 0, kEnvelope, 4.125, 9.5, Dimension::Inch, u"Envelope #10", u"Env10"},
        {"EnvDL", 27, 0, kEnvelope, 110.0, 220.0, Dimension::Millimeter, u"Envelope DL", u"EnvDL"},
        {"EnvMonarch", 37, 0, kEnvelope, 3.875, 7.5, Dimension::Inch, u"Envelope Monarch", u"EnvMonarch"},
        {"B4 (JIS)", 12, 0, kSheet, 257.0, 364.0, Dimension::Millimeter, u"B4 (JIS)", u"B4"},
        {"A4 Rotated", 77, 0, kTurned, 297.0, 210.0, Dimension::Millimeter, u"A4 Rotated", u"A4Rotated"},
        {"PRC Envelope #10 Rotated", 118, 0, kTurned, 458.0, 324.0, Dimension::Millimeter, u"PRC Envelope #10 Rotated",
         u"EnvPRC10Rotated"},
    };
    auto dictionary = MakeDictionary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = dictionary->GetPageSizeEntryRefsByMsId(c.msId);
        ASSERT_EQ(entries.size(), 1u);
        const PageSizeDictionaryEntry& entry = *entries[0];
        if (c.value != 0) {
            EXPECT_EQ(entry.GetValueId().GetNumber(), c.value);
        }
        EXPECT_EQ(entry.GetPageSizeType(), c.kind);
        // Kept in the unit the size is defined in, so no rounding creeps in.
        EXPECT_EQ(entry.GetWidth().GetUnit(), c.unit);
        EXPECT_DOUBLE_EQ(entry.GetWidth().GetValue(c.unit), c.width);
        EXPECT_DOUBLE_EQ(entry.GetLength().GetValue(c.unit), c.length);
        EXPECT_EQ(entry.GetMsFormName(), CXString(c.formName));
        EXPECT_EQ(entry.GetDisplayString(), CXString(c.formName));
        EXPECT_EQ(entry.GetAdobeNameString(), CXString(c.adobeName));
        EXPECT_EQ(entry.GetUnits().GetNumber(), c.unit == Dimension::Inch ? DataModelIds::VAL_DISPLAY_UNITS_INCHES
                                                                          : DataModelIds::VAL_DISPLAY_UNITS_METRIC);
        EXPECT_FALSE(entry.IsFlaggedForDeletion());
    }
}

TEST(PageSizeDictionaryTest, StandardTableIsConsistent)
{
    auto dictionary = MakeDictionary();
    const auto all = dictionary->GetAllPageSizeEntryRefs();
    std::set<int> msIds;
    std::set<int> values;
    std::set<std::string> adobeNames;
    std::map<std::string, const PageSizeDictionaryEntry*> byForm;
    for (const PageSizeDictionaryEntry* entry : all) {
        SCOPED_TRACE(Utf8(entry->GetMsFormName()));
        EXPECT_TRUE(msIds.insert(entry->GetMsId()).second) << "MS id repeated";
        EXPECT_TRUE(values.insert(entry->GetValueId().GetNumber()).second) << "value repeated";
        EXPECT_LT(entry->GetValueId().GetNumber(), DataModelIds::VAL_PAGE_SIZE_CUSTOM);
        if (!entry->GetAdobeNameString().IsEmpty()) {
            EXPECT_TRUE(adobeNames.insert(Utf8(entry->GetAdobeNameString())).second) << "PostScript name repeated";
        }
        EXPECT_GT(Mm(entry->GetWidth()), 50.0);
        EXPECT_LT(Mm(entry->GetLength()), 1200.0);
        const int kind = entry->GetPageSizeType();
        EXPECT_TRUE(kind == kSheet || kind == kEnvelope || kind == kTurned) << kind;
        EXPECT_TRUE(byForm.emplace(Utf8(entry->GetMsFormName()), entry).second) << "form name repeated";
    }
    // Every id of the documented list but the two reserved ones.
    EXPECT_EQ(all.size(), 116u);
    EXPECT_EQ(*msIds.begin(), 1);
    EXPECT_EQ(*msIds.rbegin(), 118);
    EXPECT_EQ(msIds.count(48) + msIds.count(49), 0u);

    // A turned size is its base size: "Rotated" swaps the sides, "Transverse" keeps them.
    int turned = 0;
    for (const auto& [form, entry] : byForm) {
        for (const std::string suffix : {" Rotated", " Transverse"}) {
            if (form.size() <= suffix.size() || form.compare(form.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            SCOPED_TRACE(form);
            ++turned;
            EXPECT_EQ(entry->GetPageSizeType(), kTurned);
            std::string base = form.substr(0, form.size() - suffix.size());
            if (base == "Double Japan Postcard") {
                base = "Japanese Double Postcard";
            }
            const auto found = byForm.find(base);
            ASSERT_NE(found, byForm.end()) << "no base size";
            const bool swap = suffix == " Rotated";
            EXPECT_NEAR(Mm(entry->GetWidth()), Mm(swap ? found->second->GetLength() : found->second->GetWidth()), 1e-9);
            EXPECT_NEAR(Mm(entry->GetLength()), Mm(swap ? found->second->GetWidth() : found->second->GetLength()),
                        1e-9);
        }
    }
    EXPECT_EQ(turned, static_cast<int>(dictionary->GetPageSizeEntryRefs(kTurned).size()));
}

TEST(PageSizeDictionaryTest, FindsThePostScriptNameAmongSheetsThenEnvelopes)
{
    // The escape hook's look-up of a "*PageSize" name: sheets first, then envelopes.
    auto dictionary = MakeDictionary();
    auto find = [&](const char16_t* name) -> const PageSizeDictionaryEntry* {
        for (int kind : {kSheet, kEnvelope}) {
            for (const PageSizeDictionaryEntry* entry : dictionary->GetPageSizeEntryRefs(kind)) {
                if (entry->GetAdobeNameString().Compare(CXString(name)) == 0) {
                    return entry;
                }
            }
        }
        return nullptr;
    };
    const PageSizeDictionaryEntry* a4 = find(u"A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_DOUBLE_EQ(a4->GetWidth().GetValue(Dimension::Point), 210.0 / 25.4 * 72.0);
    const PageSizeDictionaryEntry* env10 = find(u"Env10");
    ASSERT_NE(env10, nullptr);
    EXPECT_DOUBLE_EQ(env10->GetWidth().GetValue(Dimension::Point), 297.0);
    EXPECT_DOUBLE_EQ(env10->GetLength().GetValue(Dimension::Point), 684.0);
    EXPECT_EQ(find(u"a4"), nullptr);  // the names are compared exactly
    EXPECT_EQ(find(u"NoSuchPage"), nullptr);
}

TEST(PageSizeDictionaryTest, LooksUpByDimensions)
{
    struct Case {
        const char* name;
        double width;
        double length;
        int unit;
        std::vector<std::string> expected;  // PostScript names, dictionary order
    };
    const Case cases[] = {
        {"Letter in DEVMODE tenths", 2159, 2794, Dimension::TenthMillimeter, {"Letter", "LetterSmall", "Note", ""}},
        {"A4 in whole points", 595, 842, Dimension::Point, {"A4", "A4Small", ""}},
        {"A3 in whole points, 0.16 mm off", 842, 1191, Dimension::Point, {"A3", ""}},
        {"Env10 as a spooler form", 104775, 241300, Dimension::ThousandthMillimeter, {"Env10"}},
        {"Letter turned", 11, 8.5, Dimension::Inch, {"LetterRotated"}},
        {"Ledger is not Tabloid", 17, 11, Dimension::Inch, {"Ledger"}},
        {"A4 0.6 mm too wide", 210.6, 297, Dimension::Millimeter, {}},
        {"No standard size", 100, 100, Dimension::Millimeter, {}},
    };
    auto dictionary = MakeDictionary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dimension w(c.width, c.unit);
        const Dimension l(c.length, c.unit);
        EXPECT_EQ(AdobeNames(dictionary->GetPageSizeEntryRefs(w, l)), c.expected);
        EXPECT_EQ(dictionary->AnyExist(w, l), !c.expected.empty());
    }
}

TEST(PageSizeDictionaryTest, LooksUpByNameAndKind)
{
    auto dictionary = MakeDictionary();
    // Form, display and PostScript names, case ignored.
    EXPECT_EQ(AdobeNames(dictionary->GetPageSizeEntryRefs(CXString(u"envelope #10"))),
              std::vector<std::string>{"Env10"});
    EXPECT_EQ(AdobeNames(dictionary->GetPageSizeEntryRefs(CXString(u"ENVDL"))), std::vector<std::string>{"EnvDL"});
    EXPECT_EQ(AdobeNames(dictionary->GetPageSizeEntryRefs(CXString(u"B4 (JIS)"))), std::vector<std::string>{"B4"});
    EXPECT_TRUE(dictionary->GetPageSizeEntryRefs(CXString()).empty());
    EXPECT_TRUE(dictionary->GetPageSizeEntryRefs(CXString(u"Letterx")).empty());

    EXPECT_TRUE(dictionary->GetPageSizeEntryRefsByMsId(0).empty());
    EXPECT_TRUE(dictionary->GetPageSizeEntryRefsByMsId(48).empty());
    EXPECT_TRUE(dictionary->GetPageSizeEntryRefsByMsId(119).empty());
    EXPECT_TRUE(dictionary->GetPageSizeEntryRefs(PAGE_SIZE_TYPE_USER_CUSTOM).empty());

    EXPECT_TRUE(dictionary->Exists(ValueId(DataModelIds::VAL_PAGE_SIZE_A4)));
    EXPECT_FALSE(dictionary->Exists(ValueId(DataModelIds::VAL_PAGE_SIZE_CUSTOM)));
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(ValueId(DataModelIds::VAL_PAGE_SIZE_CUSTOM)), nullptr);
    ASSERT_NE(dictionary->GetPageSizeEntryRef(ValueId(DataModelIds::VAL_PAGE_SIZE_LETTER)), nullptr);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(ValueId(DataModelIds::VAL_PAGE_SIZE_LETTER))->GetMsId(), 1);
}

TEST(PageSizeDictionaryTest, ProductDictionaryHoldsLetterAndA4Only)
{
    auto dictionary = MakeDictionary(false);
    std::set<int> values;
    for (const PageSizeDictionaryEntry* entry : dictionary->GetAllPageSizeEntryRefs()) {
        values.insert(entry->GetValueId().GetNumber());
    }
    EXPECT_EQ(values, (std::set<int>{VAL_PAGE_SIZE_LETTER, VAL_PAGE_SIZE_A4}));
}

// Each standard size's value has its name, as a value of FEAT_PAGE_SIZE.
TEST(PageSizeDictionaryTest, EveryStandardSizeHasANamedPageSizeValue)
{
    auto dictionary = MakeDictionary();
    std::set<int> values;
    for (const PageSizeDictionaryEntry* entry : dictionary->GetAllPageSizeEntryRefs()) {
        const ValueId value = entry->GetValueId();
        SCOPED_TRACE(entry->GetMsId());
        EXPECT_TRUE(value.DoesValueIdExist());
        EXPECT_EQ(value.GetFeature(), FeatureId(FEAT_PAGE_SIZE));
        EXPECT_LT(value.GetNumber(), VAL_PAGE_SIZE_CUSTOM);
        EXPECT_TRUE(values.insert(value.GetNumber()).second) << "two sizes share a value";
    }
    EXPECT_EQ(values.size(), 116u);
}

TEST(PageSizeDictionaryTest, AddsEntriesWithValuesOfTheirOwn)
{
    auto dictionary = MakeDictionary();
    const Dimension w(100, Dimension::Millimeter);
    const Dimension l(150, Dimension::Millimeter);
    PageSizeDictionaryEntry& form =
        dictionary->AddNewEntry(w, l, ValueId(VAL_DISPLAY_UNITS_FORM), PAGE_SIZE_TYPE_WINDOWS_FORM, CXString(u"Shown"),
                                300, CXString(u"Form 300"));
    PageSizeDictionaryEntry& named = dictionary->AddNewEntry(w, l, ValueId(DataModelIds::VAL_DISPLAY_UNITS_METRIC),
                                                             PAGE_SIZE_TYPE_NAMED_FORM, CXString(), 0, CXString());
    EXPECT_NE(form.GetValueId(), named.GetValueId());
    EXPECT_FALSE(ValueId(form.GetValueId()).DoesValueIdExist());
    EXPECT_GT(form.GetValueId().GetNumber(), DataModelIds::VAL_PAGE_SIZE_CUSTOM);
    EXPECT_EQ(form.GetMsId(), 300);
    EXPECT_EQ(form.GetPageSizeType(), PAGE_SIZE_TYPE_WINDOWS_FORM);
    // Display: the given name, else the form name, else the dimensions.
    EXPECT_EQ(form.GetDisplayString(), CXString(u"Shown"));
    EXPECT_EQ(named.GetDisplayString(), CXString(u"100 x 150 mm"));
    named.SetMsFormName(CXString(u"Later"));
    EXPECT_EQ(named.GetDisplayString(), CXString(u"Later"));
    named.SetMsId(301);

    EXPECT_TRUE(dictionary->AnyExist(w, l));
    EXPECT_EQ(dictionary->GetPageSizeEntryRefs(w, l).size(), 2u);
    EXPECT_EQ(dictionary->GetPageSizeEntryRefsByMsId(301).size(), 1u);
    EXPECT_EQ(dictionary->GetPageSizeEntryRefs(CXString(u"form 300")).size(), 1u);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(form.GetValueId()), &form);
}

TEST(PageSizeDictionaryTest, RefusesEntriesThatCannotBeSizes)
{
    struct Case {
        const char* name;
        double width;
        double length;
        int units;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {"zero width", 0, 100, VAL_DISPLAY_UNITS_METRIC, PAGE_SIZE_TYPE_NAMED_FORM,
         "page size 0.000 x 100.000 mm: width and length must be above 0"},
        {"negative length", 100, -1, VAL_DISPLAY_UNITS_METRIC, PAGE_SIZE_TYPE_NAMED_FORM,
         "page size 100.000 x -1.000 mm: width and length must be above 0"},
        {"composite kind", 100, 100, VAL_DISPLAY_UNITS_METRIC, PAGE_SIZE_TYPE_ANY_CUSTOM,
         "page-size kind 25009 is not one of 25001 to 25008"},
        {"no kind", 100, 100, VAL_DISPLAY_UNITS_METRIC, 0, "page-size kind 0 is not one of 25001 to 25008"},
        {"unknown units", 100, 100, VAL_UNSPECIFIED, PAGE_SIZE_TYPE_NAMED_FORM,
         "units value 5001 is not 7490, 7491 or 7492"},
    };
    auto dictionary = MakeDictionary();
    const std::size_t before = dictionary->GetAllPageSizeEntryRefs().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            dictionary->AddNewEntry(Dimension(c.width, Dimension::Millimeter),
                                    Dimension(c.length, Dimension::Millimeter), ValueId(c.units), c.kind, CXString(), 0,
                                    CXString());
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidArgument& e) {
            EXPECT_EQ(Utf8(e.GetMessage()), c.message);
            EXPECT_EQ(Utf8(e.GetMethod()), "PageSizeDictionary::AddNewEntry");
        }
    }
    EXPECT_EQ(dictionary->GetAllPageSizeEntryRefs().size(), before);
    EXPECT_THROW(dictionary->AddCustomSize(CXString(), Dimension(1, Dimension::Inch), Dimension(1, Dimension::Inch),
                                           ValueId(VAL_DISPLAY_UNITS_INCHES), 0),
                 ExceptionInvalidArgument);
}

TEST(PageSizeDictionaryTest, CustomSizesGetStableNumbersOfTheirOwn)
{
    auto first = MakeDictionary();
    auto second = MakeDictionary();
    const int id = first->GetCustomSizeMsId(CXString(u"Photo 10x15"));
    EXPECT_GE(id, 10000);
    EXPECT_LE(id, 32767);
    EXPECT_EQ(second->GetCustomSizeMsId(CXString(u"PHOTO 10X15")), id);
    EXPECT_NE(first->GetCustomSizeMsId(CXString(u"Photo 10x16")), id);

    PageSizeDictionaryEntry& custom =
        first->AddCustomSize(CXString(u"Photo 10x15"), Dimension(100, Dimension::Millimeter),
                             Dimension(150, Dimension::Millimeter), ValueId(VAL_DISPLAY_UNITS_METRIC), 0);
    EXPECT_EQ(custom.GetMsId(), id);
    EXPECT_EQ(custom.GetPageSizeType(), PAGE_SIZE_TYPE_USER_CUSTOM);
    EXPECT_EQ(custom.GetDisplayString(), CXString(u"Photo 10x15"));
    EXPECT_EQ(first->GetCustomSizeMsId(CXString(u"photo 10X15")), id);

    // A given number is kept, and the name's number then follows it.
    PageSizeDictionaryEntry& given =
        first->AddCustomSize(CXString(u"Label"), Dimension(2, Dimension::Inch), Dimension(4, Dimension::Inch),
                             ValueId(VAL_DISPLAY_UNITS_INCHES), 12345);
    EXPECT_EQ(given.GetMsId(), 12345);
    EXPECT_EQ(first->GetCustomSizeMsId(CXString(u"LABEL")), 12345);

    // A number another size has taken is not handed out again.
    const int labelId = second->GetCustomSizeMsId(CXString(u"Label"));
    second->AddNewEntry(Dimension(3, Dimension::Inch), Dimension(5, Dimension::Inch), ValueId(VAL_DISPLAY_UNITS_INCHES),
                        PAGE_SIZE_TYPE_WINDOWS_FORM, CXString(), labelId, CXString(u"Some form"));
    const int moved = second->GetCustomSizeMsId(CXString(u"Label"));
    EXPECT_NE(moved, labelId);
    EXPECT_EQ(moved, labelId == 32767 ? 10000 : labelId + 1);
}

TEST(PageSizeDictionaryTest, ReplacesAnEntryByValue)
{
    auto dictionary = MakeDictionary();
    PageSizeDictionaryEntry* legal = dictionary->GetPageSizeEntryRefsByMsId(5).at(0);
    const ValueId value = legal->GetValueId();
    std::unique_ptr<PageSizeDictionaryEntry> copy = legal->Clone();
    copy->SetFlaggedForDeletion(true);
    copy->SetPageSizeType(PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_FALSE(legal->IsFlaggedForDeletion());  // a clone is a copy

    dictionary->ReplaceEntry(*copy);
    const PageSizeDictionaryEntry* replaced = dictionary->GetPageSizeEntryRef(value);
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->IsFlaggedForDeletion());
    EXPECT_EQ(replaced->GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_EQ(replaced->GetAdobeNameString(), CXString(u"Legal"));
    EXPECT_EQ(dictionary->GetPageSizeEntryRefsByMsId(5).size(), 1u);
    // Flagged entries are found, but do not count as existing sizes.
    EXPECT_FALSE(dictionary->AnyExist(Dimension(8.5, Dimension::Inch), Dimension(14, Dimension::Inch)));
    EXPECT_EQ(dictionary->GetPageSizeEntryRefs(Dimension(8.5, Dimension::Inch), Dimension(14, Dimension::Inch)).size(),
              1u);

    // Only an entry the dictionary has can be replaced.
    auto other = MakeDictionary();
    PageSizeDictionaryEntry& added =
        other->AddNewEntry(Dimension(1, Dimension::Inch), Dimension(2, Dimension::Inch),
                           ValueId(VAL_DISPLAY_UNITS_INCHES), PAGE_SIZE_TYPE_NAMED_FORM, CXString(), 0, CXString());
    try {
        dictionary->ReplaceEntry(added);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidArgument& e) {
        EXPECT_EQ(Utf8(e.GetMessage()),
                  "page-size value " + std::to_string(added.GetValueId().GetNumber()) + " is not in the dictionary");
    }
    EXPECT_FALSE(dictionary->Exists(added.GetValueId()));
}

TEST(PageSizeDictionaryTest, KeepsDefaultMargins)
{
    auto dictionary = MakeDictionary();
    Dimension left(0, 0), top(0, 0), right(0, 0), bottom(0, 0);
    dictionary->GetDefaultMargins(left, top, right, bottom);
    for (const Dimension* d : {&left, &top, &right, &bottom}) {
        EXPECT_DOUBLE_EQ(d->GetValue(Dimension::Inch), 0.25);
    }
    dictionary->SetDefaultMargins(Dimension(1, Dimension::Millimeter), Dimension(2, Dimension::Millimeter),
                                  Dimension(3, Dimension::Millimeter), Dimension(4, Dimension::Millimeter));
    dictionary->GetDefaultMargins(left, top, right, bottom);
    EXPECT_DOUBLE_EQ(Mm(left), 1);
    EXPECT_DOUBLE_EQ(Mm(top), 2);
    EXPECT_DOUBLE_EQ(Mm(right), 3);
    EXPECT_DOUBLE_EQ(Mm(bottom), 4);
    // The layout's margins come in hundredths of a point: 1152 is 0.16 inch.
    const Dimension layout(1152, Dimension::HundredthPoint);
    dictionary->SetDefaultMargins(layout, layout, layout, layout);
    dictionary->GetDefaultMargins(left, top, right, bottom);
    for (const Dimension* d : {&left, &top, &right, &bottom}) {
        EXPECT_DOUBLE_EQ(d->GetValue(Dimension::Inch), 0.16);
    }
}

TEST(PageSizeDictionaryTest, WritesDimensionsForDisplay)
{
    struct Case {
        const char* name;
        Dimension width;
        Dimension length;
        int units;
        bool withUnits;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Letter in inches",
         {8.5, Dimension::Inch},
         {11, Dimension::Inch},
         VAL_DISPLAY_UNITS_INCHES,
         true,
         u"8.5 x 11 in"},
        {"Letter in millimetres",
         {8.5, Dimension::Inch},
         {11, Dimension::Inch},
         VAL_DISPLAY_UNITS_METRIC,
         true,
         u"215.9 x 279.4 mm"},
        {"A4 without units",
         {210, Dimension::Millimeter},
         {297, Dimension::Millimeter},
         VAL_DISPLAY_UNITS_METRIC,
         false,
         u"210 x 297"},
        {"form units are millimetres",
         {2100, Dimension::TenthMillimeter},
         {2970, Dimension::TenthMillimeter},
         VAL_DISPLAY_UNITS_FORM,
         true,
         u"210 x 297 mm"},
        {"A4 in inches",
         {210, Dimension::Millimeter},
         {297, Dimension::Millimeter},
         VAL_DISPLAY_UNITS_INCHES,
         true,
         u"8.27 x 11.69 in"},
    };
    const MediaServices& media = GetDataModelLibrary()->Media();
    auto dictionary = MakeDictionary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media.GetPageSizeStringFromDimensions(c.width, c.length, ValueId(c.units), c.withUnits),
                  CXString(c.expected));
        PageSizeDictionaryEntry& entry = dictionary->AddNewEntry(c.width, c.length, ValueId(c.units),
                                                                 PAGE_SIZE_TYPE_NAMED_FORM, CXString(), 0, CXString());
        EXPECT_EQ(entry.GetPageSizeStringFromDimensions(c.withUnits), CXString(c.expected));
    }
}

}  // namespace

namespace {

TEST(PageSizeDictionaryTest, APageSizeTakesItsMsIdAndFormNameBackToItsEntryWhileItLives)
{
    auto dictionary = MakeDictionary();
    PageSizeDictionaryEntry& added =
        dictionary->AddNewEntry(Dimension(100, Dimension::Millimeter), Dimension(200, Dimension::Millimeter),
                                ValueId(VAL_DISPLAY_UNITS_METRIC), PAGE_SIZE_TYPE_NAMED_FORM, CXString(), 0, CXString());
    const ValueId value = added.GetValueId();

    PageSize linked(added);
    ASSERT_TRUE(linked.IsLinkedToEntry());
    linked.SetMsId(130);
    linked.SetMsFormName(CXString(u"Shop 100 x 200"));
    EXPECT_EQ(linked.GetMsId(), 130);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(value)->GetMsId(), 130);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(value)->GetMsFormName(), CXString(u"Shop 100 x 200"));
    EXPECT_EQ(linked.GetDisplayString(), CXString(u"Shop 100 x 200")) << "the form name is what is shown now";
    PageSize copy = linked;
    copy.SetMsId(131);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(value)->GetMsId(), 131) << "copies write back too";

    // A size taken from a const entry is a value only.
    const PageSizeDictionaryEntry& constant = *dictionary->GetPageSizeEntryRef(value);
    PageSize detached(constant);
    EXPECT_FALSE(detached.IsLinkedToEntry());
    detached.SetMsId(5);
    EXPECT_EQ(detached.GetMsId(), 5);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(value)->GetMsId(), 131);

    // A replaced entry is another entry: the old size no longer reaches it.
    dictionary->ReplaceEntry(*dictionary->GetPageSizeEntryRef(value)->Clone());
    EXPECT_FALSE(linked.IsLinkedToEntry());
    linked.SetMsId(140);
    EXPECT_EQ(dictionary->GetPageSizeEntryRef(value)->GetMsId(), 131);

    // Nor a dictionary that is gone (the sanitizer build sees any use of the freed entry).
    PageSize last(*dictionary->GetPageSizeEntryRef(value));
    dictionary.reset();
    EXPECT_FALSE(last.IsLinkedToEntry());
    last.SetMsFormName(CXString(u"gone"));
    EXPECT_EQ(last.GetMsFormName(), CXString(u"gone"));
}

}  // namespace
