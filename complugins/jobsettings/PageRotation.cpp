#include "jobsettings/PageRotation.h"

bool ShouldRotatePage(ProductData*, XDevmode&, MsFeatureManager&, XOemPdev&, HANDLE, bool)
{
    return false;
}

bool ShouldRotatePageForPrintTicket(ProductData*, XDevmode&, MsFeatureManager&, XOemPdev&, HANDLE, bool)
{
    return false;
}
