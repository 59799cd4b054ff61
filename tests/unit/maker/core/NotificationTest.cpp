#include "DataModelTestSupport.h"

#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

using namespace DataModelIds;
using coretest::Received;
using coretest::RecordingObserver;
using coretest::ScriptedSource;
using coretest::TestModel;

namespace {

constexpr int kCurrent = DataModelCodes::SETTINGS_INSTANCE_CURRENT;
constexpr int kDefaults = DataModelCodes::SETTINGS_INSTANCE_DEFAULTS;
constexpr int kCapabilities = DataModelCodes::SETTINGS_INSTANCE_CAPABILITIES;
constexpr int kValue = DataModelCodes::CHANGE_FEATURE_VALUE;
constexpr int kAvailability = DataModelCodes::CHANGE_FEATURE_AVAILABILITY;

const FeatureIdWithContext kTray{FEAT_MEDIA, FEAT_INPUT_TRAY};
const FeatureIdWithContext kCopies(FEAT_COPY_COUNT);
const FeatureIdWithContext kBooklet(FEAT_BOOKLET);

// A source that keeps the observer interfaces it is given, so that tests register as they like.
class KeepingSource : public ScriptedSource {
public:
    KeepingSource() : ScriptedSource("keeper")
    {
        registerForCurrent = [this](DataModelObserverInterfaces& observers) { this->observers = &observers; };
    }
    DataModelObserverInterfaces* observers = nullptr;
};

class Notifications : public ::testing::Test {
protected:
    DataModelObserverInterfaces& Observers() { return *keeper_.observers; }
    ListOfFeaturesRef Root() { return model_.Root(); }
    DataModelFeatureServices& Services() { return model_.Services(); }
    void Register(IObserver& observer, const FeatureIdWithContext& path, int priority = 26000, int instance = kCurrent,
                  int changeId = kValue)
    {
        Observers().RegisterObserver(observer, instance, path, changeId, priority);
    }

    KeepingSource keeper_;
    TestModel model_{"", {&keeper_}};
};

TEST_F(Notifications, AChangeReachesTheRegistrationsWhosePathsMeetIt)
{
    struct Case {
        const char* name;
        int instance;
        FeatureIdWithContext registered;
        int changeId;
        const char* delivered;  // the registered path as notified, null when nothing arrives
    };
    const Case cases[] = {
        {"the setting itself", kCurrent, kTray, kValue, "210 > 193"},
        {"the same path from the root", kCurrent, FeatureIdWithContext{FeatureId(2), FEAT_MEDIA, FEAT_INPUT_TRAY},
         kValue, "210 > 193"},
        {"a collection it lies in", kCurrent, FeatureIdWithContext(FEAT_MEDIA), kValue, "210"},
        {"a setting inside it", kCurrent, FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY, FeatureId(9)}, kValue,
         "210 > 193 > 9"},
        {"a sibling", kCurrent, FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE}, kValue, nullptr},
        {"a top-level feature of the same number", kCurrent, FeatureIdWithContext(FEAT_INPUT_TRAY), kValue, nullptr},
        {"the defaults", kDefaults, kTray, kValue, nullptr},
        {"the capabilities", kCapabilities, kTray, kValue, nullptr},
        {"availability changes", kCurrent, kTray, kAvailability, nullptr},
    };
    std::vector<std::unique_ptr<RecordingObserver>> observers;
    for (const Case& c : cases) {
        observers.push_back(std::make_unique<RecordingObserver>());
        Register(*observers.back(), c.registered, 26000, c.instance, c.changeId);
    }
    Root().GetOptionFeature(kTray).SetValue(VAL_TRAY_2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.delivered == nullptr) {
            EXPECT_TRUE(observers[i]->bundles.empty());
            continue;
        }
        ASSERT_EQ(observers[i]->bundles.size(), 1u);
        EXPECT_EQ(observers[i]->bundles[0], (std::vector<Received>{{kCurrent, kValue, "210 > 193", c.delivered}}));
    }
}

TEST_F(Notifications, EveryKindOfChangeIsDeliveredAndAnUnchangedValueIsNot)
{
    RecordingObserver observer;
    Register(observer, FeatureIdWithContext());  // the whole of the settings
    ListOfFeaturesRef root = Root();
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* changed;  // null: no notification
    };
    const Case cases[] = {
        {"a value", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(4); }, "43"},
        {"the same value again", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(4); }, nullptr},
        {"the default value, making it specified", [&] { root.GetBooleanFeature(FEAT_BOOKLET).SetValue(false); },
         "216"},
        {"the specified state", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetIsSpecified(false); }, "43"},
        {"the same specified state", [&] { root.GetIntegerFeature(FEAT_COPY_COUNT).SetIsSpecified(false); }, nullptr},
        {"an appended item", [&] { root.GetListOfValues(FEAT_FINISHING).AppendOptionItem(VAL_STAPLE_SINGLE_PORTRAIT); },
         "144"},
        {"an item's value",
         [&] { root.GetListOfValues(FEAT_FINISHING).GetOptionItem(0).SetValue(VAL_BOOKLET_FOLD_STAPLE); }, "144"},
        {"a deleted item", [&] { root.GetListOfValues(FEAT_FINISHING).DeleteItem(0); }, "144"},
        {"emptying a list", [&] { root.GetListOfValues(FEAT_FINISHING).DeleteAllItems(); }, "144"},
        {"emptying an empty list", [&] { root.GetListOfValues(FEAT_FINISHING).DeleteAllItems(); }, nullptr},
        {"a setting inside a list item",
         [&] {
             root.GetListOfValues(FEAT_PAGE_EXCEPTIONS)
                 .GetListOfFeatures(0)
                 .GetIntegerFeature(FeatureId(741))
                 .SetValue(5);
         },
         "199 > 741"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer.bundles.clear();
        c.change();
        if (c.changed == nullptr) {
            EXPECT_TRUE(observer.bundles.empty());
        } else {
            ASSERT_EQ(observer.bundles.size(), 1u);
            EXPECT_EQ(observer.bundles[0], (std::vector<Received>{{kCurrent, kValue, c.changed, ""}}));
        }
    }
}

TEST_F(Notifications, AMassSetDeliversOneBundleAtItsEnd)
{
    RecordingObserver first;
    RecordingObserver second;
    Register(first, kCopies);
    Register(first, kBooklet);
    Register(second, kTray);
    DataModelFeatureServices& services = Services();
    ListOfFeaturesRef root = Root();

    services.BeginMassSet();
    services.BeginMassSet();  // nested: only the outer end delivers
    root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(2);
    root.GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    root.GetIntegerFeature(FEAT_COPY_COUNT).SetValue(3);
    root.GetOptionFeature(kTray).SetValue(VAL_TRAY_1);
    services.EndMassSet();
    EXPECT_TRUE(services.IsInMassSet());
    EXPECT_TRUE(first.bundles.empty());
    EXPECT_TRUE(second.bundles.empty());
    services.EndMassSet();
    EXPECT_FALSE(services.IsInMassSet());

    // One bundle each; a setting changed twice is reported once, in the order of registration.
    ASSERT_EQ(first.bundles.size(), 1u);
    EXPECT_EQ(first.bundles[0],
              (std::vector<Received>{{kCurrent, kValue, "43", "43"}, {kCurrent, kValue, "216", "216"}}));
    ASSERT_EQ(second.bundles.size(), 1u);
    EXPECT_EQ(second.bundles[0].size(), 1u);
    EXPECT_THROW(services.EndMassSet(), ExceptionInvalidArgument);
}

TEST_F(Notifications, LowerPrioritiesAreDeliveredFirst)
{
    std::vector<std::string> order;
    RecordingObserver late;
    RecordingObserver early;
    RecordingObserver alsoLate;
    late.onBundle = [&](const NotificationBundle&) { order.push_back("late"); };
    early.onBundle = [&](const NotificationBundle&) { order.push_back("early"); };
    alsoLate.onBundle = [&](const NotificationBundle&) { order.push_back("also late"); };
    Register(late, kCopies, DataModelCodes::PRIORITY_TRAY_SETTINGS);
    Register(early, kCopies, DataModelCodes::PRIORITY_FINISHING);
    Register(alsoLate, kCopies, DataModelCodes::PRIORITY_TRAY_SETTINGS);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(5);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "also late"}));
}

TEST_F(Notifications, RegisteringTwiceDeliversOnceAndUnregisteringIsSafeAnyTime)
{
    RecordingObserver observer;
    Register(observer, kCopies);
    Register(observer, kCopies);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(5);
    ASSERT_EQ(observer.bundles.size(), 1u);
    EXPECT_EQ(observer.bundles[0].size(), 1u);

    Observers().UnregisterObserver(observer, kCurrent, kCopies, kValue, 26000);
    Observers().UnregisterObserver(observer, kCurrent, kCopies, kValue, 26000);  // a second time: nothing
    Observers().UnregisterObserver(observer, kCurrent, kTray, kValue, 26000);    // never registered: nothing
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(6);
    EXPECT_EQ(observer.bundles.size(), 1u);
}

TEST_F(Notifications, AnObserverMayUnregisterItselfAndOthersDuringADelivery)
{
    RecordingObserver selfish;
    RecordingObserver victim;
    RecordingObserver keeper;
    // The tray observer of the feature manager unregisters inside its own notification.
    selfish.onBundle = [&](const NotificationBundle&) {
        Observers().UnregisterObserver(selfish, kCurrent, kCopies, kValue, 26000);
        Observers().UnregisterObserver(victim, kCurrent, kCopies, kValue, 26001);
    };
    Register(selfish, kCopies, 26000);
    Register(victim, kCopies, 26001);
    Register(keeper, kCopies, 26002);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(7);
    EXPECT_EQ(selfish.bundles.size(), 1u);
    EXPECT_TRUE(victim.bundles.empty()) << "unregistered before its turn in the same round";
    EXPECT_EQ(keeper.bundles.size(), 1u);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(8);
    EXPECT_EQ(selfish.bundles.size(), 1u);
    EXPECT_EQ(keeper.bundles.size(), 2u);
}

TEST_F(Notifications, AnObserverDestroyedWhileRegisteredIsSkipped)
{
    RecordingObserver survivor;
    auto doomed = std::make_unique<RecordingObserver>();
    RecordingObserver destroyer;
    destroyer.onBundle = [&](const NotificationBundle&) { doomed.reset(); };
    Register(destroyer, kCopies, 1);
    Register(*doomed, kCopies, 2);
    Register(survivor, kCopies, 3);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(9);
    EXPECT_EQ(survivor.bundles.size(), 1u);
    // A copy of an observer is a new observer without the original's registrations.
    RecordingObserver copy(survivor);
    EXPECT_NE(copy.GetObserverId(), survivor.GetObserverId());
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(10);
    EXPECT_TRUE(copy.bundles.size() == 1u) << "the copy holds the bundles it copied, and gets no new ones";
    EXPECT_EQ(survivor.bundles.size(), 2u);
}

TEST_F(Notifications, ChangesMadeByAnObserverArriveInTheNextRound)
{
    RecordingObserver follower;
    RecordingObserver watcher;
    int depth = 0;
    follower.onBundle = [&](const NotificationBundle&) {
        ++depth;
        // A copy count above 1 makes a booklet; the booklet's own notification must not nest.
        if (Root().GetIntegerFeature(FEAT_COPY_COUNT).GetValue() > 1) {
            Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
        }
        EXPECT_EQ(depth, 1);
        --depth;
    };
    Register(follower, kCopies);
    Register(watcher, kBooklet);
    Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(2);
    EXPECT_EQ(follower.bundles.size(), 1u);
    ASSERT_EQ(watcher.bundles.size(), 1u);
    EXPECT_TRUE(Root().GetBooleanFeature(FEAT_BOOKLET).GetValue());
}

TEST_F(Notifications, ObserversThatNeverSettleAreStopped)
{
    RecordingObserver toggler;
    toggler.onBundle = [&](const NotificationBundle&) {
        BooleanFeatureRef booklet = Root().GetBooleanFeature(FEAT_BOOKLET);
        booklet.SetValue(!booklet.GetValue());
    };
    Register(toggler, kBooklet);
    EXPECT_THROW(Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(true), ExceptionInternalError);
    // The model is still usable afterwards.
    Observers().UnregisterObserver(toggler, kCurrent, kBooklet, kValue, 26000);
    Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(false);
    EXPECT_FALSE(Root().GetBooleanFeature(FEAT_BOOKLET).GetValue());
}

TEST_F(Notifications, AnExceptionOfAnObserverReachesTheWriter)
{
    RecordingObserver failing;
    failing.onBundle = [](const NotificationBundle&) { T2_THROW(InvalidData, u"test", u"observer failed"); };
    Register(failing, kCopies);
    EXPECT_THROW(Root().GetIntegerFeature(FEAT_COPY_COUNT).SetValue(2), ExceptionInvalidData);
    EXPECT_EQ(Root().GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 2) << "the value stays written";
    Observers().UnregisterObserver(failing, kCurrent, kCopies, kValue, 26000);
    RecordingObserver next;
    Register(next, kBooklet);
    Root().GetBooleanFeature(FEAT_BOOKLET).SetValue(true);
    ASSERT_EQ(next.bundles.size(), 1u);
    EXPECT_EQ(next.bundles[0].size(), 1u) << "nothing left over from the failed round";
}

TEST_F(Notifications, CapabilityChangesAreReportedOnTheCapabilitiesInstance)
{
    RecordingObserver values;
    RecordingObserver availability;
    Register(values, FeatureIdWithContext(), 26000, kCapabilities, kValue);
    Register(availability, FeatureIdWithContext(), 26000, kCapabilities, kAvailability);
    DataModelFeatureServices& services = Services();
    services.PublishAllowedValues({ValueId(VAL_NUP_2)}, FeatureIdWithContext(FEAT_PAGES_PER_SHEET), true);
    EXPECT_TRUE(values.bundles.empty()) << "a value allowed already changes nothing";
    services.PublishAllowedValues({ValueId(VAL_NUP_4)}, FeatureIdWithContext(FEAT_PAGES_PER_SHEET), true);
    ASSERT_EQ(values.bundles.size(), 1u);
    EXPECT_EQ(values.bundles[0], (std::vector<Received>{{kCapabilities, kValue, "215", ""}}));
    EXPECT_TRUE(Root().GetOptionFeature(FEAT_PAGES_PER_SHEET).GetAllowedValues().Contains(ValueId(VAL_NUP_4)));
    EXPECT_TRUE(availability.bundles.empty());
}

}  // namespace
