// The basic generator of controller family 8432. Its feature code comes with its own work; until
// then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GenerateBasicFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    Step(u"GenerateBasicFeatures");
}
