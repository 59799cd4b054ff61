#include "features/BookletLayoutInfo.h"

BookletLayoutInfo::BookletLayoutInfo(std::int32_t pageCount, bool)
    : paddedPages_(pageCount <= 0 ? 0 : (static_cast<std::int64_t>(pageCount) + 3) / 4 * 4)
{
}

bool BookletLayoutInfo::CanPrintAnnotation(std::int32_t page, bool& firstSheet) const
{
    firstSheet = page == 1 || page == 2 || (paddedPages_ > 0 && (page == paddedPages_ - 1 || page == paddedPages_));
    return true;
}
