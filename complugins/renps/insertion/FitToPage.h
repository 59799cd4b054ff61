// The fit-to-page code: its procedure set at the prolog, its initialisation call at the set-up and
// its per-page call at the end of each page's set-up. The procset and its calls come with the
// fit-to-page feature's own work; until then nothing is written.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"

class MsFeatureManager;
class XOemPdev;

void WriteFitToPageProcSet(HMODULE module, IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev);
void WriteFitToPageInit(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev, MsFeatureManager& features);
void WriteFitToPagePage(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev);
