#include "jobsettings/PdevAdjustments.h"

HRESULT GetPrinterMarginsForPdev(LoadedWorkflowObject*, XDevmode*, PDEVOBJ, DWORD, PVOID, DWORD, BOOL,
                                 BOOL* done)
{
    if (done != nullptr)
        *done = FALSE;
    return E_NOTIMPL;
}

HRESULT AdjustTrueColorForPdev(XDevmode*, PDEVOBJ, DWORD, PVOID, DWORD, BOOL* done)
{
    if (done != nullptr)
        *done = FALSE;
    return E_NOTIMPL;
}
