// BookletLayoutInfo: where the pages of a booklet fall. A booklet of n pages is printed on sheets
// folded once, four pages to a sheet (two on each side), so it takes n rounded up to a multiple of
// four pages; the outermost sheet, the first one printed, carries the first two and the last two.
#pragma once

#include <cstdint>

class BookletLayoutInfo {
public:
    // The layout of a booklet of pageCount pages (0 or fewer: no pages). The second argument, which
    // the annotation passes as false, does not change where pages fall.
    BookletLayoutInfo(std::int32_t pageCount, bool reserved);

    // The booklet's pages, pageCount rounded up to a multiple of four.
    std::int64_t GetPaddedPageCount() const { return paddedPages_; }

    // Whether the page may carry an annotation: every page may. firstSheet tells whether the page
    // is on the outermost sheet (pages 1, 2 and the last two of the padded count).
    bool CanPrintAnnotation(std::int32_t page, bool& firstSheet) const;

private:
    std::int64_t paddedPages_;
};
