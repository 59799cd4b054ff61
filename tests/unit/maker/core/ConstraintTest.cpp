#include "DataModelTestSupport.h"

#include "t2core/BooleanFeatureRef.h"
#include "t2core/ConstraintMkIIDefinition.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/OptionFeatureRef.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <variant>

using namespace DataModelIds;
using coretest::RecordingObserver;
using coretest::ScriptedSource;
using coretest::TestModel;

namespace {

const FeatureIdWithContext kMediaType{FEAT_MEDIA, FEAT_MEDIA_TYPE};

// Equal booleans or equal options.
bool SameOption(const FeatureValue& a, const FeatureValue& b)
{
    if (std::holds_alternative<bool>(a) && std::holds_alternative<bool>(b)) {
        return std::get<bool>(a) == std::get<bool>(b);
    }
    return std::holds_alternative<ValueId>(a) && std::holds_alternative<ValueId>(b) &&
           std::get<ValueId>(a) == std::get<ValueId>(b);
}

// Each constraint: when the first condition holds, the last must. Booklets only one page per
// sheet; transparencies never long-edge duplex; proofs of more than one copy.
const std::string kConstraints = R"(
  {"name": "booklet versus pages per sheet", "conditions": [
    {"feature": "FEAT_BOOKLET", "equals": true}, {"feature": "FEAT_PAGES_PER_SHEET", "equals": "VAL_NUP_1"}]},
  {"name": "transparencies one-sided", "conditions": [
    {"feature": ["FEAT_MEDIA", "FEAT_MEDIA_TYPE"], "equals": "VAL_MEDIA_TYPE_TRANSPARENCY"},
    {"feature": "FEAT_SIDES_IMAGED", "notEquals": "VAL_DUPLEX_LONG_EDGE"}]},
  {"name": "proofs of several copies", "conditions": [
    {"feature": "FEAT_JOB_TYPE", "equals": "VAL_JOB_TYPE_PROOF"}, {"feature": "FEAT_COPY_COUNT", "notEquals": 1}]})";

TEST(Constraints, TheSettingChangedLongestAgoGivesWay)
{
    struct Case {
        const char* name;
        std::function<void(ListOfFeaturesRef&)> changes;
        bool booklet;
        ValueId pagesPerSheet;
        ValueId mediaType;
        ValueId sides;
    };
    const ValueId nup1(VAL_NUP_1), nup2(VAL_NUP_2), film(VAL_MEDIA_TYPE_TRANSPARENCY);
    const ValueId simplex(VAL_SIMPLEX), duplex(VAL_DUPLEX_LONG_EDGE), unset;
    const Case cases[] = {
        {"booklet chosen after n-up: n-up goes back to one",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(FEAT_PAGES_PER_SHEET).SetValue(VAL_NUP_2);
             r.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
         },
         true, nup1, unset, simplex},
        {"n-up chosen after the booklet: the booklet is switched off",
         [](ListOfFeaturesRef& r) {
             r.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
             r.GetOptionFeature(FEAT_PAGES_PER_SHEET).SetValue(VAL_NUP_2);
         },
         false, nup2, unset, simplex},
        {"transparency after duplex: the sides go back to the default",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
             r.GetOptionFeature(kMediaType).SetValue(VAL_MEDIA_TYPE_TRANSPARENCY);
         },
         false, nup1, film, simplex},
        {"duplex after transparency: the media type, which has no default, is no longer set",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(kMediaType).SetValue(VAL_MEDIA_TYPE_TRANSPARENCY);
             r.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
         },
         false, nup1, unset, duplex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel model(kConstraints);
        ListOfFeaturesRef root = model.Root();
        c.changes(root);
        EXPECT_EQ(root.GetBooleanFeature(FEAT_BOOKLET).GetValue(), c.booklet);
        EXPECT_EQ(root.GetOptionFeature(FEAT_PAGES_PER_SHEET).GetValue(), c.pagesPerSheet);
        EXPECT_EQ(root.GetOptionFeature(kMediaType).GetValue(), c.mediaType);
        EXPECT_EQ(root.GetOptionFeature(FEAT_SIDES_IMAGED).GetValue(), c.sides);
    }
}

TEST(Constraints, WhenTheOtherConditionsHoldTheLastMustHoldToo)
{
    // Secure booklets are printed on one sheet side at a time: simplex.
    const std::string constraint = R"({"name": "secure booklets one-sided", "conditions": [
        {"feature": "FEAT_JOB_TYPE", "equals": "VAL_JOB_TYPE_SECURE"}, {"feature": "FEAT_BOOKLET", "equals": true},
        {"feature": "FEAT_SIDES_IMAGED", "equals": "VAL_SIMPLEX"}]})";
    struct Case {
        const char* name;
        std::function<void(ListOfFeaturesRef&)> changes;
        ValueId jobType;
        bool booklet;
        ValueId sides;
    };
    const ValueId normal(VAL_JOB_TYPE_NORMAL), secure(VAL_JOB_TYPE_SECURE);
    const ValueId simplex(VAL_SIMPLEX), duplex(VAL_DUPLEX_LONG_EDGE);
    const Case cases[] = {
        {"one condition of two: duplex stays",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
             r.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_SECURE);
         },
         secure, false, duplex},
        {"both conditions after duplex: the sides give way to what the last condition asks",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
             r.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_SECURE);
             r.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
         },
         secure, true, simplex},
        {"duplex last: the job type, chosen first, gives way",
         [](ListOfFeaturesRef& r) {
             r.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_SECURE);
             r.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
             r.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
         },
         normal, true, duplex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel model(constraint);
        ListOfFeaturesRef root = model.Root();
        c.changes(root);
        EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), c.jobType);
        EXPECT_EQ(root.GetBooleanFeature(FEAT_BOOKLET).GetValue(), c.booklet);
        EXPECT_EQ(root.GetOptionFeature(FEAT_SIDES_IMAGED).GetValue(), c.sides);
    }
}

TEST(Constraints, TheBaseModelsConstraintsHoldBothWays)
{
    struct Case {
        const char* name;
        FeatureIdWithContext first;
        FeatureValue firstValue;
        FeatureIdWithContext second;
        FeatureValue secondValue;
        FeatureValue firstAfter;  // the older setting, after the newer one
    };
    const FeatureIdWithContext booklet{FEAT_BOOKLET}, pages{FEAT_PAGES_PER_SHEET}, colour{FEAT_COLOR_MODE};
    const FeatureIdWithContext correction{FEAT_OUTPUT_COLOR_CORRECTION}, sides{FEAT_SIDES_IMAGED};
    const Case cases[] = {
        {"n-up, then a booklet", pages, ValueId(VAL_NUP_2), booklet, true, ValueId(VAL_NUP_1)},
        {"a booklet, then n-up", booklet, true, pages, ValueId(VAL_NUP_2), false},
        {"panel correction, then monochrome", correction, ValueId(VAL_COLOR_PRINTER_PANEL_SETTING), colour,
         ValueId(VAL_COLOR_MODE_MONOCHROME), ValueId(VAL_COLOR_AUTOMATIC)},
        {"monochrome, then panel correction", colour, ValueId(VAL_COLOR_MODE_MONOCHROME), correction,
         ValueId(VAL_COLOR_PRINTER_PANEL_SETTING), ValueId(VAL_COLOR_MODE_COLOR)},
        {"duplex, then transparencies", sides, ValueId(VAL_DUPLEX_SHORT_EDGE), kMediaType,
         ValueId(VAL_MEDIA_TYPE_TRANSPARENCY), ValueId(VAL_SIMPLEX)},
        {"transparencies, then duplex", kMediaType, ValueId(VAL_MEDIA_TYPE_TRANSPARENCY), sides,
         ValueId(VAL_DUPLEX_SHORT_EDGE), ValueId()},
    };
    const auto set = [](ListOfFeaturesRef& root, const FeatureIdWithContext& feature, const FeatureValue& value) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            root.GetBooleanFeature(feature).SetValue(*flag);
        } else {
            root.GetOptionFeature(feature).SetValue(std::get<ValueId>(value));
        }
    };
    const auto get = [](ListOfFeaturesRef& root, const FeatureIdWithContext& feature, const FeatureValue& like) {
        return std::holds_alternative<bool>(like) ? FeatureValue(root.GetBooleanFeature(feature).GetValue())
                                                  : FeatureValue(root.GetOptionFeature(feature).GetValue());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = coretest::Populated(coretest::BaseDataFile());
        ListOfFeaturesRef root = manager->GetFeatureServices().GetRootListOfFeatures();
        set(root, c.first, c.firstValue);
        set(root, c.second, c.secondValue);
        EXPECT_TRUE(SameOption(get(root, c.second, c.secondValue), c.secondValue)) << "the newer stays";
        EXPECT_TRUE(SameOption(get(root, c.first, c.firstValue), c.firstAfter)) << "the older gives way";
    }
}

TEST(Constraints, AnIntegerGivesWayToItsDefaultOrTheEndOfItsRange)
{
    TestModel model(kConstraints);
    ListOfFeaturesRef root = model.Root();
    // The copy count is at its default 1, so it gives way to the other end of its range.
    root.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_PROOF);
    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_PROOF));
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 999);
    EXPECT_TRUE(root.GetIntegerFeature(FEAT_COPY_COUNT).IsSpecified());
    // One copy chosen after the proof: the job type gives way to its default.
    root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(1);
    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_NORMAL));
}

TEST(Constraints, AMassSetIsResolvedOnceAtItsEndAndObserversSeeOnlyTheResult)
{
    RecordingObserver observer;
    ScriptedSource source("watcher");
    source.registerForCurrent = [&observer](DataModelObserverInterfaces& observers) {
        observers.RegisterObserver(observer, DataModelCodes::SETTINGS_INSTANCE_CURRENT, FeatureIdWithContext(),
                                   DataModelCodes::CHANGE_FEATURE_VALUE, 26000);
    };
    TestModel model(kConstraints, {&source});
    ListOfFeaturesRef root = model.Root();
    bool bookletSeen = true;
    observer.onBundle = [&](const NotificationBundle&) {
        bookletSeen = model.Root().GetBooleanFeature(FEAT_BOOKLET).GetValue();
    };
    model.Services().BeginMassSet();
    root.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    root.GetOptionFeature(FEAT_PAGES_PER_SHEET).SetValue(VAL_NUP_6);
    // Inside the mass set the violation stands.
    EXPECT_TRUE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    model.Services().EndMassSet();
    EXPECT_FALSE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    ASSERT_EQ(observer.bundles.size(), 1u);
    EXPECT_FALSE(bookletSeen);
    EXPECT_EQ(observer.bundles[0].size(), 2u);
}

TEST(Constraints, ASourcesConstraintJoinsTheDataFilesOnes)
{
    // As the feature manager's booklet versus negative image.
    ScriptedSource manager("manager");
    manager.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
        const FeatureIdWithContext root{FeatureId(DataModelCodes::ROOT_FEATURE)};
        capabilities.AddFeatures({FEAT_MS_PS_NEGATIVE_IMAGE}, root, true);
        capabilities.AddAllowedValues({ValueId(VAL_NEGATIVE_OFF), ValueId(VAL_NEGATIVE_ON)},
                                      FeatureIdWithContext(FEAT_MS_PS_NEGATIVE_IMAGE), true);
        integrator.GetSettings().GetOptionFeature(FEAT_MS_PS_NEGATIVE_IMAGE).SetValue(ValueId(VAL_NEGATIVE_OFF));
        ASSERT_TRUE(capabilities.IsFeatureAvailable(FeatureIdWithContext(FEAT_MS_PS_NEGATIVE_IMAGE), true, true));
        // With a booklet, negative image is off.
        integrator.GetConstraintInterface().AddConstraint(std::make_shared<ConstraintMkIIDefinition>(
            std::vector<ConstraintMkIICondition>{
                ConstraintMkIICondition(FEAT_BOOKLET, DataModelCodes::COMPARISON_EQUAL, FeatureValue(true)),
                ConstraintMkIICondition(FEAT_MS_PS_NEGATIVE_IMAGE, DataModelCodes::COMPARISON_EQUAL,
                                        FeatureValue(ValueId(5200)))},
            ConstraintMkIIOptions()));
    };
    TestModel model(kConstraints, {&manager});
    ListOfFeaturesRef root = model.Root();
    const OptionFeatureRef negative = root.GetOptionFeature(FEAT_MS_PS_NEGATIVE_IMAGE);
    const BooleanFeatureRef booklet = root.GetBooleanFeature(FEAT_BOOKLET);
    booklet.SetValue(true);
    EXPECT_EQ(negative.GetValue(), ValueId(VAL_NEGATIVE_OFF)) << "what the constraint asks for stays";
    EXPECT_TRUE(booklet.GetValue());
    negative.SetValue(VAL_NEGATIVE_ON);
    EXPECT_FALSE(booklet.GetValue()) << "the booklet, set longest ago, gives way";
    booklet.SetValue(true);
    EXPECT_EQ(negative.GetValue(), ValueId(VAL_NEGATIVE_OFF)) << "the negative image, set longest ago, gives way";
    EXPECT_TRUE(booklet.GetValue());
    // Without a booklet, either image.
    booklet.SetValue(false);
    negative.SetValue(VAL_NEGATIVE_ON);
    EXPECT_EQ(negative.GetValue(), ValueId(VAL_NEGATIVE_ON));
}

TEST(Constraints, AModelMadeNotToResolveLeavesViolationsAsTheyAre)
{
    TestModel model(kConstraints, {}, false);
    ListOfFeaturesRef root = model.Root();
    root.GetOptionFeature(FEAT_PAGES_PER_SHEET).SetValue(VAL_NUP_2);
    root.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    EXPECT_TRUE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    EXPECT_EQ(root.GetOptionFeature(FEAT_PAGES_PER_SHEET).GetValue(), ValueId(VAL_NUP_2));
}

TEST(Constraints, DefaultsThatViolateAConstraintAreResolvedBeforeTheJobStarts)
{
    const std::string constraint = R"({"name": "tray 1 without booklets", "conditions": [
        {"feature": ["FEAT_MEDIA", "FEAT_INPUT_TRAY"], "equals": "VAL_TRAY_AUTO_SELECT"},
        {"feature": "FEAT_PAGES_PER_SHEET", "notEquals": "VAL_NUP_1"}]})";
    TestModel model(constraint);
    // Both are at their defaults: the later condition gives way, to its first other value.
    EXPECT_EQ(model.Defaults().GetOptionFeature(FEAT_PAGES_PER_SHEET).GetValue(), ValueId(VAL_NUP_2));
    EXPECT_EQ(model.Root().GetOptionFeature(FEAT_PAGES_PER_SHEET).GetValue(), ValueId(VAL_NUP_2));
    EXPECT_FALSE(model.Root().GetOptionFeature(FEAT_PAGES_PER_SHEET).IsSpecified());
}

TEST(Constraints, ConstraintsThatCannotBeMetOrAreMalformedAreErrors)
{
    // The required tray has a single value: a constraint against it cannot be resolved.
    const std::string impossible = R"({"name": "no tray at all", "conditions": [
        {"feature": ["FEAT_MEDIA", "FEAT_INPUT_TRAY"], "notEquals": "VAL_TRAY_8"},
        {"feature": "FEAT_BOOKLET", "equals": false}]})";
    TestModel model(impossible);
    try {
        model.Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidData& e) {
        EXPECT_NE(e.GetMessage().ToUtf8().find("constraint \"no tray at all\""), std::string::npos)
            << e.GetMessage().ToUtf8();
    }

    ScriptedSource source("bad constraints");
    source.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        ConstraintInterface& constraints = integrator.GetConstraintInterface();
        EXPECT_THROW(constraints.AddConstraint(nullptr), ExceptionInvalidArgumentNullPointer);
        EXPECT_THROW(constraints.AddConstraint(std::make_shared<ConstraintMkIIDefinition>()), ExceptionInvalidArgument);
        EXPECT_THROW(constraints.AddConstraint(std::make_shared<ConstraintMkIIDefinition>(
                         std::vector<ConstraintMkIICondition>{ConstraintMkIICondition(FEAT_BOOKLET, 27005, true)})),
                     ExceptionInvalidArgument);
        // A constraint over a feature the model lacks is kept and never applies.
        constraints.AddConstraint(std::make_shared<ConstraintMkIIDefinition>(std::vector<ConstraintMkIICondition>{
            ConstraintMkIICondition(FeatureId(9999), DataModelCodes::COMPARISON_EQUAL, true),
            ConstraintMkIICondition(FEAT_BOOKLET, DataModelCodes::COMPARISON_EQUAL, true)}));
    };
    TestModel other("", {&source});
    other.Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    EXPECT_TRUE(other.Root().GetBooleanFeature(FEAT_BOOKLET).GetValue());
}

}  // namespace
