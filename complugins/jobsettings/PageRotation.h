// Whether a page is turned, by product family. The page rules come with their own work; until
// then no page is turned.
#pragma once

#include "platform/WinTypes.h"

class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;

bool ShouldRotatePage(ProductData* productData, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev,
                      HANDLE printer, bool query);
// The same for the products that take print tickets.
bool ShouldRotatePageForPrintTicket(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                    XOemPdev& pdev, HANDLE printer, bool query);
