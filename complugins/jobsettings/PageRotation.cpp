#include "jobsettings/PageRotation.h"

#include "t2util/DataModelIds.h"

bool ShouldRotatePage(ProductData*, XDevmode&, MsFeatureManager&, XOemPdev&, HANDLE, bool)
{
    return false;
}

bool ShouldRotatePageForPrintTicket(ProductData*, XDevmode&, MsFeatureManager&, XOemPdev&, HANDLE, bool)
{
    return false;
}

void GetJobPaperDimensions(XDevmode&, MsFeatureManager&, long& width, long& length)
{
    width = 0;
    length = 0;
}

int GetTicketEffectiveOrientation(const DEVMODEW* devmode, DataModelFeatureServices&)
{
    if (devmode == nullptr || devmode->dmOrientation == 1)
        return DataModelIds::VAL_ORIENTATION_PORTRAIT;
    return DataModelIds::VAL_ORIENTATION_LANDSCAPE;
}
