#include "t2fput/MediaUtilities.h"

#include "t2util/DataModelIds.h"

using namespace DataModelIds;

int MediaUtilities::GetEffectiveOrientation(int orientation, int pagesPerSheet, int booklet, std::int32_t width,
                                            std::int32_t length)
{
    bool landscape = orientation == VAL_ORIENTATION_LANDSCAPE || orientation == VAL_ORIENTATION_ROTATED_LANDSCAPE;
    if (pagesPerSheet == VAL_NUP_2 || pagesPerSheet == VAL_NUP_6)
        landscape = !landscape;
    if (booklet != VAL_MS_BOOKLET_OFF && booklet != VAL_UNSPECIFIED)
        landscape = !landscape;
    if (width > length)
        landscape = !landscape;
    return landscape ? VAL_ORIENTATION_LANDSCAPE : VAL_ORIENTATION_PORTRAIT;
}
