#include "jobsettings/JobAccounting.h"

#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/TextResourceLoader.h"
#include "t2util/User.h"

using namespace DataModelIds;

namespace {

bool IsPdevKind(int kind)
{
    return kind == VAL_ACCOUNTING_KIND_ALL || kind == VAL_ACCOUNTING_KIND_COLOR || kind == VAL_ACCOUNTING_KIND_FAX ||
           kind == VAL_ACCOUNTING_KIND_COLOR_AND_FAX;
}

CXString PdevText(XOemPdev& pdev, std::int32_t key)
{
    CXString text;
    pdev.GetTextProperty(key, text);
    return text;
}

int AccountType(XOemPdev& pdev)
{
    std::int32_t type = 0;
    if (!pdev.GetDwordProperty(PDEVPROP_ACCOUNT_TYPE, type))
        return VAL_UNSPECIFIED;
    switch (type) {
        case 0:
            return VAL_ACCOUNT_TYPE_ACCOUNT_ID;
        case 1:
            return VAL_ACCOUNT_TYPE_GENERAL;
        case 2:
            return VAL_ACCOUNT_TYPE_GROUP;
        default:
            return VAL_UNSPECIFIED;
    }
}

}  // namespace

bool IsAccountingApplicable(const AttributeBytesIndexedList& deviceSettings, XDevmode& settings)
{
    const int kind = deviceSettings.GetOptionValue(FEAT_ACCOUNTING_KIND);
    if (kind == VAL_ACCOUNTING_KIND_ALL)
        return true;
    if (kind == VAL_ACCOUNTING_KIND_COLOR || kind == VAL_ACCOUNTING_KIND_COLOR_AND_FAX) {
        const bool blackAndWhite =
            settings.GetOptionValueFromAttributeBytes(FEAT_COLOR_MODE) == VAL_COLOR_MODE_MONOCHROME ||
            settings.GetOptionValueFromAttributeBytes(FEAT_CUSTOM_COLOR_CORRECTION) == VAL_COLOR_BLACK_AND_WHITE;
        if (!blackAndWhite)
            return true;
    }
    if (kind == VAL_ACCOUNTING_KIND_FAX || kind == VAL_ACCOUNTING_KIND_COLOR_AND_FAX)
        return settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE) == VAL_JOB_TYPE_FAX;
    return false;
}

bool GetJobAccountingData(HANDLE printer, void*, XOemPdev& pdev, XDevmode& settings, int& mode, CXString& userId,
                          CXString& accountId, int& accountType, CXString& text, ByteBuffer& firstMaskedText,
                          ByteBuffer& secondMaskedText)
{
    Printer device(printer);
    DeviceSettingsManager manager(device);
    const AttributeBytesIndexedList deviceSettings = manager.GetDeviceSettingsCollection();
    bool modeFound = false;
    bool kindFound = false;
    const int accountingMode = deviceSettings.GetOptionValue(FEAT_ACCOUNTING_MODE, &modeFound);
    const int kind = deviceSettings.GetOptionValue(FEAT_ACCOUNTING_KIND, &kindFound);
    bool on = modeFound && kindFound && accountingMode != VAL_ACCOUNTING_OFF;
    if (on && accountingMode == VAL_ACCOUNTING_THROUGH_PDEV && IsPdevKind(kind)) {
        // An application turns accounting on through the PDEV; without its word it stays off.
        std::int32_t off = 1;
        if (!pdev.GetDwordProperty(PDEVPROP_ACCOUNTING_OFF, off))
            off = 1;
        on = off == 0;
    }
    if (!on) {
        mode = VAL_UNSPECIFIED;
        userId.Empty();
        accountId.Empty();
        accountType = VAL_UNSPECIFIED;
        return false;
    }

    CXString secondText;
    CXString thirdText;
    if (IsAccountingApplicable(deviceSettings, settings)) {
        userId = PdevText(pdev, PDEVPROP_ACCOUNTING_USER_ID);
        accountId = PdevText(pdev, PDEVPROP_ACCOUNTING_ACCOUNT_ID);
        text = PdevText(pdev, PDEVPROP_ACCOUNTING_TEXT_1);
        secondText = PdevText(pdev, PDEVPROP_ACCOUNTING_TEXT_2);
        thirdText = PdevText(pdev, PDEVPROP_ACCOUNTING_TEXT_3);
        accountType = AccountType(pdev);
    } else {
        userId = deviceSettings.GetStringValue(FEAT_ACCOUNTING_USER_ID);
        const CXString accountName = deviceSettings.GetNewValueId(FEAT_ACCOUNTING_ACCOUNT_NAME);
        accountId = !accountName.IsEmpty() ? accountName : deviceSettings.GetStringValue(FEAT_ACCOUNTING_ACCOUNT_ID);
        accountType = deviceSettings.GetOptionValue(FEAT_ACCOUNTING_ACCOUNT_TYPE);
        text = deviceSettings.GetStringValue(FEAT_ACCOUNTING_TEXT);
        secondText = deviceSettings.GetStringValue(FEAT_ACCOUNTING_SECOND_TEXT);
        thirdText = deviceSettings.GetStringValue(FEAT_ACCOUNTING_THIRD_TEXT);
    }
    if (userId == TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_WINDOWS_USER_NAME))
        userId = User(u"PrinterDriver").GetUserNameW();
    if (deviceSettings.GetOptionValue(FEAT_ACCOUNTING_SECOND_TEXT_MASK) == VAL_ENCRYPTED)
        firstMaskedText = DataEncrypter::EncryptStringWithTalvoSimple1(secondText);
    if (deviceSettings.GetOptionValue(FEAT_ACCOUNTING_THIRD_TEXT_MASK) == VAL_ENCRYPTED)
        secondMaskedText = DataEncrypter::EncryptStringWithTalvoSimple1(thirdText);
    if (accountingMode != VAL_ACCOUNTING_THROUGH_PDEV)
        accountType = VAL_UNSPECIFIED;
    mode = accountingMode;
    return true;
}
