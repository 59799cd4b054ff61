// Whether a page is turned, by product family. The page rules come with their own work; until
// then no page is turned.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;

bool ShouldRotatePage(ProductData* productData, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev,
                      HANDLE printer, bool query);
// The same for the products that take print tickets.
bool ShouldRotatePageForPrintTicket(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                    XOemPdev& pdev, HANDLE printer, bool query);
// The orientation a page is laid out in (portrait or landscape value), N-up and booklet turning
// it. Until the page rules land: portrait.
std::int32_t GetEffectiveOrientation(XDevmode& settings, MsFeatureManager& features);
