#include "DataModelTestSupport.h"

#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

using namespace DataModelIds;
using coretest::TestModel;

namespace {

const FeatureIdWithContext kMediaWidth{FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH};

TEST(FeatureRefs, EveryTypeReadsItsDefaultAndTakesANewValue)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();

    // Current settings start as the defaults, none of them specified.
    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_NORMAL));
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
    EXPECT_FALSE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    EXPECT_EQ(root.GetStringFeature(FEAT_JOB_NAME).GetValue(), CXString(u"untitled"));
    EXPECT_EQ(root.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).GetValue().size(), 0u);
    EXPECT_EQ(root.GetDateTimeFeature(FEAT_PRINT_AFTER_TIME).GetValue(),
              AttributeBytesDateTime(2024, 2, 29, 13, 5, 9, 250));
    EXPECT_EQ(root.GetResolutionFeature(FEAT_RESOLUTION).GetValue(), Resolution(600, 1200));
    const Dimension width = root.GetDimensionFeature(kMediaWidth).GetValue();
    EXPECT_EQ(width.GetUnit(), Dimension::TenthMillimeter);
    EXPECT_DOUBLE_EQ(width.GetValue(Dimension::TenthMillimeter), 2159.0);
    EXPECT_FALSE(root.GetOptionFeature(FEAT_JOB_TYPE).IsSpecified());

    root.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_SECURE);
    root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(12);
    root.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    root.GetStringFeature(FEAT_JOB_NAME).SetValue(CXString(u"report"));
    ByteBuffer passcode;
    passcode.appendAscii("1234");
    root.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).SetValue(passcode);
    root.GetDateTimeFeature(FEAT_PRINT_AFTER_TIME).SetValue(AttributeBytesDateTime(2030, 1, 2));
    root.GetResolutionFeature(FEAT_RESOLUTION).SetValue(Resolution(1200, 1200));
    root.GetDimensionFeature(kMediaWidth).SetValue(Dimension(210.0, Dimension::Millimeter));

    // A second handle sees what the first wrote; the default stays.
    ListOfFeaturesRef again = model.Services().GetRootListOfFeatures();
    EXPECT_EQ(again.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_SECURE));
    EXPECT_EQ(again.GetOptionFeature(FEAT_JOB_TYPE).GetDefaultValue(), ValueId(VAL_JOB_TYPE_NORMAL));
    EXPECT_TRUE(again.GetOptionFeature(FEAT_JOB_TYPE).IsSpecified());
    EXPECT_EQ(again.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 12);
    EXPECT_EQ(again.GetIntegerFeature(FEAT_COPY_COUNT).GetDefaultValue(), 1);
    EXPECT_TRUE(again.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    EXPECT_EQ(again.GetStringFeature(FEAT_JOB_NAME).GetValue(), CXString(u"report"));
    EXPECT_EQ(again.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).GetValue(), passcode);
    EXPECT_EQ(again.GetDateTimeFeature(FEAT_PRINT_AFTER_TIME).GetValue(), AttributeBytesDateTime(2030, 1, 2));
    EXPECT_EQ(again.GetResolutionFeature(FEAT_RESOLUTION).GetDefaultValue(), Resolution(600, 1200));
    EXPECT_DOUBLE_EQ(again.GetDimensionFeature(kMediaWidth).GetValue().GetValue(Dimension::Millimeter), 210.0);
    EXPECT_DOUBLE_EQ(again.GetDimensionFeature(kMediaWidth).GetDefaultValue().GetValue(Dimension::TenthMillimeter),
                     2159.0);
    // The defaults instance is untouched.
    EXPECT_EQ(model.Defaults().GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
}

TEST(FeatureRefs, AResolutionFeatureListsItsResolutionsAndTakesNoOther)
{
    TestModel model;
    const ResolutionFeatureRef resolution = model.Root().GetResolutionFeature(FeatureId(94));
    const std::vector<Resolution> listed{Resolution(600, 1200), Resolution(1200, 1200), Resolution(1200, 600)};
    EXPECT_EQ(resolution.GetAllowedValues(), listed) << "in the file's order";
    EXPECT_EQ(model.Defaults().GetResolutionFeature(FeatureId(94)).GetAllowedValues(), listed);
    resolution.SetValue(Resolution(1200, 600));
    EXPECT_EQ(resolution.GetValue(), Resolution(1200, 600));
    for (const Resolution& refused : {Resolution(2400, 2400), Resolution(600, 600), Resolution(1200, 600, 2)}) {
        SCOPED_TRACE(refused.GetX());
        try {
            resolution.SetValue(refused);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidArgument& e) {
            EXPECT_NE(e.GetMessage().ToUtf8().find("is not one of its 3 resolutions"), std::string::npos)
                << e.GetMessage().ToUtf8();
        }
        EXPECT_EQ(resolution.GetValue(), Resolution(1200, 600));
    }

    // Without listed resolutions, the default is the one the feature has; other features list none.
    testfiles::TempFolder folder;
    auto manager = coretest::Populated(coretest::WriteFile(folder.Path(), "m.json", R"({"dataModel": 1, "features": [
        {"feature": 94, "type": "resolution", "default": [300, 300]}, {"feature": 43, "type": "integer"}]})"));
    ListOfFeaturesRef root = manager->GetFeatureServices().GetRootListOfFeatures();
    EXPECT_EQ(root.GetResolutionFeature(FeatureId(94)).GetAllowedValues(),
              std::vector<Resolution>{Resolution(300, 300)});
    EXPECT_THROW(root.GetResolutionFeature(FeatureId(94)).SetValue(Resolution(600, 600)), ExceptionInvalidArgument);
    EXPECT_TRUE(root.GetResolutionFeature(FeatureId(95)).GetAllowedValues().empty()) << "a feature the model lacks";
}

TEST(FeatureRefs, WritesOutsideTheCapabilitiesAreRefusedAndChangeNothing)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* message;
    };
    const Case cases[] = {
        {"integer below its range", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(0); },
         "43 (FEAT_COPY_COUNT): 0 is outside its range 1 to 999"},
        {"integer above its range", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(1000); },
         "outside its range 1 to 999"},
        {"option not allowed", [&] { root.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_JOB_TYPE_FAX); },
         "36 (FEAT_JOB_TYPE): value 7894 is not one of its 3 values"},
        {"option in a collection",
         [&] {
             root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).SetValue(VAL_TRAY_8);
         },
         "210 > 193 (FEAT_INPUT_TRAY): value 7160"},
        {"option item not allowed", [&] { root.GetListOfValues(FEAT_FINISHING).AppendOptionItem(VAL_FOLD_C); },
         "list 144 (FEAT_FINISHING): value 6279 is not one of its 3 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidArgument& e) {
            EXPECT_NE(e.GetMessage().ToUtf8().find(c.message), std::string::npos) << e.GetMessage().ToUtf8();
        }
    }
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
    EXPECT_FALSE(root.GetIntegerFeature(FEAT_COPY_COUNT).IsSpecified());
    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_NORMAL));
    EXPECT_EQ(root.GetListOfValues(FEAT_FINISHING).GetNumItems(), 1u);
    // Not set is always allowed, for an option that must have a value too.
    root.GetOptionFeature(FEAT_JOB_TYPE).SetValue(VAL_UNSPECIFIED);
    EXPECT_TRUE(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue().IsUnspecified());
}

TEST(FeatureRefs, AFeatureOfAnotherTypeThanAskedIsAnError)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    EXPECT_THROW(root.GetOptionFeature(FEAT_COPY_COUNT), ExceptionInvalidArgument);
    EXPECT_THROW(root.GetIntegerFeature(FEAT_JOB_TYPE), ExceptionInvalidArgument);
    EXPECT_THROW(root.GetListOfFeatures(FEAT_FINISHING), ExceptionInvalidArgument);
    EXPECT_THROW(root.GetListOfValues(FEAT_MEDIA), ExceptionInvalidArgument);
    EXPECT_THROW(root.GetListOfValues(FEAT_FINISHING).CreateListOfFeatures(), ExceptionInvalidArgument);
    EXPECT_THROW(root.GetListOfValues(FEAT_PAGE_EXCEPTIONS).GetOptionItem(0), ExceptionInvalidArgument);
    try {
        root.GetBooleanFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE});
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidArgument& e) {
        EXPECT_EQ(e.GetMessage(), CXString(u"feature 210 > 168 (FEAT_PAGE_SIZE) is of type option, not boolean"));
    }
}

TEST(FeatureRefs, AFeatureTheModelLacksReadsEmptyOrThrowsAsTheAssertModeAsks)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    OptionFeatureRef missing = root.GetOptionFeature(FeatureId(9999));
    EXPECT_FALSE(missing.IsSupported());
    EXPECT_FALSE(missing.IsSpecified());
    EXPECT_TRUE(missing.GetValue().IsUnspecified());
    EXPECT_TRUE(missing.GetValue(FeatureAssertMode::None).IsUnspecified());
    EXPECT_THROW(missing.GetValue(FeatureAssertMode::Supported), ExceptionUnsupportedFeatureRequest);
    missing.SetValue(VAL_TRAY_1);  // ignored
    EXPECT_TRUE(missing.GetValue().IsUnspecified());

    struct Case {
        const char* name;
        FeatureRef ref;
    };
    const Case cases[] = {
        {"inside a collection", root.GetFeature(FeatureIdWithContext{FEAT_MEDIA, FeatureId(9999)})},
        {"below a missing collection", root.GetListOfFeatures(FeatureId(9998)).GetIntegerFeature(FEAT_COPY_COUNT)},
        {"below a scalar", root.GetFeature(FeatureIdWithContext{FEAT_COPY_COUNT, FEAT_MEDIA})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.ref.IsSupported());
    }
    EXPECT_EQ(root.GetListOfFeatures(FeatureId(9998)).GetIntegerFeature(FEAT_COPY_COUNT).GetPath().GetAsString(),
              CXString(u"9998 > 43"));
    EXPECT_FALSE(root.GetIntegerFeature(FeatureId(9997)).GetValue() != 0);
    EXPECT_EQ(root.GetListOfValues(FeatureId(9996)).GetNumItems(), 0u);

    // Specified mode insists on a chosen value.
    IntegerFeatureRef copies = root.GetIntegerFeature(FEAT_COPY_COUNT);
    EXPECT_THROW(copies.GetValue(FeatureAssertMode::Specified), ExceptionUnsupportedFeatureRequest);
    EXPECT_EQ(copies.GetValue(FeatureAssertMode::Supported), 1);
    copies.SetValue(3);
    EXPECT_EQ(copies.GetValue(FeatureAssertMode::Specified), 3);
    // A handle to nothing at all says so.
    EXPECT_THROW(IntegerFeatureRef().GetValue(), ExceptionInvalidArgumentNullPointer);
}

TEST(FeatureRefs, PathsFromTheRootAndFromCollectionsReachTheSameSetting)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    root.GetListOfFeatures(FEAT_MEDIA).GetOptionFeature(FEAT_PAGE_SIZE).SetValue(VAL_PAGE_SIZE_A4);
    const FeatureIdWithContext fromRoot{FeatureId(DataModelCodes::ROOT_FEATURE), FEAT_MEDIA, FEAT_PAGE_SIZE};
    EXPECT_EQ(root.GetOptionFeature(fromRoot).GetValue(), ValueId(VAL_PAGE_SIZE_A4));
    EXPECT_EQ(root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE}).GetValue(),
              ValueId(VAL_PAGE_SIZE_A4));
    EXPECT_EQ(model.Services().GetOptionFeatureByContext(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE}).GetValue(),
              ValueId(VAL_PAGE_SIZE_A4));
    // A path that starts at the root is taken from it even from inside a collection.
    ListOfFeaturesRef size = root.GetListOfFeatures(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_SIZE});
    EXPECT_EQ(size.GetOptionFeature(fromRoot).GetValue(), ValueId(VAL_PAGE_SIZE_A4));
    EXPECT_EQ(size.GetPath().GetAsString(), CXString(u"210 > 164"));
}

TEST(FeatureRefs, SettingAValueMarksTheCollectionsAroundItSpecified)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    ListOfFeaturesRef media = root.GetListOfFeatures(FEAT_MEDIA);
    ListOfFeaturesRef size = media.GetListOfFeatures(FEAT_MEDIA_SIZE);
    EXPECT_FALSE(media.IsSpecified());
    size.GetDimensionFeature(FEAT_MEDIA_WIDTH).SetValue(Dimension(2100.0, Dimension::TenthMillimeter), false);
    EXPECT_FALSE(size.IsSpecified()) << "a write that leaves the specified state leaves the collections too";
    size.GetDimensionFeature(FEAT_MEDIA_LENGTH).SetValue(Dimension(2970.0, Dimension::TenthMillimeter));
    EXPECT_TRUE(size.IsSpecified());
    EXPECT_TRUE(media.IsSpecified());
    EXPECT_FALSE(media.GetOptionFeature(FEAT_PAGE_SIZE).IsSpecified());
    // Unspecifying the collection keeps what it holds.
    size.SetIsSpecified(false);
    EXPECT_FALSE(size.IsSpecified());
    EXPECT_TRUE(size.GetDimensionFeature(FEAT_MEDIA_LENGTH).IsSpecified());
    EXPECT_DOUBLE_EQ(size.GetDimensionFeature(FEAT_MEDIA_LENGTH).GetValue().GetValue(Dimension::TenthMillimeter),
                     2970.0);
}

TEST(FeatureRefs, OptionListsTakeAppendAndDeleteItems)
{
    TestModel model;
    ListOfValuesRef finishing = model.Root().GetListOfValues(FEAT_FINISHING);
    EXPECT_EQ(finishing.GetItemType(), FeatureType::Option);
    ASSERT_EQ(finishing.GetNumItems(), 1u);
    EXPECT_EQ(finishing.GetOptionItem(0).GetValue(), ValueId(VAL_PUNCH_2_HOLE));
    EXPECT_TRUE(finishing.GetAllowedValues().Contains(ValueId(VAL_BOOKLET_FOLD_STAPLE)));

    finishing.AppendOptionItem(VAL_BOOKLET_FOLD_STAPLE);
    finishing.AppendOptionItem(VAL_STAPLE_SINGLE_PORTRAIT);
    finishing.GetOptionItem(0).SetValue(VAL_BOOKLET_FOLD_STAPLE);
    ASSERT_EQ(finishing.GetNumItems(), 3u);
    EXPECT_TRUE(finishing.IsSpecified());

    // Deleting every fold-and-staple item, as the finishing feature prunes them.
    for (std::size_t i = finishing.GetNumItems(); i-- > 0;) {
        if (finishing.GetOptionItem(i).GetValue() == ValueId(VAL_BOOKLET_FOLD_STAPLE)) {
            finishing.DeleteItem(i);
        }
    }
    ASSERT_EQ(finishing.GetNumItems(), 1u);
    EXPECT_EQ(finishing.GetOptionItem(0).GetValue(), ValueId(VAL_STAPLE_SINGLE_PORTRAIT));
    EXPECT_THROW(finishing.GetOptionItem(1), ExceptionInvalidArgument);
    EXPECT_THROW(finishing.DeleteItem(1), ExceptionInvalidArgument);
    finishing.DeleteAllItems();
    EXPECT_EQ(finishing.GetNumItems(), 0u);
    // The defaults keep their item.
    EXPECT_EQ(model.Defaults().GetListOfValues(FEAT_FINISHING).GetNumItems(), 1u);
}

TEST(FeatureRefs, CollectionListsCreateItemsWithDefaultSettings)
{
    TestModel model;
    ListOfValuesRef exceptions = model.Root().GetListOfValues(FEAT_PAGE_EXCEPTIONS);
    ASSERT_EQ(exceptions.GetNumItems(), 1u);
    ListOfFeaturesRef first = exceptions.GetListOfFeatures(0);
    EXPECT_EQ(first.GetIntegerFeature(FeatureId(741)).GetValue(), 3);
    EXPECT_EQ(first.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_TYPE}).GetValue(),
              ValueId(VAL_MEDIA_TYPE_LABELS));
    EXPECT_EQ(first.GetPath().GetAsString(), CXString(u"199"));

    ListOfFeaturesRef added = exceptions.CreateListOfFeatures();
    EXPECT_EQ(added.GetIntegerFeature(FeatureId(741)).GetValue(), 1);
    EXPECT_FALSE(added.GetIntegerFeature(FeatureId(741)).IsSpecified());
    added.GetIntegerFeature(FeatureId(741)).SetValue(7);
    EXPECT_EQ(exceptions.GetNumItems(), 2u);
    EXPECT_EQ(exceptions.GetListOfFeatures(1).GetIntegerFeature(FeatureId(741)).GetValue(), 7);

    // A handle into a deleted item still reads it but cannot write it, also when it lies in a
    // collection of the item that nothing else holds any more.
    IntegerFeatureRef firstPage = first.GetIntegerFeature(FeatureId(741));
    OptionFeatureRef firstType = first.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_TYPE});
    first = ListOfFeaturesRef();
    exceptions.DeleteItem(0);
    EXPECT_EQ(firstPage.GetValue(), 3);
    EXPECT_THROW(firstPage.SetValue(4), ExceptionInvalidArgument);
    EXPECT_EQ(firstType.GetValue(), ValueId(VAL_MEDIA_TYPE_LABELS));
    EXPECT_TRUE(firstType.GetDefaultValue().IsUnspecified());
    EXPECT_THROW(firstType.SetIsSpecified(false), ExceptionInvalidArgument);
    EXPECT_EQ(firstType.GetPath().GetAsString(), CXString(u"199 > 210 > 175"));
    EXPECT_EQ(exceptions.GetListOfFeatures(0).GetIntegerFeature(FeatureId(741)).GetValue(), 7);
}

TEST(FeatureRefs, APathThroughAnEmptyListReadsDefaultsAndCreatesTheFirstItemOnWrite)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    const FeatureIdWithContext name{FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_NAME};
    const FeatureIdWithContext passcode{FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE};
    ListOfValuesRef settings = root.GetListOfValues(FeatureIdWithContext{FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS});

    StringFeatureRef pendingName = root.GetStringFeature(name);
    EXPECT_TRUE(pendingName.IsSupported());
    EXPECT_FALSE(pendingName.IsSpecified());
    EXPECT_TRUE(pendingName.GetValue().IsEmpty());
    pendingName.SetIsSpecified(false);
    EXPECT_EQ(settings.GetNumItems(), 0u) << "reading and unspecifying make no item";
    EXPECT_EQ(pendingName.GetPath().GetAsString(), CXString(u"202 > 203 > 65"));

    BytesFeatureRef pendingPasscode = root.GetBytesFeature(passcode);
    ByteBuffer bytes;
    bytes.appendAscii("4711");
    pendingPasscode.SetValue(bytes);
    ASSERT_EQ(settings.GetNumItems(), 1u);
    // The other handle made before the item existed now reads the item's settings.
    EXPECT_FALSE(pendingName.IsSpecified());
    pendingName.SetValue(CXString(u"kept"));
    EXPECT_EQ(settings.GetNumItems(), 1u);
    EXPECT_EQ(settings.GetListOfFeatures(0).GetStringFeature(FEAT_SAVED_JOB_NAME).GetValue(), CXString(u"kept"));
    EXPECT_EQ(root.GetBytesFeature(passcode).GetValue(), bytes);
}

TEST(FeatureRefs, AnOptionSetByNameTakesAKnownValueOrOneMadeAtRunTime)
{
    TestModel model;
    OptionFeatureRef type = model.Root().GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_TYPE});
    type.SetValue(CXString(u"labels"));
    EXPECT_EQ(type.GetValue(), ValueId(VAL_MEDIA_TYPE_LABELS));
    type.SetValue(CXString(u"MEDIA_TYPE_TRANSPARENCY"));
    EXPECT_EQ(type.GetValue(), ValueId(VAL_MEDIA_TYPE_TRANSPARENCY));

    type.SetValue(CXString(u"Recycled blue"));
    const ValueId made = type.GetValue();
    EXPECT_GE(made.GetNumber(), DataModelCodes::FIRST_RUN_TIME_VALUE);
    EXPECT_TRUE(type.GetAllowedValues().Contains(made));
    type.SetValue(VAL_MEDIA_TYPE_PLAIN);
    type.SetValue(CXString(u"RECYCLED BLUE"));
    EXPECT_EQ(type.GetValue(), made) << "the same name gives the same run-time value";
    EXPECT_THROW(type.SetValue(CXString()), ExceptionInvalidArgument);
    EXPECT_THROW(model.Root().GetIntegerFeature(FEAT_COPY_COUNT).Setting().SetValueByName(CXString(u"x"), true),
                 ExceptionInvalidArgument);
}

TEST(FeatureRefs, CapabilitiesComeFromTheDataFile)
{
    TestModel model;
    ListOfFeaturesRef root = model.Root();
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    EXPECT_TRUE(root.GetIntegerFeature(FEAT_COPY_COUNT).GetRange(minimum, maximum));
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 999);
    const StringCapability passcode = root.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).GetStringCapabilities();
    EXPECT_EQ(passcode.GetMinCharacters(), 4);
    EXPECT_EQ(passcode.GetMaxCharacters(), 8);
    EXPECT_EQ(passcode.GetSupportedCharacters(), CXString(u"0123456789"));
    EXPECT_EQ(root.GetStringFeature(FEAT_JOB_NAME).GetStringCapabilities().GetMaxCharacters(), 32);

    const ListOfValuesSettingsReference pages = root.GetOptionFeature(FEAT_PAGES_PER_SHEET).GetAllowedValues();
    ASSERT_EQ(pages.GetNumValues(), 3u);
    EXPECT_EQ(pages.GetValue(2), ValueId(VAL_NUP_6));
    EXPECT_TRUE(pages.GetValue(3).IsUnspecified());

    DataModelFeatureServices& services = model.Services();
    EXPECT_TRUE(services.IsFeatureSupported(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}, true));
    EXPECT_TRUE(services.GetCapabilitiesNode(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).IsRequired());
    EXPECT_FALSE(services.GetCapabilitiesNode(FeatureIdWithContext{FEAT_MEDIA, FEAT_MEDIA_TYPE}).IsRequired());
    // A feature the file makes unavailable is supported, but not when availability counts.
    EXPECT_TRUE(services.IsFeatureSupported(FeatureIdWithContext(FEAT_EDGE_TO_EDGE), false));
    EXPECT_FALSE(services.IsFeatureSupported(FeatureIdWithContext(FEAT_EDGE_TO_EDGE), true));
    EXPECT_FALSE(root.GetOptionFeature(FEAT_EDGE_TO_EDGE).GetCapabilitiesNode().IsAvailable());
    EXPECT_FALSE(services.IsFeatureSupported(FeatureIdWithContext(FeatureId(9999)), false));
    EXPECT_EQ(services.GetFeatureValues(FeatureIdWithContext(FEAT_FINISHING)).GetNumValues(), 3u);
}

}  // namespace
