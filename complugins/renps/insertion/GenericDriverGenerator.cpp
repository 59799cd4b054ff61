// The generic-driver generator of product PM12. Its feature code comes with its own work; until then
// it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GenerateGenericDriverFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    Step(u"GenerateGenericDriverFeatures");
}
