// What the generic-driver, print-ticket and basic generators share: the paper's dimensions as the
// points a page-size request takes, and the rule for jobs the printer is to hold.
#pragma once

#include "renps/insertion/TPSInsertionCode.h"

#include "t2util/CXString.h"
#include "t2util/Dimension.h"

#include <cmath>
#include <cstdint>

class XDevmode;
class XOemPdev;

// tenthMillimetres in points, rounded half down (A4's 2100 by 2970 gives 595 by 842).
inline CXString PaperPointsText(std::int32_t tenthMillimetres)
{
    const double points = Dimension(tenthMillimetres, Dimension::TenthMillimeter).GetValue(Dimension::Point);
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(points + 0.499999)));
}

// A job to be held under a passcode it does not have is not sent (PrintJobFailure naming method),
// unless the user chose secure printing without a passcode.
void RequireHeldJobPasscodeUnlessWaived(TPSInsertionCode& code, XOemPdev& pdev, XDevmode& settings,
                                        const char16_t* method);
