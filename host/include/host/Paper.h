// The page a DEVMODE asks for, as the simulated core lays it out: the paper (from the spooler's
// forms, where paper size n is the n-th built-in form, or the DEVMODE's own width and length), the
// orientation and the resolution.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class Orientation { Portrait, Landscape, RotatedLandscape };

struct PageGeometry {
    std::string paperName = "Letter";  // the PPD keyword of *PageSize ("Letter", "A4" ...)
    LONG paperWidth = 612;             // the paper, portrait, in points
    LONG paperLength = 792;
    Orientation orientation = Orientation::Portrait;
    LONG xResolution = 600;  // dots per inch
    LONG yResolution = 600;

    bool Landscape() const { return orientation != Orientation::Portrait; }
    // The page as it is drawn on, in points: width and length swap in landscape.
    LONG PageWidth() const { return Landscape() ? paperLength : paperWidth; }
    LONG PageLength() const { return Landscape() ? paperWidth : paperLength; }
    // The same in device pixels.
    LONG PixelWidth() const { return PageWidth() * xResolution / 72; }
    LONG PixelLength() const { return PageLength() * yResolution / 72; }
    // Points to device pixels, along each axis of the page as drawn.
    LONG XPixels(double points) const;
    LONG YPixels(double points) const;
    bool operator==(const PageGeometry&) const = default;
};

// The geometry of a DEVMODE of length bytes. printer is an open printer handle whose forms name
// the paper sizes. A paper size the forms do not know, without a width and length of its own,
// throws HostError naming it; so does a DEVMODE shorter than its public part.
PageGeometry GeometryOf(const std::uint8_t* devmode, std::size_t length, HANDLE printer);

}  // namespace host
