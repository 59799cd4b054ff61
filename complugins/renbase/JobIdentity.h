// The job's user name and job name: the user name that the PJL, PostScript and ticket code carry,
// resolved from its sources in a fixed order; the job name numbered per user where the printer
// asks for it, and the spooler's document renamed to it; and whether the job may print in colour
// by the marker in its name.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2util/CXString.h"

class XDevmode;
class XOemPdev;

// The job's user name, into userName and answered. It starts as the PDEV's override (property 45)
// when the job's boolean 961 asks for it; the directory name (property 51), else the job's
// FEAT_USER_NAME_OVERRIDE, replaces it when not empty; while it is still empty, the spooler job's
// owner, then the logged-in user (only in the application's process), then the DEVMODE's
// property-bag user name are taken. It may end empty. Each step is traced to "LDAPTraceLog.txt"
// while the logging category "LDAP" is on. A failing spooler is traced and passed over; other
// failures are thrown.
CXString ResolveJobUserName(CXString& userName, HANDLE printer, XOemPdev& pdev, XDevmode& settings);
// Whether the printer's configuration turns FEAT_JOB_NAME_NUMBERING on.
bool IsJobNameNumberingOn(HANDLE printer);
// The job name, into jobName and answered: defaultName, or, when the printer's configuration turns
// FEAT_JOB_NAME_NUMBERING on, the property-bag user name followed by the user's next job number in
// three digits (1 to 999, then 1 again), taken from "JobIndex" and advanced in one step.
CXString MakeNumberedJobName(CXString& jobName, XDevmode& settings, HANDLE printer, const CXString& defaultName);
// Renames the spooler's document of the job to jobName where the printer numbers job names; the
// SetJobW result (1 when there was nothing to do: no numbering, or no such job).
BOOL UpdateSpoolerDocumentName(DWORD jobId, HANDLE printer, const CXString& jobName);
// Whether the job may print in colour: not without "@C" (any case, or URL-encoded "%40C") in its
// name on a printer that asks for that marker, never on a printer that allows no colour, and not
// with a monochrome DEVMODE (may be null) unless the driver's capability lets it.
bool HasAtCJobMarker(HANDLE printer, const DEVMODEW* devmode, const CXString& jobName);
