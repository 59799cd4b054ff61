// The page-device dictionary generator of controller family 8430. Its feature code comes with its
// own work; until then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GeneratePageDeviceDictionaryFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&,
                                                            InsertionQueue&)
{
    Step(u"GeneratePageDeviceDictionaryFeatures");
}
