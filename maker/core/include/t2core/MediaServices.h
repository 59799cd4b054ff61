// MediaServices: the page-size, tray and resolution half of the library's services. It makes the
// media objects the plug-in and the data model use; every object it hands out is owned by the caller.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <memory>

class ApplicationFeatureServicesBase;
class MediaHandler;
class PageSizeDictionary;
class ProductStringLoader;

class MediaServices {
public:
    virtual ~MediaServices() = default;

    // A dictionary of the standard Windows paper sizes (DMPAPER_ 1 to 118). allStandardSizes false
    // keeps only the product's own sizes, Letter and A4. loader (not owned, may be null) is kept for product display
    // names.
    virtual std::unique_ptr<PageSizeDictionary> CreatePageSizeDictionary(ProductStringLoader* loader,
                                                                         bool allStandardSizes) = 0;

    // The media handler of one data model. services (not owned; it must outlive the handler or be
    // replaced through MediaHandler::SetApplicationFeatureServicesBase) answers the page-size, form,
    // margin and tray questions; without it the handler answers from a standard dictionary of its
    // own and the standard Windows bin numbers.
    virtual std::unique_ptr<MediaHandler> CreateMediaHandler(ApplicationFeatureServicesBase* services) = 0;

    // The text of a size for display, such as "8.5 x 11 in" or "210 x 297 mm": inches for units
    // VAL_DISPLAY_UNITS_INCHES, millimetres otherwise; withUnits false leaves out the unit name.
    virtual CXString GetPageSizeStringFromDimensions(const Dimension& width, const Dimension& length,
                                                     const ValueId& units, bool withUnits) const = 0;
};
