#include "DataModelTestSupport.h"
#include "NullApplicationFeatureServices.h"

#include "t2core/DataModelServicesProvider.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2core/DeviceSettingsInterface.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2core/MediaHandler.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

using namespace DataModelIds;
using coretest::Received;
using coretest::ScriptedSource;
using coretest::TestModel;

namespace {

constexpr int kDefaults = DataModelCodes::SETTINGS_INSTANCE_DEFAULTS;
constexpr int kCapabilities = DataModelCodes::SETTINGS_INSTANCE_CAPABILITIES;
constexpr int kValue = DataModelCodes::CHANGE_FEATURE_VALUE;
constexpr int kAvailability = DataModelCodes::CHANGE_FEATURE_AVAILABILITY;
const FeatureIdWithContext kRoot{FeatureId(DataModelCodes::ROOT_FEATURE)};

TEST(DataSources, EachSourceIsTakenThroughThePopulationInOrder)
{
    std::vector<std::string> log;
    ScriptedSource device("device", &log);
    ScriptedSource extra("extra", &log);
    ScriptedSource preferences("preferences", &log);
    device.provides = {&extra, &preferences};  // preferences is also given: it is taken once
    TestModel model("", {&device, &preferences});
    EXPECT_EQ(log, (std::vector<std::string>{"device:1", "extra:1", "preferences:1",  //
                                             "device:2", "extra:2", "preferences:2",  //
                                             "device:4", "extra:4", "preferences:4",  //
                                             "device:5", "extra:5", "preferences:5",  //
                                             "device:8", "extra:8", "preferences:8",  //
                                             "device:6", "extra:6", "preferences:6"}));
    EXPECT_EQ(device.attached, &model.Services());
    EXPECT_TRUE(model.Manager().IsPopulated());
    EXPECT_THROW(model.Manager().PopulateFromSourceData({}), ExceptionUnsupportedFeatureRequest);
}

TEST(DataSources, ASourceDeclaresFeaturesCapabilitiesAndDefaults)
{
    // As the user-preference source and the feature manager do.
    ScriptedSource source("preferences");
    source.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
        capabilities.AddFeatures({FeatureId(237), FEAT_POSTSCRIPT_PASSTHROUGH, FeatureId(438), FeatureId(441),
                                  FeatureId(571), FEAT_MS_COPIES},
                                 kRoot, true);
        capabilities.AddPersistentFeatures({FeatureId(237)}, kRoot, true);
        capabilities.AddAllowedValues({ValueId(VAL_DISPLAY_UNITS_METRIC), ValueId(VAL_DISPLAY_UNITS_INCHES)},
                                      FeatureIdWithContext(FeatureId(237)), true);
        // Repeated values are taken once (the feature manager's booklet table repeats VAL_MS_BOOKLET_OFF).
        capabilities.AddAllowedValues({ValueId(8120), ValueId(8121), ValueId(8121), ValueId(8120)},
                                      FeatureIdWithContext(FEAT_POSTSCRIPT_PASSTHROUGH), true);
        capabilities.SetIntegerRange(FeatureIdWithContext(FeatureId(571)), 1, 1200);
        ListOfFeaturesRef settings = integrator.GetSettings();
        EXPECT_EQ(settings.GetSettingsInstance(), kDefaults);
        settings.GetOptionFeature(FeatureId(237)).SetValue(VAL_DISPLAY_UNITS_METRIC);
        settings.GetOptionFeature(FEAT_POSTSCRIPT_PASSTHROUGH).SetValue(ValueId(8121));
        settings.GetBooleanFeature(FeatureId(438)).SetValue(true);
        settings.GetStringFeature(FeatureId(441)).SetValue(CXString());
        settings.GetIntegerFeature(FeatureId(571)).SetValue(5);
        // A feature of the data file takes a source's default as well.
        settings.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE}).SetValue(VAL_PAGE_SIZE_A4);
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        EXPECT_TRUE(capabilities.GetIntegerRange(FeatureIdWithContext(FeatureId(571)), minimum, maximum));
        EXPECT_FALSE(capabilities.GetIntegerRange(FeatureIdWithContext(FEAT_MS_COPIES), minimum, maximum))
            << "declared, but without a type or range yet";
        EXPECT_TRUE(capabilities.IsFeatureAvailable(FeatureIdWithContext(FeatureId(438)), true, true));
        EXPECT_FALSE(capabilities.IsFeatureAvailable(FeatureIdWithContext(FeatureId(438)), true, false))
            << "only the data file's features";
    };
    TestModel model("", {&source});
    ListOfFeaturesRef root = model.Root();

    // The current settings start as the integrated defaults, none chosen.
    OptionFeatureRef units = root.GetOptionFeature(FeatureId(237));
    EXPECT_EQ(units.GetValue(), ValueId(VAL_DISPLAY_UNITS_METRIC));
    EXPECT_EQ(units.GetDefaultValue(), ValueId(VAL_DISPLAY_UNITS_METRIC));
    EXPECT_FALSE(units.IsSpecified());
    EXPECT_EQ(units.GetAllowedValues().GetNumValues(), 2u);
    EXPECT_EQ(root.GetOptionFeature(FEAT_POSTSCRIPT_PASSTHROUGH).GetAllowedValues().GetValues(),
              (std::vector<ValueId>{ValueId(8120), ValueId(8121)}));
    EXPECT_TRUE(root.GetBooleanFeature(FeatureId(438)).GetValue());
    EXPECT_EQ(root.GetIntegerFeature(FeatureId(571)).GetValue(), 5);
    EXPECT_THROW(root.GetIntegerFeature(FeatureId(571)).SetValue(1201), ExceptionInvalidArgument);
    EXPECT_EQ(root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE}).GetDefaultValue(),
              ValueId(VAL_PAGE_SIZE_A4));
    // A declared feature takes its type from its first typed use.
    root.GetIntegerFeature(FEAT_MS_COPIES).SetValue(3);
    EXPECT_THROW(root.GetBooleanFeature(FEAT_MS_COPIES), ExceptionInvalidArgument);
    EXPECT_TRUE(model.Services().IsFeatureSupported(FeatureIdWithContext(FEAT_MS_COPIES), true));
}

TEST(DataSources, DeclarationsThatTheModelCannotTakeFailThePopulation)
{
    struct Case {
        const char* name;
        std::function<void(SourceDataIntegratorInterfaces&)> integrate;
        bool unsupported;  // ExceptionUnsupportedFeatureRequest, else ExceptionInvalidArgument
        const char* message;
    };
    const Case cases[] = {
        {"a context that is no collection",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().AddFeatures({FeatureId(FEAT_STAPLER)}, FeatureIdWithContext(FEAT_COPY_COUNT), true);
         },
         true, "context 43 (FEAT_COPY_COUNT) is not a collection of the data model"},
        {"allowed values of a missing feature",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().AddAllowedValues({ValueId(VAL_STAPLER_INSTALLED)}, FeatureIdWithContext(FEAT_STAPLER),
                                                         true);
         },
         true, "feature 252 (FEAT_STAPLER) is not in the data model"},
        {"persistence of a missing feature",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().AddPersistentFeatures({FeatureId(FEAT_STAPLER)}, kRoot, true);
         },
         true, "feature 252 (FEAT_STAPLER) is not in the data model; add it first"},
        {"a range of a boolean",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().SetIntegerRange(FeatureIdWithContext(FEAT_BOOKLET), 0, 1);
         },
         false, "feature 216 (FEAT_BOOKLET) is of type boolean; only integers have a range"},
        {"an empty range",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().SetIntegerRange(FeatureIdWithContext(FEAT_COPY_COUNT), 9, 1);
         },
         false, "range 9 to 1 is empty"},
        {"allowed values of an integer",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().AddAllowedValues({ValueId(VAL_ORIENTATION_PORTRAIT)},
                                                         FeatureIdWithContext(FEAT_COPY_COUNT), true);
         },
         false, "only options have allowed values"},
        {"the root as a feature",
         [](SourceDataIntegratorInterfaces& i) { i.GetCapabilityInterface().AddFeatures({FeatureId(2)}, kRoot, true); },
         false, "the root feature 2 cannot be added"},
        {"a list without type",
         [](SourceDataIntegratorInterfaces& i) {
             i.GetCapabilityInterface().AddFeatures({FeatureId(9000)}, kRoot, true);
             i.GetSettings().GetListOfValues(FeatureId(9000));
         },
         false, "a list must come with the data file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source("faulty");
        source.integrate = c.integrate;
        testfiles::TempFolder folder;
        auto manager = coretest::MakeManager(coretest::WriteFile(folder.Path(), "m.json", coretest::TestModelJson()));
        try {
            manager->PopulateFromSourceData({&source});
            ADD_FAILURE() << "no exception";
        } catch (const TalvoException& e) {
            EXPECT_EQ(dynamic_cast<const ExceptionUnsupportedFeatureRequest*>(&e) != nullptr, c.unsupported)
                << e.GetClassName();
            EXPECT_NE(e.GetMessage().ToUtf8().find(c.message), std::string::npos) << e.GetMessage().ToUtf8();
        }
        EXPECT_FALSE(manager->IsPopulated());
        EXPECT_THROW(manager->GetFeatureServices(), ExceptionUnsupportedFeatureRequest);
    }
}

TEST(DataSources, AnUnsupportedRequestOfASourcePassesOutOfThePopulation)
{
    ScriptedSource source("device");
    source.integrate = [](SourceDataIntegratorInterfaces&) {
        T2_THROW(UnsupportedFeatureRequest, u"test", u"the device is not known");
    };
    testfiles::TempFolder folder;
    auto manager = coretest::MakeManager(coretest::WriteFile(folder.Path(), "m.json", coretest::TestModelJson()));
    EXPECT_THROW(manager->PopulateFromSourceData({&source}), ExceptionUnsupportedFeatureRequest);
    EXPECT_THROW(manager->PopulateFromSourceData({nullptr}), ExceptionUnsupportedFeatureRequest)
        << "a failed population is not tried again";
    auto other = coretest::MakeManager(folder.Path() / "m.json");
    EXPECT_THROW(other->PopulateFromSourceData({nullptr}), ExceptionInvalidArgumentNullPointer);
}

TEST(DataSources, IntegrationChangesReachTheSourcesThatRegisteredForThem)
{
    // The feature manager follows the copy count's range on the capabilities instance; the
    // capability source follows availability changes.
    std::vector<std::vector<Received>> rangeBundles;
    ScriptedSource manager("manager");
    manager.registerForIntegration = [&manager](DataModelObserverInterfaces& observers) {
        observers.RegisterObserver(manager, kCapabilities, FeatureIdWithContext(FEAT_COPY_COUNT), kValue,
                                   PRIORITY_FEATURE_DEFAULTS);
        observers.RegisterObserver(manager, kCapabilities, FeatureIdWithContext(FEAT_MEDIA_SOURCE), kAvailability,
                                   PRIORITY_DEVICE_CAPABILITIES);
    };
    manager.unregisterForIntegration = [&](DataModelObserverInterfaces& observers) {
        rangeBundles = manager.bundles;
        observers.UnregisterObserver(manager, kCapabilities, FeatureIdWithContext(FEAT_COPY_COUNT), kValue,
                                     PRIORITY_FEATURE_DEFAULTS);
        observers.UnregisterObserver(manager, kCapabilities, FeatureIdWithContext(FEAT_MEDIA_SOURCE), kAvailability,
                                     PRIORITY_DEVICE_CAPABILITIES);
    };
    ScriptedSource device("device");
    device.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
        capabilities.SetIntegerRange(FeatureIdWithContext(FEAT_COPY_COUNT), 1, 250);
        capabilities.AddFeatures({FEAT_MEDIA_SOURCE}, kRoot, true);
        capabilities.AddFeatures({FEAT_MEDIA_SOURCE}, kRoot, true);  // no change, no notification
        capabilities.AddFeatures({FEAT_EDGE_TO_EDGE}, kRoot, true);
    };
    TestModel model("", {&manager, &device});
    // One bundle for the device's whole integration.
    ASSERT_EQ(rangeBundles.size(), 1u);
    EXPECT_EQ(rangeBundles[0], (std::vector<Received>{{kCapabilities, kValue, "43", "43"},
                                                      {kCapabilities, kAvailability, "201", "201"}}));
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    ASSERT_TRUE(model.Root().GetIntegerFeature(FEAT_COPY_COUNT).GetRange(minimum, maximum));
    EXPECT_EQ(maximum, 250);
    EXPECT_TRUE(model.Services().IsFeatureSupported(FeatureIdWithContext(FEAT_EDGE_TO_EDGE), true))
        << "a source made the data file's unavailable feature available";
}

TEST(DataSources, ReplacingAllowedValuesAndRangesBringsSettingsBackInside)
{
    ScriptedSource source("device");
    source.integrate = [](SourceDataIntegratorInterfaces& integrator) {
        CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
        capabilities.AddAllowedValues({ValueId(VAL_TRAY_1), ValueId(VAL_TRAY_AUTO_SELECT)},
                                      FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}, false);
        capabilities.AddAllowedValues({ValueId(VAL_STAPLE_SINGLE_PORTRAIT)}, FeatureIdWithContext(FEAT_FINISHING),
                                      false);
    };
    ScriptedSource later("later");
    SourceDataIntegratorInterfaces* kept = nullptr;
    later.integrate = [&kept](SourceDataIntegratorInterfaces& integrator) { kept = &integrator; };
    later.attach = [](DataModelFeatureServices& services) {
        ListOfFeaturesRef root = services.GetRootListOfFeatures();
        root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(900);
        root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).SetValue(VAL_TRAY_1);
    };
    TestModel model("", {&source, &later});
    ListOfFeaturesRef root = model.Root();
    EXPECT_EQ(root.GetListOfValues(FEAT_FINISHING).GetNumItems(), 0u) << "the default punch item is gone";
    EXPECT_EQ(root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).GetAllowedValues().GetValues(),
              (std::vector<ValueId>{ValueId(VAL_TRAY_1), ValueId(VAL_TRAY_AUTO_SELECT)}));

    model.Services().PublishAllowedValues({ValueId(VAL_TRAY_2)}, FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY},
                                          false);
    EXPECT_EQ(root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).GetValue(), ValueId(VAL_TRAY_2))
        << "tray 1 is gone and the default is not allowed either: the first allowed value";

    // A narrower range later brings the copy count to its nearer end, in both instances.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 900);
    kept->GetCapabilityInterface().SetIntegerRange(FeatureIdWithContext(FEAT_COPY_COUNT), 2, 100);
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 100);
    EXPECT_EQ(model.Defaults().GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 2);
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetDefaultValue(), 2);
}

TEST(DataSources, TheCallBackObjectGetsTheModelsInterfacesAndLosesThemWithIt)
{
    // The model detaches through Reinitialize, which also drops what the services hold from it.
    struct Services : NullApplicationFeatureServices {
        int reinitialized = 0;
        void Reinitialize() override
        {
            ++reinitialized;
            NullApplicationFeatureServices::Reinitialize();
        }
    } services;
    ScriptedSource source("device");
    DataModelFeatureServices* seenByAttach = nullptr;
    source.attach = [&](DataModelFeatureServices&) { seenByAttach = services.GetFeatureServices(); };
    {
        testfiles::TempFolder folder;
        auto manager = coretest::Populated(coretest::WriteFile(folder.Path(), "m.json", coretest::TestModelJson()),
                                           {&source}, &services);
        DataModelFeatureServices& model = manager->GetFeatureServices();
        EXPECT_EQ(seenByAttach, &model) << "attached before the sources' settings services";
        ASSERT_NE(services.GetServicesProvider(), nullptr);
        EXPECT_EQ(services.GetServicesProvider()->GetFeatureServices(), &model);
        ASSERT_NE(services.GetSettingsInterface(), nullptr);
        EXPECT_EQ(services.GetSettingsInterface()
                      ->GetOptionFeatureByContext(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE})
                      .GetValue(),
                  ValueId(VAL_PAGE_SIZE_LETTER));
        ASSERT_NE(services.GetDeviceSettingsInterface(), nullptr);
        EXPECT_EQ(services.GetDeviceSettingsInterface()
                      ->GetRootListOfFeatures()
                      .GetIntegerFeature(FEAT_COPY_COUNT)
                      .GetValue(),
                  1);
        EXPECT_EQ(model.GetMediaHandler().GetApplicationFeatureServicesBase(), &services);
        EXPECT_EQ(&model.GetMediaHandler(), &model.GetMediaHandler());
        EXPECT_EQ(model.GetSettingsScope(), DataModelCodes::SETTINGS_SCOPE_DOCUMENT);
    }
    EXPECT_EQ(services.reinitialized, 1);
    EXPECT_EQ(services.GetFeatureServices(), nullptr);
    EXPECT_EQ(services.GetSettingsInterface(), nullptr);
    EXPECT_EQ(services.GetServicesProvider(), nullptr);
}

TEST(DataSources, ALiveSourceHandsItsPersistentAttributesToTheExport)
{
    auto source = std::make_unique<ScriptedSource>("capabilities");
    source->persistent = [](AttributeBytesNameSpacesId& nameSpace, AttributeBytesIndexedList& attributes) {
        nameSpace = PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId();
        ByteBuffer blob;
        blob.appendAscii("paper");
        attributes.SetDataBlobValue(AttributeBytesFeatureId(2), blob);
        return true;
    };
    TestModel model("", {source.get()});
    auto translator = model.Services().GetAttributeBytesListTranslator(
        DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS, DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT,
        DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST);
    PersistentAttributes document;
    translator->ExportSettings(document);
    EXPECT_TRUE(document.HasNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId()));
    ASSERT_TRUE(document.HasNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId()));

    // A source destroyed before the model is never called again.
    source.reset();
    PersistentAttributes later;
    translator->ExportSettings(later);
    EXPECT_FALSE(later.HasNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId()));
}

}  // namespace
