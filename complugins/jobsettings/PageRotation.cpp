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

std::int32_t GetEffectiveOrientation(XDevmode&, MsFeatureManager&)
{
    return DataModelIds::VAL_ORIENTATION_PORTRAIT;
}
