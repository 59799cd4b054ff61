// The virtual-colour-device generator of controller families 8434 and 11159. Its feature code comes
// with its own work; until then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GenerateVirtualColorDeviceFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&,
                                                          InsertionQueue&)
{
    Step(u"GenerateVirtualColorDeviceFeatures");
}
