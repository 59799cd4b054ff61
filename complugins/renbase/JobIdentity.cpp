#include "renbase/JobIdentity.h"

// The name sources, the numbering and the renaming come with their own work; until then the user
// name is empty, the job name is the default and nothing is renamed.

CXString ResolveJobUserName(CXString& userName, HANDLE, XOemPdev&, XDevmode&)
{
    userName.Empty();
    return userName;
}

CXString MakeNumberedJobName(CXString& jobName, XDevmode&, HANDLE, const CXString& defaultName)
{
    jobName = defaultName;
    return jobName;
}

BOOL UpdateSpoolerDocumentName(DWORD, HANDLE, const CXString&)
{
    return TRUE;
}

bool HasAtCJobMarker(HANDLE, const DEVMODEW*, const CXString&)
{
    return true;
}
