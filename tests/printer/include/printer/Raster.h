// Rendered pages compared pixel by pixel: what a test does when a change must not show on the page
// (a re-encoded picture, a page rendered twice).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace printer {

// One page as Ghostscript's ppmraw writes it: width by height pixels of three bytes (red, green,
// blue), row after row.
struct Raster {
    int width = 0;
    int height = 0;
    std::string rgb;
};

// How far two rasters lie apart: the largest difference of one colour byte, and the mean.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Rasters of different sizes, or empty ones, differ by 256, more than any two bytes can.
inline Difference Compare(const Raster& a, const Raster& b)
{
    Difference d;
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) {
        d.largest = 256;
        return d;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const int delta = std::abs(static_cast<unsigned char>(a.rgb[i]) - static_cast<unsigned char>(b.rgb[i]));
        d.largest = std::max(d.largest, delta);
        sum += delta;
    }
    d.mean = sum / static_cast<double>(a.rgb.size());
    return d;
}

}  // namespace printer
