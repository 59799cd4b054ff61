// The page size an application names in the PostScript it injects through POSTSCRIPT_INJECTION:
// a custom size ("*CustomPageSize True" followed by width and height in points) or a named one
// ("*PageSize" followed by its PostScript name, looked up among the data model's standard sizes
// and envelopes). The insertion queue writes such a size into the page's DEVMODE.
#pragma once

#include "t2util/Dimension.h"

#include <optional>
#include <string_view>

struct InjectedPageSize {
    Dimension width;
    Dimension height;
};

// The largest custom side taken, in points: what the DEVMODE's 16-bit paper fields hold in tenths
// of a millimetre (3276.7 mm).
constexpr double kLargestInjectedSide = 9288.0;

// The size the text names; none when it names none, when "*CustomPageSize" has no "True" after
// it, when a custom side is not a number above 0 and at most kLargestInjectedSide, or when no
// standard size or envelope has the name (compared exactly). A custom size wins over a named one.
// The data-model library's failures pass through.
std::optional<InjectedPageSize> FindInjectedPageSize(std::string_view text);
