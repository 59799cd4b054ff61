// Whether a page is turned by 180 degrees before it is printed, by product family, and the page
// geometry those rules share: the job's paper, the orientation after N-up and booklet, and the
// per-page duplex state the PDEV carries from page to page.
//
// Options read absent as VAL_UNSPECIFIED, booleans as false. "The accessor" is the feature manager
// over the job's DEVMODE; its MS feature types are the FEAT_MS_ numbers.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <utility>

class DataModelFeatureServices;
class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;

// Whether to turn the page: never for a fax job, a pass-through PDEV or EPS and archive output of
// the PostScript driver; else the rules of the product's family, then the paper-orientation check
// when the settings ask for it. query: an application's question (the escape) rather than the
// generator's.
bool ShouldRotatePage(ProductData* productData, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev,
                      HANDLE printer, bool query);
// The same for the products that take print tickets.
bool ShouldRotatePageForPrintTicket(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                    XOemPdev& pdev, HANDLE printer, bool query);

// The family rules ShouldRotatePage chooses among.
bool ShouldRotatePageForFamilies8431And8434(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                            XOemPdev& pdev, HANDLE printer, bool query);
bool ShouldRotatePageForFamilies8430And8433(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                            XOemPdev& pdev, HANDLE printer);
bool ShouldRotatePageForOtherFamilies(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                      XOemPdev& pdev, HANDLE printer);

// The turn landscape N-up, mirrored landscape and landscape booklets need.
bool IsLandscapeRotationNeeded(ProductData* productData, XDevmode& settings, MsFeatureManager& features);

// Advances the PDEV's page-rotation record for its current page and answers whether the duplex
// rules turn this page. fit: the job's paper must be fitted (IsPaperFitNeeded).
bool ComputePageRotationState(bool fit, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev);

// The duplex rule over the page-1 state: binding edge, duplex, page 1's orientation, this page's
// orientation, page 1's feed edge, this page's feed edge and the back-side toggle.
bool DecideDuplexRotation(int bindingEdge, int duplex, int firstPageOrientation, int orientation, int firstFeedEdge,
                          int feedEdge, bool toggle);

// The binding edge: the job's own unless automatic or unset, else the one the duplex mode and the
// paper fit give.
int GetDuplexFlipValue(XDevmode& settings, MsFeatureManager& features, int duplex, bool fit);

// On a new page: inverts the back-side toggle when paper, feed edge, tray and media are those of
// the previous page, else clears it; answers the toggle.
bool ToggleBackSideState(XOemPdev& pdev, std::int32_t width, std::int32_t length, int feedEdge);

// The job's paper {width, length} in tenths of a millimetre: the output paper when it overrides
// the document's or the page is fitted to it (not for fax), else the DEVMODE's.
std::pair<std::int32_t, std::int32_t> GetJobPaperDimensions(XDevmode& settings, MsFeatureManager& features);

// The DEVMODE's orientation, turned for 2-up, 6-up and booklet: VAL_ORIENTATION_PORTRAIT or
// _LANDSCAPE (rotated landscape passes through when nothing turns it).
int GetEffectiveOrientation(XDevmode& settings, MsFeatureManager& features);

// The same for the job ticket, from the DEVMODE's orientation (DMORIENT_PORTRAIT is portrait, any
// other landscape) and the N-up and booklet of the data model's current settings.
int GetTicketEffectiveOrientation(const DEVMODEW& devmode, DataModelFeatureServices& services);
