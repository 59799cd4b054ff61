#include "features/UserPreferenceVerticalFeature.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/NotificationBundle.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"
#include "t2util/FeatureIdWithContext.h"
#include "t2util/OperatingSystem.h"
#include "t2util/ValueId.h"

#include <vector>

using namespace DataModelIds;

namespace {

constexpr int kStartingPreferenceCount = 5;
constexpr int kMinimumPreferenceCount = 1;
constexpr int kMaximumPreferenceCount = 1200;

const FeatureIdWithContext kRoot{FeatureId(ROOT_FEATURE)};
const FeatureIdWithContext kSecurePrintPasscode{FeatureId(FEAT_SECURE_PRINT_PASSCODE)};
const FeatureIdWithContext kSavedJobSettings{FeatureId(FEAT_SAVED_JOB), FeatureId(FEAT_SAVED_JOB_SETTINGS)};
const FeatureIdWithContext kSavedJobPasscode{FeatureId(FEAT_SAVED_JOB), FeatureId(FEAT_SAVED_JOB_SETTINGS),
                                             FeatureId(FEAT_SAVED_JOB_PASSCODE)};
const FeatureIdWithContext kControllerFamily{FeatureId(FEAT_CONTROLLER_FAMILY)};
const FeatureIdWithContext kMediaDisplayUnits{FeatureId(FEAT_MEDIA), FeatureId(FEAT_MEDIA_DISPLAY_UNITS)};

constexpr int kLoxPreferences[] = {FEAT_LOX_PREFERENCE_3, FEAT_LOX_PREFERENCE_2, FEAT_LOX_PREFERENCE_1};
constexpr int kPreferenceSwitches[] = {
    FEAT_PREFERENCE_SWITCH_1, FEAT_PREFERENCE_SWITCH_2,  FEAT_PREFERENCE_SWITCH_3,  FEAT_PREFERENCE_SWITCH_4,
    FEAT_PREFERENCE_SWITCH_5, FEAT_PREFERENCE_SWITCH_6,  FEAT_PREFERENCE_SWITCH_7,  FEAT_PREFERENCE_SWITCH_8,
    FEAT_PREFERENCE_SWITCH_9, FEAT_PREFERENCE_SWITCH_10, FEAT_PREFERENCE_SWITCH_11,
};
constexpr int kPreferenceFlags[] = {FEAT_PREFERENCE_FLAG_1, FEAT_PREFERENCE_FLAG_2};

// The four settings the source watches, in the order of registration.
const FeatureIdWithContext* const kWatched[] = {&kSecurePrintPasscode, &kSavedJobPasscode, &kSavedJobSettings,
                                                &kControllerFamily};

std::vector<FeatureId> Features(std::initializer_list<int> numbers)
{
    std::vector<FeatureId> features;
    for (int number : numbers)
        features.emplace_back(number);
    return features;
}

template <std::size_t N>
void Append(std::vector<FeatureId>& features, const int (&numbers)[N])
{
    for (int number : numbers)
        features.emplace_back(number);
}

FeatureIdWithContext Path(int feature)
{
    return FeatureIdWithContext{FeatureId(feature)};
}

// A passcode as the data model holds it: one byte per character.
ByteBuffer PasscodeBytes(const CXString& passcode)
{
    ByteBuffer bytes;
    bytes.appendAscii(passcode);
    return bytes;
}

}  // namespace

UserPreferenceVerticalFeature::UserPreferenceVerticalFeature(int controllerFamily, XDevmode& /*settings*/,
                                                             const CXString& jobName)
    : controllerFamily_(controllerFamily), loxFamily_(controllerFamily == VAL_CONTROLLER_FAMILY_LOX), jobName_(jobName)
{
}

UserPreferenceVerticalFeature::~UserPreferenceVerticalFeature() = default;

void UserPreferenceVerticalFeature::IntegrateSourceData(SourceDataIntegratorInterfaces& integrator)
{
    integrator_ = &integrator;
    CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
    const ListOfFeaturesRef settings = integrator.GetSettings();

    controllerFamily_ = settings.GetOptionFeature(FeatureId(FEAT_CONTROLLER_FAMILY)).GetDefaultValue().GetNumber();
    loxFamily_ = controllerFamily_ == VAL_CONTROLLER_FAMILY_LOX;

    std::vector<FeatureId> features = Features({FEAT_DISPLAY_UNITS, FEAT_POSTSCRIPT_PASSTHROUGH, FEAT_PREFERENCE_MODE,
                                                FEAT_USE_PDEV_JOB_NAME, FEAT_SENDER_IS_USER, FEAT_RECIPIENT_IS_USER});
    if (loxFamily_)
        Append(features, kLoxPreferences);
    for (int feature : {FEAT_PREFERENCE_TEXT, FEAT_PREFERENCE_TEXT_2, FEAT_PREFERENCE_COUNT})
        features.emplace_back(feature);
    Append(features, kPreferenceSwitches);
    features.emplace_back(FEAT_PREFERENCE_CHOICE);
    Append(features, kPreferenceFlags);
    capabilities.AddFeatures(features, kRoot, true);

    // The preferences kept with the user's settings.
    std::vector<FeatureId> persistent = Features({FEAT_DISPLAY_UNITS});
    Append(persistent, kPreferenceSwitches);
    persistent.emplace_back(FEAT_PREFERENCE_CHOICE);
    Append(persistent, kPreferenceFlags);
    if (loxFamily_)
        Append(persistent, kLoxPreferences);
    capabilities.AddPersistentFeatures(persistent, kRoot, true);

    capabilities.AddAllowedValues({ValueId(VAL_DISPLAY_UNITS_METRIC), ValueId(VAL_DISPLAY_UNITS_INCHES)},
                                  Path(FEAT_DISPLAY_UNITS), true);
    capabilities.AddAllowedValues({ValueId(VAL_PREFERENCE_CHOICE_FIRST), ValueId(VAL_PREFERENCE_CHOICE_SECOND)},
                                  Path(FEAT_PREFERENCE_CHOICE), true);
    capabilities.AddAllowedValues({ValueId(VAL_POSTSCRIPT_PASSTHROUGH_OFF), ValueId(VAL_POSTSCRIPT_PASSTHROUGH_ON)},
                                  Path(FEAT_POSTSCRIPT_PASSTHROUGH), true);
    capabilities.AddAllowedValues({ValueId(VAL_PREFERENCE_MODE_FIRST), ValueId(VAL_PREFERENCE_MODE_SECOND)},
                                  Path(FEAT_PREFERENCE_MODE), true);
    capabilities.SetIntegerRange(Path(FEAT_PREFERENCE_COUNT), kMinimumPreferenceCount, kMaximumPreferenceCount);

    const ValueId units(OperatingSystem::IsMetricCountry() ? VAL_DISPLAY_UNITS_METRIC : VAL_DISPLAY_UNITS_INCHES);
    settings.GetOptionFeature(FeatureId(FEAT_DISPLAY_UNITS)).SetValue(units);
    settings.GetOptionFeature(kMediaDisplayUnits).SetValue(units);
    settings.GetOptionFeature(FeatureId(FEAT_POSTSCRIPT_PASSTHROUGH)).SetValue(ValueId(VAL_POSTSCRIPT_PASSTHROUGH_ON));
    settings.GetOptionFeature(FeatureId(FEAT_PREFERENCE_MODE)).SetValue(ValueId(VAL_PREFERENCE_MODE_SECOND));
    for (int feature : {FEAT_USE_PDEV_JOB_NAME, FEAT_SENDER_IS_USER, FEAT_RECIPIENT_IS_USER})
        settings.GetBooleanFeature(FeatureId(feature)).SetValue(true);
    settings.GetStringFeature(FeatureId(FEAT_PREFERENCE_TEXT)).SetValue(CXString());
    if (loxFamily_) {
        for (int feature : kLoxPreferences)
            settings.GetBooleanFeature(FeatureId(feature)).SetValue(false);
    }
    for (int feature : kPreferenceSwitches)
        settings.GetBooleanFeature(FeatureId(feature)).SetValue(false);
    settings.GetOptionFeature(FeatureId(FEAT_PREFERENCE_CHOICE)).SetValue(ValueId(VAL_PREFERENCE_CHOICE_FIRST));
    for (int feature : kPreferenceFlags)
        settings.GetBooleanFeature(FeatureId(feature)).SetValue(true);
    settings.GetIntegerFeature(FeatureId(FEAT_PREFERENCE_COUNT)).SetValue(kStartingPreferenceCount);
}

void UserPreferenceVerticalFeature::RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    for (const FeatureIdWithContext* watched : kWatched)
        observers.RegisterObserver(*this, SETTINGS_INSTANCE_CURRENT, *watched, CHANGE_FEATURE_VALUE,
                                   PRIORITY_FEATURE_DEFAULTS);
}

void UserPreferenceVerticalFeature::UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    for (const FeatureIdWithContext* watched : kWatched)
        observers.UnregisterObserver(*this, SETTINGS_INSTANCE_CURRENT, *watched, CHANGE_FEATURE_VALUE,
                                     PRIORITY_FEATURE_DEFAULTS);
    for (int feature : kLoxPreferences)
        observers.UnregisterObserver(*this, SETTINGS_INSTANCE_CURRENT, Path(feature), CHANGE_FEATURE_VALUE,
                                     PRIORITY_FEATURE_DEFAULTS);
}

void UserPreferenceVerticalFeature::AttachSettingsServices(DataModelFeatureServices& services)
{
    services_ = &services;
    const ListOfFeaturesRef current = services.GetRootListOfFeatures();
    current.GetOptionFeature(FeatureId(FEAT_POSTSCRIPT_PASSTHROUGH)).SetValue(ValueId(VAL_POSTSCRIPT_PASSTHROUGH_ON));
    current.GetOptionFeature(FeatureId(FEAT_PREFERENCE_MODE)).SetValue(ValueId(VAL_PREFERENCE_MODE_SECOND));
    current.GetIntegerFeature(FeatureId(FEAT_PREFERENCE_COUNT)).SetValue(kStartingPreferenceCount);
    current.GetStringFeature(FeatureId(FEAT_PREFERENCE_TEXT)).SetValue(CXString());

    // Each ticket reads the stored passcodes afresh.
    passcodeManager_.reset();
    ApplyPasscodeRules();

    bool savedJobWritten = false;
    ByteBuffer savedJob;
    if (passcodeMode_ == PASSCODE_MODE_SECURE_PRINT || passcodeMode_ == PASSCODE_MODE_BOTH_SAME_RULES ||
        passcodeMode_ == PASSCODE_MODE_BOTH_OWN_RULES) {
        securePrintPasscode_ = GetPasscodeManager()->GetSecurePrintPasscode(controllerFamily_);
        const ByteBuffer securePrint = PasscodeBytes(securePrintPasscode_);
        SetSecurePrintPasscode(securePrint);
        if (passcodeMode_ == PASSCODE_MODE_BOTH_SAME_RULES) {
            savedJob = securePrint;
            SetSavedJobPasscode(savedJob);
            savedJobPasscode_ = securePrintPasscode_;
            savedJobWritten = true;
        }
    }
    if (passcodeMode_ == PASSCODE_MODE_SAVED_JOB || passcodeMode_ == PASSCODE_MODE_BOTH_OWN_RULES) {
        savedJobPasscode_ = GetPasscodeManager()->GetSavedJobPasscode(controllerFamily_);
        savedJob = PasscodeBytes(savedJobPasscode_);
        SetSavedJobPasscode(savedJob);
        savedJobWritten = true;
    }
    // The defaults carry the saved job's passcode too; only once the integrator is known.
    if (savedJobWritten && integrator_ != nullptr)
        integrator_->GetSettings().GetBytesFeature(kSavedJobPasscode).SetValue(savedJob);

    PushBooleanAndOptionValues();
}

void UserPreferenceVerticalFeature::HandleNotificationBundle(const Notification& notification)
{
    const NotificationBundle* bundle = notification.AsNotificationBundle();
    if (bundle == nullptr)
        return;
    for (const std::shared_ptr<const Notification>& each : *bundle) {
        const FeatureChangeNotification* change = each != nullptr ? each->AsFeatureChangeNotification() : nullptr;
        // The passcode database and the current settings need the settings services.
        if (change == nullptr || change->GetSettingsInstance() != SETTINGS_INSTANCE_CURRENT || services_ == nullptr)
            continue;
        switch (change->GetOriginallyRegisteredSetting().GetFeatureId().GetNumber()) {
            case FEAT_CONTROLLER_FAMILY: {
                const int family = services_->GetRootListOfFeatures()
                                       .GetOptionFeature(FeatureId(FEAT_CONTROLLER_FAMILY))
                                       .GetValue()
                                       .GetNumber();
                if (family != controllerFamily_)
                    controllerFamily_ = family;
                break;
            }
            // A passcode the job has chosen (its settings, or the ticket's own encrypted one set in
            // the mass set whose end delivers this change) is the job's: the stored one only fills
            // in a passcode nobody has chosen.
            case FEAT_SECURE_PRINT_PASSCODE:
                if (!securePrintPushed_ && !IsChosen(kSecurePrintPasscode)) {
                    securePrintPushed_ = true;
                    securePrintPasscode_ = GetPasscodeManager()->GetSecurePrintPasscode(controllerFamily_);
                    SetSecurePrintPasscode(PasscodeBytes(securePrintPasscode_));
                }
                break;
            case FEAT_SAVED_JOB_SETTINGS:
            case FEAT_SAVED_JOB_PASSCODE:
                if (!savedJobPushed_ && !IsChosen(kSavedJobPasscode)) {
                    savedJobPushed_ = true;
                    savedJobPasscode_ = GetPasscodeManager()->GetSavedJobPasscode(controllerFamily_);
                    SetSavedJobPasscode(PasscodeBytes(savedJobPasscode_));
                }
                break;
            default:
                break;
        }
    }
}

void UserPreferenceVerticalFeature::ApplyPasscodeRules()
{
    if (services_ == nullptr) {
        passcodeMode_ = PASSCODE_MODE_UNKNOWN;
        return;
    }
    const bool securePrint = services_->IsFeatureSupported(kSecurePrintPasscode, false);
    const bool savedJob = services_->IsFeatureSupported(kSavedJobPasscode, false);
    if (!securePrint && !savedJob) {
        passcodeMode_ = PASSCODE_MODE_NONE;
    } else if (!savedJob) {
        passcodeMode_ = PASSCODE_MODE_SECURE_PRINT;
    } else if (!securePrint) {
        passcodeMode_ = PASSCODE_MODE_SAVED_JOB;
    } else {
        const PasscodeRules rules(*services_);
        bool supported = false;
        const bool same = rules.GetMinimumLength(FEAT_SAVED_JOB_PASSCODE, supported) ==
                              rules.GetMinimumLength(FEAT_SECURE_PRINT_PASSCODE, supported) &&
                          rules.GetMaximumLength(FEAT_SAVED_JOB_PASSCODE, supported) ==
                              rules.GetMaximumLength(FEAT_SECURE_PRINT_PASSCODE, supported) &&
                          rules.GetAllowedCharacters(FEAT_SAVED_JOB_PASSCODE, supported) ==
                              rules.GetAllowedCharacters(FEAT_SECURE_PRINT_PASSCODE, supported);
        passcodeMode_ = same ? PASSCODE_MODE_BOTH_SAME_RULES : PASSCODE_MODE_BOTH_OWN_RULES;
    }
}

PasscodeManager* UserPreferenceVerticalFeature::GetPasscodeManager()
{
    if (passcodeManager_ == nullptr && services_ != nullptr)
        passcodeManager_ = std::make_unique<PasscodeManager>(*services_);
    return passcodeManager_.get();
}

void UserPreferenceVerticalFeature::PushBooleanAndOptionValues()
{
    if (services_ == nullptr || !services_->IsFeatureSupported(Path(FEAT_PREFERENCE_RESETS), false))
        return;
    const ListOfFeaturesRef current = services_->GetRootListOfFeatures();
    for (int feature : kPreferenceSwitches)
        current.GetBooleanFeature(FeatureId(feature)).SetValue(false);
    current.GetOptionFeature(FeatureId(FEAT_PREFERENCE_CHOICE)).SetValue(ValueId(VAL_PREFERENCE_CHOICE_FIRST));
    current.GetOptionFeature(FeatureId(FEAT_PREFERENCE_CHOICE_2)).SetValue(ValueId(VAL_PREFERENCE_CHOICE_FIRST));
    for (int feature : kPreferenceFlags)
        current.GetBooleanFeature(FeatureId(feature)).SetValue(false);
}

void UserPreferenceVerticalFeature::SetSecurePrintPasscode(const ByteBuffer& passcode)
{
    const BytesFeatureRef feature = services_->GetRootListOfFeatures().GetBytesFeature(kSecurePrintPasscode);
    const bool wasSpecified = feature.IsSpecified();
    services_->BeginMassSet();
    try {
        feature.SetValue(passcode);
        if (!wasSpecified)
            feature.SetIsSpecified(false);
    } catch (...) {
        services_->EndMassSet();
        throw;
    }
    services_->EndMassSet();
}

bool UserPreferenceVerticalFeature::IsChosen(const FeatureIdWithContext& passcode) const
{
    return services_->GetRootListOfFeatures().GetBytesFeature(passcode).IsSpecified();
}

void UserPreferenceVerticalFeature::SetSavedJobPasscode(const ByteBuffer& passcode)
{
    services_->GetRootListOfFeatures().GetBytesFeature(kSavedJobPasscode).SetValue(passcode);
}
