#include "renbase/JobIdentity.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Spooler.h"
#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/Logger.h"
#include "t2util/PrintDriver.h"
#include "t2util/PrintJob.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/User.h"

#include <cstdint>
#include <string>

namespace {

using namespace DataModelIds;

// Data-model numbers without a name of their own.
constexpr int kTakeOverrideUserName = 961;     // boolean of the job: the PDEV's override user name counts
constexpr int kColorNeedsJobNameMarker = 665;  // boolean of the printer: colour only with "@C" in the job name
constexpr int kColorRestriction = 652;         // option of the printer
constexpr int kNoJobPrintsInColor = 9430;      // its value that keeps every job black and white

// The driver capability bits that let a monochrome DEVMODE still print in colour.
constexpr std::uint64_t kColorCapabilityMask = 0x807C0;
constexpr std::uint64_t kColorCapabilityBits = 0x80000 | 0x400;
constexpr SHORT kDmColorMonochrome = 1;  // DMCOLOR_MONOCHROME

// The job counter of the numbered job names, per user: 1 to 999, then 1 again.
constexpr const char16_t* kJobIndexSubKey = u"UserPreferenceVerticalFeature";
constexpr const char16_t* kJobIndexValue = u"JobIndex";
constexpr LONG kFirstJobIndex = 1;
constexpr LONG kLastJobIndex = 999;

const CXString kNotAvailable(u"Not Available");

// The trace of the user-name decisions, written while the "LDAP" category is on; closed with the call.
class UserNameTrace {
public:
    UserNameTrace()
    {
        if (Logger::IsLoggingEnabledW(u"LDAP"))
            logger_.OpenFile(u"LDAPTraceLog.txt", u"Generating PDL", 0);
    }

    void Log(const char16_t* message) { logger_.LogMessage(message); }
    // The name is an argument of the format, never a format itself.
    void Log(const char16_t* format, const CXString& name) { logger_.LogMessage(CXString::Formatted(format, name)); }

private:
    Logger logger_;
};

}  // namespace

CXString ResolveJobUserName(CXString& userName, HANDLE printer, XOemPdev& pdev, XDevmode& settings)
{
    userName.Empty();
    if (settings.GetBooleanValueFromAttributeBytes(AttributeBytesFeatureId(kTakeOverrideUserName)))
        pdev.GetTextProperty(PDEVPROP_OVERRIDE_USER_NAME, userName);

    UserNameTrace trace;

    CXString candidate;
    bool present = pdev.GetTextProperty(PDEVPROP_LDAP_USER_NAME, candidate);
    trace.Log(u"The Username retrieved from LDAP is (%s)\r\n", present ? candidate : kNotAvailable);
    if (!present || candidate.IsEmpty()) {
        candidate = settings.GetStringValueFromAttributeBytes(FEAT_USER_NAME_OVERRIDE, &present);
        trace.Log(u"The Username retrieved from FEAT_USER_NAME_OVERRIDE is (%s)\r\n",
                  present ? candidate : kNotAvailable);
    }
    if (present && !candidate.IsEmpty()) {
        userName = candidate;
        trace.Log(u"Using (%s) from override features\r\n", userName);
    }

    if (userName.IsEmpty()) {
        std::int32_t jobId = 0;
        if (pdev.GetDwordProperty(PDEVPROP_JOB_ID, jobId)) {
            try {
                PrintJob job;
                const JOB_INFO_1W* info =
                    job.GetJobInfo(printer, static_cast<DWORD>(jobId), 1) ? job.GetJobInfo1Ptr() : nullptr;
                if (info != nullptr && info->pUserName != nullptr && info->pUserName[0] != u'\0') {
                    userName = CXString(info->pUserName);
                    trace.Log(u"Using (%s) from JOB_INFO_1 because the previously obtained username is blank\r\n",
                              userName);
                }
            } catch (const ExceptionPrintJobFailure&) {
                userName.Empty();
                trace.Log(u"Not using the name from JOB_INFO_1 because the username of an error!\r\n");
            }
        } else {
            trace.Log(u"Not using the name from JOB_INFO_1 because the JobId is missing\r\n");
        }
    }

    if (userName.IsEmpty() && DriverLoadedContext::IsApplicationOrSplWow64Context()) {
        userName = User(u"PrinterDriver").GetUserNameW();
        trace.Log(u"Using logger.Logged in user (%s) because we are in the application context\r\n", userName);
    }

    if (userName.IsEmpty()) {
        if (!settings.GetPropertyString(OemDevmode::DMBAG_USER_NAME, userName))
            userName.Empty();
        trace.Log(u"Using (%s) from devmode\r\n", userName);
    }
    return userName;
}

CXString MakeNumberedJobName(CXString& jobName, XDevmode& settings, HANDLE printer, const CXString& defaultName)
{
    if (!IsJobNameNumberingOn(printer)) {
        jobName = defaultName;
        return jobName;
    }
    CXString prefix;
    if (!settings.GetPropertyString(OemDevmode::DMBAG_USER_NAME, prefix))
        prefix.Empty();
    // Taken and advanced in one step, so that no two jobs of the user get the same number.
    const LONG number = User(u"PrinterDriver")
                            .IncrementUserDataLongInRegistry(kJobIndexSubKey, kJobIndexValue, kFirstJobIndex,
                                                             kFirstJobIndex, kLastJobIndex);
    // The number is formatted on its own: a "%" in the user name is no directive.
    jobName = prefix + CXString::Formatted(u"%03d", static_cast<int>(number));
    return jobName;
}

BOOL UpdateSpoolerDocumentName(DWORD jobId, HANDLE printer, const CXString& jobName)
{
    if (!IsJobNameNumberingOn(printer))
        return TRUE;
    PrintJob job;
    if (!job.GetJobInfo(printer, jobId, 1) || job.GetJobInfo1Ptr() == nullptr)
        return TRUE;
    JOB_INFO_1W info = *job.GetJobInfo1Ptr();
    std::u16string document = jobName.str();
    info.pDocument = document.data();
    info.Position = JOB_POSITION_UNSPECIFIED;
    return SetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(&info), 0);
}

bool HasAtCJobMarker(HANDLE printer, const DEVMODEW* devmode, const CXString& jobName)
{
    Printer device(printer);
    DeviceSettingsManager configuration(device);
    if (configuration.GetBooleanValueFromAttributeBytes(AttributeBytesFeatureId(kColorNeedsJobNameMarker))) {
        bool marked = false;
        // "%40" is the URL-encoded "@".
        for (const char16_t* marker : {u"@C", u"@c", u"%40c", u"%40C"})
            marked = marked || jobName.Find(CXString(marker)) >= 0;
        if (!marked)
            return false;
    }
    bool found = false;
    const int restriction =
        configuration.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(kColorRestriction), &found);
    if (found && restriction == kNoJobPrintsInColor)
        return false;
    const std::uint64_t capability = PrintDriver::GetDriverCapability(printer, kColorCapabilityMask);
    if ((capability & kColorCapabilityBits) == 0 && devmode != nullptr && devmode->dmColor == kDmColorMonochrome)
        return false;
    return true;
}

bool IsJobNameNumberingOn(HANDLE printer)
{
    Printer device(printer);
    DeviceSettingsManager configuration(device);
    return configuration.GetBooleanValueFromAttributeBytes(FEAT_JOB_NAME_NUMBERING);
}
