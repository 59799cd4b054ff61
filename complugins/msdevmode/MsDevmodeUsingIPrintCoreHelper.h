// MsDevmodeUsingIPrintCoreHelper: the MS feature access through the core driver's own
// IPrintCoreHelper (GetOption and SetOptions, by feature and option keyword), used whenever the
// plug-in holds the helper. Public fields are read and written by the base. Every helper call is
// bracketed by a save and restore of the DEVMODE's paper fields, so that the core cannot change the
// paper behind the plug-in's back.
#pragma once

#include "msdevmode/MsDevmodeBase.h"

#include "platform/PrintOem.h"

#include <cstdint>

class MsDevmodeUsingIPrintCoreHelper : public MsDevmodeBase {
public:
    // Builds the base, keeps the members (the helper is used as given, no reference is taken) and
    // thins the rows. helperDevmode is the DEVMODE handed to the helper: null for the core driver's
    // current one (mode 3), otherwise the same DEVMODE as devmode, whose length is checked; any
    // other throws ExceptionInvalidArgument.
    MsDevmodeUsingIPrintCoreHelper(HANDLE printer, IPrintCoreHelper* helper, DEVMODEW* helperDevmode, DEVMODEW* devmode,
                                   std::size_t length, int mode);
    ~MsDevmodeUsingIPrintCoreHelper() override;

    // Slot 1: the base's; the helper DEVMODE follows the new DEVMODE unless it was null.
    bool SetDevmode(DEVMODEW* devmode, std::size_t length) override;
    // Slot 2: in mode 3 a public type from its field; otherwise the core's option mapped through the
    // value table, the table's default when the core answers nothing, the public field when the
    // type has no keyword.
    int GetMsFeatureValue(int type, int mode) override;
    // Slot 6: the public field for a type without keyword, else SetOptions with the value's option
    // keyword; a refused write throws ExceptionIPrintCoreHelperWriteFailure (the two TrueType
    // download features excepted).
    void SetMsFeatureValue(int type, int value, int mode) override;
    // Slot 7: true for a type without keyword; otherwise whether the core answers an option for it.
    bool IsMsFeatureSupported(int type) override;

    // The core feature keyword of the type's first row ("PageOrientation" for the orientation when
    // core bit 0x4 is set); null without a row of the type.
    const char* GetCoreHelperFeatureKeyword(int type) const;
    // Save and restore of dmPaperSize, dmPaperWidth, dmPaperLength, dmFormName and their dmFields
    // bits; nested calls save once. Both do nothing without a DEVMODE.
    void SavePaperFields();
    void RestorePaperFields();


    // The helper, the DEVMODE handed to it (null: the core's current one) and the access mode.
    IPrintCoreHelper* GetCoreHelper() const { return helper_; }
    DEVMODEW* GetHelperDevmode() const { return helperDevmode_; }
    int GetMode() const { return mode_; }

private:
    // GetOption bracketed by the paper save; the option keyword, or null when the core answered
    // nothing usable.
    const char* AskCore(const char* keyword);

    IPrintCoreHelper* helper_;
    DEVMODEW* helperDevmode_;
    int mode_;
    int saveDepth_ = 0;
    std::int16_t savedPaperSize_ = 0;
    std::int16_t savedPaperWidth_ = 0;
    std::int16_t savedPaperLength_ = 0;
    char16_t savedFormName_[CCHFORMNAME] = {};
    DWORD savedFieldBits_ = 0;
};
