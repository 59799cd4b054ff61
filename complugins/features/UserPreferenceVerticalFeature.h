// UserPreferenceVerticalFeature: the job ticket's second data source. It declares the user's
// preference features with their values and starting values, and hands the data model the user's
// stored secure-print and saved-job passcodes, from the passcode database, as far as the printer's
// data model has those features. Made, used and destroyed within one ticket.
#pragma once

#include "passcodes/PasscodeManager.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataSource.h"
#include "t2util/FeatureIdWithContext.h"
#include "t2util/IObserver.h"

#include <memory>

class XDevmode;

// Which passcode features the printer's data model has, and whether their rules agree.
enum UserPreferencePasscodeMode : int {
    PASSCODE_MODE_UNKNOWN = 0,          // before AttachSettingsServices
    PASSCODE_MODE_NONE = 1,             // neither passcode
    PASSCODE_MODE_SECURE_PRINT = 2,     // only the secure-print passcode
    PASSCODE_MODE_SAVED_JOB = 3,        // only the saved-job passcode
    PASSCODE_MODE_BOTH_SAME_RULES = 4,  // both, with the same lengths and characters: one passcode
    PASSCODE_MODE_BOTH_OWN_RULES = 5,   // both, with rules of their own: each its own passcode
};

class UserPreferenceVerticalFeature : public IObserver, public DataSource {
public:
    // controllerFamily: a VAL_CONTROLLER_FAMILY_ value; the job's settings are not used; jobName is
    // the PDEV's job name, held.
    UserPreferenceVerticalFeature(int controllerFamily, XDevmode& settings, const CXString& jobName);
    ~UserPreferenceVerticalFeature() override;
    UserPreferenceVerticalFeature(const UserPreferenceVerticalFeature&) = delete;
    UserPreferenceVerticalFeature& operator=(const UserPreferenceVerticalFeature&) = delete;

    // Keeps the integrator; takes the controller family from the default of FEAT_CONTROLLER_FAMILY;
    // declares the preference features, their values and range, and sets their defaults.
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override;
    // Registers for changes of the two passcodes, of the saved-job settings and of the controller
    // family in the current settings.
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    // Ends those registrations, and those of the Lox family's three preferences.
    void UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    // Keeps the services; resets some preferences in the current settings; reads the passcodes from
    // a passcode database made anew and sets them as far as the passcode mode asks.
    void AttachSettingsServices(DataModelFeatureServices& services) override;
    // A change of the controller family is taken over; the first change of either passcode's
    // feature that leaves it without a chosen value has the stored passcode pushed into it, once.
    // Changes before AttachSettingsServices are passed over.
    void HandleNotificationBundle(const Notification& notification) override;

    // The passcode mode from the support test and the passcode rules of the settings services.
    void ApplyPasscodeRules();
    // The passcode database, made over the settings services on first use; null while there are none.
    PasscodeManager* GetPasscodeManager();
    // Where the model has FEAT_PREFERENCE_RESETS: the preference switches, flags and choices of the
    // current settings back to their starting values.
    void PushBooleanAndOptionValues();

    int GetControllerFamily() const { return controllerFamily_; }
    bool IsLoxFamily() const { return loxFamily_; }
    int GetPasscodeMode() const { return passcodeMode_; }
    const CXString& GetJobName() const { return jobName_; }
    const CXString& GetSecurePrintPasscode() const { return securePrintPasscode_; }
    const CXString& GetSavedJobPasscode() const { return savedJobPasscode_; }

private:
    // The passcode into FEAT_SECURE_PRINT_PASSCODE of the current settings inside one batch of
    // changes, its specified state as it was.
    void SetSecurePrintPasscode(const ByteBuffer& passcode);
    // The passcode into the saved job's passcode of the current settings.
    void SetSavedJobPasscode(const ByteBuffer& passcode);
    // Whether the passcode at that path of the current settings holds a chosen (specified) value.
    bool IsChosen(const FeatureIdWithContext& passcode) const;

    int controllerFamily_;
    bool loxFamily_;
    CXString jobName_;
    CXString securePrintPasscode_;
    CXString savedJobPasscode_;
    int passcodeMode_ = PASSCODE_MODE_UNKNOWN;
    DataModelFeatureServices* services_ = nullptr;
    SourceDataIntegratorInterfaces* integrator_ = nullptr;
    std::unique_ptr<PasscodeManager> passcodeManager_;
    bool securePrintPushed_ = false;
    bool savedJobPushed_ = false;
};
