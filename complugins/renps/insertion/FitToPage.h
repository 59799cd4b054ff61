// The fit-to-page code: the procedure set (resource "PSPROC" 107 of the plug-in module) at the
// prolog, its initialisation call with the job's output paper, scaling and anchor at the set-up, and
// its per-page call at the end of each page's set-up. Each writes straight into the spool stream;
// PDEV property PDEVPROP_FIT_TO_PAGE, set when the procedure set's turn came, lets the other two
// write.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"

#include <cstdint>

class MsFeatureManager;
class XDevmode;
class XOemPdev;

// The resource id of the procedure set.
inline constexpr WORD kFitToPageProcSetResource = 107;

void WriteFitToPageProcSet(HMODULE module, IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev);
void WriteFitToPageInit(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev, MsFeatureManager& features);
// The write's result, or the property read's when nothing is written.
HRESULT WriteFitToPagePage(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev);

// The page rules the fit-to-page code asks: whether the job is scaled at all, the orientation its
// pages are laid out in, and whether its output paper is a custom size.
struct FitToPageQuestions {
    bool (*isFitToPageActive)(HANDLE printer, XDevmode& settings, XOemPdev& pdev);
    std::int32_t (*effectiveOrientation)(XDevmode& settings, MsFeatureManager& features);
    bool (*outputPaperIsCustom)(HANDLE printer, XDevmode& settings);
};
// For tests: answers of their own in place of the page rules'; null goes back to the page rules.
void SetFitToPageQuestions(const FitToPageQuestions* questions);
