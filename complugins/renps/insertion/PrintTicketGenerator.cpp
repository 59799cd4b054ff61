// The print-ticket generator: the products whose settings travel in the job ticket. Its feature code
// comes with its own work; until then it adds nothing.
#include "renps/insertion/TPSInsertionCode.h"

void TPSInsertionCode::GeneratePrintTicketFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    Step(u"GeneratePrintTicketFeatures");
}
