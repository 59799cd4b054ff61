// The custom-procset generator of controller family 8433. Its feature code comes with its own work;
// until then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GenerateCustomProcSetFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    Step(u"GenerateCustomProcSetFeatures");
}
