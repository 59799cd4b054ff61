// What the generic-driver, print-ticket and basic generators share: the paper's dimensions as the
// points a page-size request takes.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Dimension.h"

#include <cmath>
#include <cstdint>

// tenthMillimetres in points, rounded half down (A4's 2100 by 2970 gives 595 by 842).
inline CXString PaperPointsText(std::int32_t tenthMillimetres)
{
    const double points = Dimension(tenthMillimetres, Dimension::TenthMillimeter).GetValue(Dimension::Point);
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(points + 0.499999)));
}
