#include "renps/insertion/FitToPage.h"

void WriteFitToPageProcSet(HMODULE, IPrintOemDriverPS*, PDEVOBJ, XOemPdev&) {}

void WriteFitToPageInit(IPrintOemDriverPS*, PDEVOBJ, XOemPdev&, MsFeatureManager&) {}

void WriteFitToPagePage(IPrintOemDriverPS*, PDEVOBJ, XOemPdev&) {}
