// The events a data model raises to the observers registered for them.
#include "DataModelTestSupport.h"

#include "t2core/AttributeBytesListTranslator.h"
#include "t2core/EventNotification.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;

// A model with the device's settings, the installed trays and the state of the device query.
std::string EventModelJson()
{
    return R"({
  "dataModel": 1,
  "features": [
    {"feature": "FEAT_COPY_COUNT", "type": "integer", "range": [1, 999], "default": 1},
    {"feature": "FEAT_DEVICE_QUERY_STATE", "type": "option",
     "values": ["VAL_DEVICE_QUERY_DONE", "VAL_DEVICE_QUERY_UPDATED"]},
    {"feature": "FEAT_DEVICE_SETTINGS", "type": "collection", "features": [
      {"feature": "FEAT_DUPLEX_UNIT", "type": "option",
       "values": ["VAL_DUPLEX_UNIT_NOT_INSTALLED", "VAL_DUPLEX_UNIT_INSTALLED"]}]},
    {"feature": "FEAT_INSTALLED_TRAYS", "type": "list", "items": "collection", "features": [
      {"feature": "FEAT_INSTALLED_TRAY_VALUE", "type": "option", "values": ["VAL_TRAY_1", "VAL_TRAY_2"]}]}
  ]
})";
}

// Records the events it is told of, in order; onEvent runs after each.
class EventObserver : public IObserver {
public:
    void HandleNotificationBundle(const Notification& notification) override
    {
        if (const EventNotification* event = notification.AsEventNotification()) {
            events.push_back(event->GetEventId());
            EXPECT_EQ(event->GetRegistrationCode(), EVENT_REGISTRATION_CODE);
            if (onEvent) {
                onEvent(event->GetEventId());
            }
        } else {
            events.push_back(0);  // a bundle of changes
        }
    }
    std::vector<int> events;
    std::function<void(int)> onEvent;
};

class Events : public ::testing::Test {
public:
    void SetUp() override
    {
        source_.attach = [this](DataModelFeatureServices& services) {
            for (const int event : {EVENT_SETTINGS_POPULATED, EVENT_SETTINGS_IMPORTED,
                                    EVENT_DEVICE_CONFIGURATION_CHANGED, EVENT_DEVICE_QUERY_STATE_CHANGED}) {
                services.RegisterForEvents(observer_, event, EVENT_REGISTRATION_CODE);
            }
        };
        source_.registerForCurrent = [this](DataModelObserverInterfaces& observers) {
            observers.RegisterObserver(observer_, SETTINGS_INSTANCE_CURRENT, FeatureIdWithContext(FEAT_DEVICE_SETTINGS),
                                       CHANGE_FEATURE_VALUE, PRIORITY_DEVICE_CAPABILITIES);
        };
        model_ = coretest::Populated(coretest::WriteFile(folder_.Path(), "datamodel.json", EventModelJson()),
                                     {&source_});
    }

    DataModelFeatureServices& Services() { return model_->GetFeatureServices(); }
    ListOfFeaturesRef Root() { return Services().GetRootListOfFeatures(); }

    testfiles::TempFolder folder_{"renps-events"};
    EventObserver observer_;
    coretest::ScriptedSource source_{"events"};
    std::unique_ptr<DataModelManager> model_;
};

TEST_F(Events, ThePopulationEndsWithItsEvent)
{
    EXPECT_EQ(observer_.events, std::vector<int>{EVENT_SETTINGS_POPULATED});
}

TEST_F(Events, TheDevicesChangesRaiseTheirEventsAfterTheirBundles)
{
    struct Case {
        const char* name;
        std::function<void(Events&)> change;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a device setting",
         [](Events& t) {
             t.Root().GetOptionFeature({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT}).SetValue(ValueId(VAL_DUPLEX_UNIT_INSTALLED));
         },
         {0, EVENT_DEVICE_CONFIGURATION_CHANGED}},
        {"an installed tray",
         [](Events& t) { t.Root().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS)).CreateListOfFeatures(); },
         {EVENT_DEVICE_CONFIGURATION_CHANGED}},
        {"the device query's state",
         [](Events& t) { t.Root().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).SetValue(ValueId(VAL_DEVICE_QUERY_DONE)); },
         {EVENT_DEVICE_QUERY_STATE_CHANGED}},
        {"another setting", [](Events& t) { t.Root().GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).SetValue(3); }, {}},
        {"the same value again",
         [](Events& t) {
             t.Root().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).SetValue(ValueId(VAL_DEVICE_QUERY_DONE));
             t.observer_.events.clear();
             t.Root().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).SetValue(ValueId(VAL_DEVICE_QUERY_DONE));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        observer_.events.clear();
        c.change(*this);
        EXPECT_EQ(observer_.events, c.expected);
    }
}

TEST_F(Events, AMassSetRaisesEachEventOnceAtItsEnd)
{
    observer_.events.clear();
    Services().BeginMassSet();
    Root().GetOptionFeature({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT}).SetValue(ValueId(VAL_DUPLEX_UNIT_INSTALLED));
    Root().GetOptionFeature({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT}).SetValue(ValueId(VAL_DUPLEX_UNIT_NOT_INSTALLED));
    Root().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS)).CreateListOfFeatures();
    EXPECT_TRUE(observer_.events.empty());
    Services().EndMassSet();
    EXPECT_EQ(observer_.events, (std::vector<int>{0, EVENT_DEVICE_CONFIGURATION_CHANGED}));
}

TEST_F(Events, ImportedSettingsRaiseTheirEvent)
{
    observer_.events.clear();
    AttributeBytesIndexedList settings;
    settings.SetIntegerValue(FEAT_COPY_COUNT, 4);
    Services()
        .GetAttributeBytesListTranslator(DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS,
                                         DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT, DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST)
        ->ImportSettings(settings, DataModelCodes::IMPORT_SOURCE_JOB_SETTINGS, DataModelCodes::LIST_ACTION_REPLACE);
    EXPECT_EQ(observer_.events, std::vector<int>{EVENT_SETTINGS_IMPORTED});
}

TEST_F(Events, AnObserverMayRegisterAndUnregisterFromInsideAnEvent)
{
    // Told of one event, the observer stops following the query's state and follows nothing else.
    Services().UnregisterForEvents(observer_, EVENT_DEVICE_QUERY_STATE_CHANGED, EVENT_REGISTRATION_CODE);
    observer_.onEvent = [this](int event) {
        if (event == EVENT_DEVICE_CONFIGURATION_CHANGED) {
            Services().RegisterForEvents(observer_, EVENT_DEVICE_QUERY_STATE_CHANGED, EVENT_REGISTRATION_CODE);
            Services().UnregisterForEvents(observer_, EVENT_DEVICE_CONFIGURATION_CHANGED, EVENT_REGISTRATION_CODE);
            // What it changes now is a later round.
            Root().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).SetValue(ValueId(VAL_DEVICE_QUERY_UPDATED));
        }
    };
    observer_.events.clear();
    Root().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS)).CreateListOfFeatures();
    EXPECT_EQ(observer_.events, (std::vector<int>{EVENT_DEVICE_CONFIGURATION_CHANGED, EVENT_DEVICE_QUERY_STATE_CHANGED}));
    observer_.events.clear();
    Root().GetListOfValues(FeatureId(FEAT_INSTALLED_TRAYS)).CreateListOfFeatures();
    EXPECT_TRUE(observer_.events.empty());
}

TEST_F(Events, AnObserverDestroyedWhileRegisteredIsSkipped)
{
    auto gone = std::make_unique<EventObserver>();
    Services().RegisterForEvents(*gone, EVENT_DEVICE_QUERY_STATE_CHANGED, EVENT_REGISTRATION_CODE);
    gone.reset();
    observer_.events.clear();
    Root().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).SetValue(ValueId(VAL_DEVICE_QUERY_DONE));
    EXPECT_EQ(observer_.events, std::vector<int>{EVENT_DEVICE_QUERY_STATE_CHANGED});
}

}  // namespace
