// The OID-attribute and PJL-comment generator of controller family 8431. Its feature code comes
// with its own work; until then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GenerateOidOrPjlCommentFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    Step(u"GenerateOidOrPjlCommentFeatures");
}
