#include "jobsettings/PrinterMargins.h"

HRESULT GetPrinterMarginsForDevmode(ProductData*, XDevmode*, PDEVOBJ, DWORD, void*, DWORD, bool, bool, bool* done,
                                    bool* found)
{
    // Until the margin tables are read, every look-up fails as one without a matching entry.
    if (done != nullptr)
        *done = false;
    if (found != nullptr)
        *found = false;
    return S_OK;
}

void GetPaperMargins(ProductData*, HANDLE, short, const long*, double margins[4], int)
{
    for (int i = 0; i < 4; ++i)
        margins[i] = 0;
}

bool IsPaperFitNeeded(ProductData*, XDevmode*, long, long, HANDLE)
{
    return false;
}
