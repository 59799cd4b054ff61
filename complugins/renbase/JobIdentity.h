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

// The job's user name.
CXString ResolveJobUserName(CXString& userName, HANDLE printer, XOemPdev& pdev, XDevmode& settings);
// The job name: the default name, or the numbered one when the printer numbers job names.
CXString MakeNumberedJobName(CXString& jobName, XDevmode& settings, HANDLE printer, const CXString& defaultName);
// Renames the spooler's document of the job; the SetJobW result (1 when nothing was to be done).
BOOL UpdateSpoolerDocumentName(DWORD jobId, HANDLE printer, const CXString& jobName);
// Whether the job may print in colour.
bool HasAtCJobMarker(HANDLE printer, const DEVMODEW* devmode, const CXString& jobName);
