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
