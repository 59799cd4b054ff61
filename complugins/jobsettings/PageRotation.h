// Whether a page is turned, by product family. The page rules come with their own work; until
// then no page is turned.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

class DataModelFeatureServices;
class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;

bool ShouldRotatePage(ProductData* productData, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev,
                      HANDLE printer, bool query);
// The same for the products that take print tickets.
bool ShouldRotatePageForPrintTicket(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                    XOemPdev& pdev, HANDLE printer, bool query);

// The job's paper, width and length in tenths of a millimetre. The geometry rules come with their
// own work; until then the answer is 0 by 0 (no paper is known).
void GetJobPaperDimensions(XDevmode& settings, MsFeatureManager& features, long& width, long& length);
// The orientation the job ticket's content takes: VAL_ORIENTATION_PORTRAIT for a DEVMODE in portrait
// (dmOrientation 1), else VAL_ORIENTATION_LANDSCAPE. The N-up and booklet rules come with the
// geometry rules; until then the DEVMODE's orientation is the answer (portrait without a DEVMODE).
int GetTicketEffectiveOrientation(const DEVMODEW* devmode, DataModelFeatureServices& services);
