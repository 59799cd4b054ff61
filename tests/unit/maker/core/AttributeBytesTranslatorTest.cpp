#include "DataModelTestSupport.h"

#include "t2core/AttributeBytesListTranslator.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

using namespace DataModelIds;
using coretest::RecordingObserver;
using coretest::ScriptedSource;
using coretest::TestModel;

namespace {

constexpr int kSource = DataModelCodes::IMPORT_SOURCE_JOB_SETTINGS;
constexpr int kReplace = DataModelCodes::LIST_ACTION_REPLACE;

std::unique_ptr<AttributeBytesListTranslator> TranslatorOf(DataModelFeatureServices& services)
{
    // The formats the job ticket passes.
    return services.GetAttributeBytesListTranslator(216, 401, 301);
}

// The job's settings as a DEVMODE carries them.
AttributeBytesIndexedList JobSettings()
{
    AttributeBytesIndexedList list;
    list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
    list.SetIntegerValue(FEAT_COPY_COUNT, 25);
    list.SetBooleanValue(FEAT_BOOKLET, true);
    list.SetStringValue(FEAT_JOB_NAME, CXString(u"quarterly report"));
    ByteBuffer passcode;
    passcode.appendAscii("2468");
    list.SetDataBlobValue(FEAT_SECURE_PRINT_PASSCODE, passcode);
    list.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2031, 12, 24, 18, 30));
    list.SetIndexedCollection(FEAT_RESOLUTION,
                              {AttributeBytesValue::FromInteger(1200), AttributeBytesValue::FromInteger(600)});
    AttributeBytesIndexedList media;
    media.SetNewValueId(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(20000), CXString(u"Recycled"));
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210.0, Dimension::Millimeter),
                             Dimension(297.0, Dimension::Millimeter));
    media.SetOptionValue(FEAT_INPUT_TRAY, VAL_TRAY_2);
    list.SetCollection(FEAT_MEDIA, media);
    list.SetIndexedCollection(FEAT_FINISHING, {AttributeBytesValue::FromOption(VAL_STAPLE_SINGLE_PORTRAIT),
                                               AttributeBytesValue::FromOption(VAL_BOOKLET_FOLD_STAPLE)});
    AttributeBytesIndexedList exception;
    exception.SetIntegerValue(FeatureId(741), 12);
    list.SetIndexedCollection(FEAT_PAGE_EXCEPTIONS, {AttributeBytesValue::FromList(exception)});
    return list;
}

TEST(AttributeBytesTranslator, ImportTakesEveryKindOfSettingAndMarksItSpecified)
{
    TestModel model;
    const std::size_t skipped = TranslatorOf(model.Services())->ImportSettings(JobSettings(), kSource, kReplace);
    EXPECT_EQ(skipped, 0u);
    ListOfFeaturesRef root = model.Root();
    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_SECURE));
    EXPECT_TRUE(root.GetOptionFeature(FEAT_JOB_TYPE).IsSpecified());
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 25);
    EXPECT_TRUE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    EXPECT_EQ(root.GetStringFeature(FEAT_JOB_NAME).GetValue(), CXString(u"quarterly report"));
    EXPECT_EQ(root.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).GetValue().size(), 4u);
    EXPECT_EQ(root.GetDateTimeFeature(FEAT_PRINT_AFTER_TIME).GetValue(), AttributeBytesDateTime(2031, 12, 24, 18, 30));
    EXPECT_EQ(root.GetResolutionFeature(FEAT_RESOLUTION).GetValue(), Resolution(1200, 600));
    ListOfFeaturesRef media = root.GetListOfFeatures(FEAT_MEDIA);
    EXPECT_TRUE(media.IsSpecified());
    EXPECT_EQ(media.GetOptionFeature(FEAT_INPUT_TRAY).GetValue(), ValueId(VAL_TRAY_2));
    EXPECT_DOUBLE_EQ(media.GetDimensionFeature(FeatureIdWithContext{FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH})
                         .GetValue()
                         .GetValue(Dimension::Millimeter),
                     297.0);
    EXPECT_FALSE(media.GetOptionFeature(FEAT_PAGE_SIZE).IsSpecified()) << "what the bytes do not name stays";
    // A value created by name elsewhere becomes this model's run-time value of that name.
    const ValueId recycled = media.GetOptionFeature(FEAT_MEDIA_TYPE).GetValue();
    EXPECT_GE(recycled.GetNumber(), DataModelCodes::FIRST_RUN_TIME_VALUE);
    media.GetOptionFeature(FEAT_MEDIA_TYPE).SetValue(CXString(u"recycled"));
    EXPECT_EQ(media.GetOptionFeature(FEAT_MEDIA_TYPE).GetValue(), recycled);
    ListOfValuesRef finishing = root.GetListOfValues(FEAT_FINISHING);
    ASSERT_EQ(finishing.GetNumItems(), 2u) << "the imported list replaces the default item";
    EXPECT_EQ(finishing.GetOptionItem(1).GetValue(), ValueId(VAL_BOOKLET_FOLD_STAPLE));
    ListOfValuesRef exceptions = root.GetListOfValues(FEAT_PAGE_EXCEPTIONS);
    ASSERT_EQ(exceptions.GetNumItems(), 1u);
    EXPECT_EQ(exceptions.GetListOfFeatures(0).GetIntegerFeature(FeatureId(741)).GetValue(), 12);
    EXPECT_FALSE(exceptions.GetListOfFeatures(0)
                     .GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_TYPE})
                     .IsSpecified());
}

TEST(AttributeBytesTranslator, ItemsTheModelCannotTakeArePassedOverAndCounted)
{
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> add;
    };
    const Case cases[] = {
        {"a feature the model lacks", [](auto& l) { l.SetIntegerValue(FeatureId(9999), 1); }},
        {"a type the feature does not have", [](auto& l) { l.SetStringValue(FEAT_COPY_COUNT, CXString(u"3")); }},
        {"an integer outside the range", [](auto& l) { l.SetIntegerValue(FEAT_COPY_COUNT, 5000); }},
        {"an option not allowed", [](auto& l) { l.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX); }},
        {"a run-time value without name",
         [](auto& l) { l.SetNewValueId(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX, CXString()); }},
        {"a resolution of three texts",
         [](auto& l) { l.SetIndexedCollection(FEAT_RESOLUTION, {AttributeBytesValue::FromString(CXString(u"x"))}); }},
        {"a paper size for a scalar",
         [](auto& l) { l.SetPaperSizeValues(FEAT_BOOKLET, Dimension(1, 0), Dimension(1, 0)); }},
        {"an option item not allowed",
         [](auto& l) { l.SetIndexedCollection(FEAT_FINISHING, {AttributeBytesValue::FromOption(VAL_FOLD_C)}); }},
        {"a collection item that is no list",
         [](auto& l) { l.SetIndexedCollection(FEAT_PAGE_EXCEPTIONS, {AttributeBytesValue::FromInteger(3)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel model;
        AttributeBytesIndexedList list;
        list.SetOptionValue(FEAT_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE);
        c.add(list);
        EXPECT_EQ(TranslatorOf(model.Services())->ImportSettings(list, kSource, kReplace), 1u);
        EXPECT_EQ(model.Root().GetOptionFeature(FEAT_SIDES_IMAGED).GetValue(), ValueId(VAL_DUPLEX_SHORT_EDGE))
            << "the rest is taken";
        EXPECT_EQ(model.Root().GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
        EXPECT_EQ(model.Root().GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_NORMAL));
    }
}

TEST(AttributeBytesTranslator, ExportWritesWhatIsSpecifiedAndAnotherModelReadsItBack)
{
    TestModel first;
    auto translator = TranslatorOf(first.Services());
    translator->ImportSettings(JobSettings(), kSource, kReplace);
    first.Root().GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
    PersistentAttributes document;
    translator->ExportSettings(document);
    const ByteBuffer bytes = document.GetPersistentAttributesState();

    const AttributeBytesIndexedList exported = translator->ExportSettings();
    EXPECT_TRUE(exported.Contains(FEAT_SIDES_IMAGED));
    EXPECT_FALSE(exported.Contains(FEAT_PAGES_PER_SHEET)) << "a default alone is not written";
    AttributeBytesIndexedList media;
    ASSERT_TRUE(exported.GetCollection(FEAT_MEDIA, media));
    CXString name;
    media.GetOptionValueOrNewId(FEAT_MEDIA_TYPE, &name);
    EXPECT_EQ(name, CXString(u"Recycled"));
    EXPECT_FALSE(media.Contains(FEAT_PAGE_SIZE));

    TestModel second;
    auto secondTranslator = TranslatorOf(second.Services());
    EXPECT_EQ(
        secondTranslator->ImportSettings(PersistentAttributes(bytes),
                                         PersistentAttributes::GetDataModelDocPropNameSpaceId(), kSource, kReplace),
        0u);
    PersistentAttributes again;
    secondTranslator->ExportSettings(again);
    EXPECT_EQ(again.GetPersistentAttributesState(), bytes) << "equal settings give equal bytes";
    EXPECT_EQ(second.Root().GetOptionFeature(FEAT_SIDES_IMAGED).GetValue(), ValueId(VAL_DUPLEX_LONG_EDGE));
}

TEST(AttributeBytesTranslator, FeaturesOfSourcesAreWrittenOnlyWhenDeclaredPersistent)
{
    ScriptedSource source("preferences");
    source.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        const FeatureIdWithContext root{FeatureId(DataModelCodes::ROOT_FEATURE)};
        integrator.GetCapabilityInterface().AddFeatures({FeatureId(438), FeatureId(237)}, root, true);
        integrator.GetCapabilityInterface().AddPersistentFeatures({FeatureId(237)}, root, true);
    };
    TestModel model("", {&source});
    model.Root().GetBooleanFeature(FeatureId(438)).SetValue(true);
    model.Root().GetBooleanFeature(FeatureId(237)).SetValue(true);
    const AttributeBytesIndexedList exported = TranslatorOf(model.Services())->ExportSettings();
    EXPECT_FALSE(exported.Contains(FeatureId(438)));
    EXPECT_TRUE(exported.Contains(FeatureId(237)));
    // The import passes over what is not persistent, as the export does.
    AttributeBytesIndexedList list;
    list.SetBooleanValue(FeatureId(438), false);
    EXPECT_EQ(TranslatorOf(model.Services())->ImportSettings(list, kSource, kReplace), 1u);
    EXPECT_TRUE(model.Root().GetBooleanFeature(FeatureId(438)).GetValue());
}

TEST(AttributeBytesTranslator, AnImportInsideTheCallersMassSetWaitsForItsEnd)
{
    RecordingObserver observer;
    ScriptedSource source("watcher");
    source.registerForCurrent = [&observer](DataModelObserverInterfaces& observers) {
        observers.RegisterObserver(observer, DataModelCodes::SETTINGS_INSTANCE_CURRENT, FeatureIdWithContext(),
                                   DataModelCodes::CHANGE_FEATURE_VALUE, PRIORITY_FEATURE_DEFAULTS);
    };
    TestModel model("", {&source});
    auto translator = TranslatorOf(model.Services());

    translator->ImportSettings(JobSettings(), kSource, kReplace);
    EXPECT_EQ(observer.bundles.size(), 1u) << "on its own, the import is one mass set";

    model.Services().BeginMassSet();
    AttributeBytesIndexedList list;
    list.SetIntegerValue(FEAT_COPY_COUNT, 2);
    translator->ImportSettings(list, kSource, kReplace);
    model.Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(false);
    EXPECT_EQ(observer.bundles.size(), 1u);
    model.Services().EndMassSet();
    ASSERT_EQ(observer.bundles.size(), 2u);
    EXPECT_EQ(observer.bundles[1].size(), 2u);
}

TEST(AttributeBytesTranslator, WrongKindsAndDamagedBytesAreErrors)
{
    TestModel model;
    DataModelFeatureServices& services = model.Services();
    EXPECT_THROW(services.GetAttributeBytesListTranslator(216, 402, 301), ExceptionUnsupportedFeatureRequest);
    auto translator = TranslatorOf(services);
    EXPECT_THROW(translator->ImportSettings(JobSettings(), 4, kReplace), ExceptionUnsupportedFeatureRequest);
    EXPECT_THROW(translator->ImportSettings(JobSettings(), kSource, 2), ExceptionUnsupportedFeatureRequest);

    // A name space whose list does not decode.
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), JobSettings());
    ByteBuffer bytes = document.GetPersistentAttributesState();
    bytes.at(bytes.size() - 1) ^= 0xFF;
    try {
        PersistentAttributes damaged(bytes);
        translator->ImportSettings(damaged, PersistentAttributes::GetDataModelDocPropNameSpaceId(), kSource, kReplace);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidData&) {
    }
    EXPECT_EQ(model.Root().GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
    // A name space the document lacks imports nothing.
    EXPECT_EQ(translator->ImportSettings(PersistentAttributes(), PersistentAttributes::GetDataModelDocPropNameSpaceId(),
                                         kSource, kReplace),
              0u);
}

TEST(AttributeBytesTranslator, AnUnknownTicketTranslatorIsRefused)
{
    TestModel model;
    EXPECT_THROW(model.Services().GetTpifTranslator(219), ExceptionInvalidArgument);
    model.Manager().GetSpecialPagesServices().MakePrintInstructionAdjustments();
}

}  // namespace
