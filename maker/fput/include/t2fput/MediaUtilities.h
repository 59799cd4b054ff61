// MediaUtilities: what the media library answers about how a sheet is laid out.
#pragma once

#include <cstdint>

#define T2FPUT_API __attribute__((visibility("default")))

class T2FPUT_API MediaUtilities {
public:
    // The orientation of the sheet once the pages are placed on it: orientation (VAL_ORIENTATION_
    // PORTRAIT, _LANDSCAPE or _ROTATED_LANDSCAPE), the pages per sheet (VAL_NUP_), the MS booklet
    // value (VAL_MS_BOOKLET_OFF when off) and the paper's width and length in tenths of a millimetre.
    // Two or six pages a sheet, and a booklet, turn the sheet; a paper wider than long turns it once
    // more. Answers VAL_ORIENTATION_PORTRAIT or VAL_ORIENTATION_LANDSCAPE.
    static int GetEffectiveOrientation(int orientation, int pagesPerSheet, int booklet, std::int32_t width,
                                       std::int32_t length);
};
