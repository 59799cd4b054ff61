#include "t2fput/MediaUtilities.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

using namespace DataModelIds;

namespace {

TEST(MediaUtilities, TheSheetTurnsForTwoAndSixUpForBookletsAndForAWidePaper)
{
    struct Case {
        const char* name;
        int orientation, nup, booklet, width, length, expected;
    } cases[] = {
        {"portrait 1-up", VAL_ORIENTATION_PORTRAIT, VAL_NUP_1, VAL_MS_BOOKLET_OFF, 2100, 2970, VAL_ORIENTATION_PORTRAIT},
        {"landscape 1-up", VAL_ORIENTATION_LANDSCAPE, VAL_NUP_1, VAL_MS_BOOKLET_OFF, 2100, 2970, VAL_ORIENTATION_LANDSCAPE},
        {"rotated landscape", VAL_ORIENTATION_ROTATED_LANDSCAPE, VAL_NUP_1, VAL_MS_BOOKLET_OFF, 2100, 2970,
         VAL_ORIENTATION_LANDSCAPE},
        {"landscape 6-up", VAL_ORIENTATION_LANDSCAPE, VAL_NUP_6, VAL_MS_BOOKLET_OFF, 2100, 2970, VAL_ORIENTATION_PORTRAIT},
        {"portrait 2-up", VAL_ORIENTATION_PORTRAIT, VAL_NUP_2, VAL_MS_BOOKLET_OFF, 2100, 2970, VAL_ORIENTATION_LANDSCAPE},
        {"portrait booklet", VAL_ORIENTATION_PORTRAIT, VAL_NUP_1, VAL_MS_BOOKLET_ON, 2100, 2970,
         VAL_ORIENTATION_LANDSCAPE},
        {"landscape 6-up on a wide paper", VAL_ORIENTATION_LANDSCAPE, VAL_NUP_6, VAL_MS_BOOKLET_OFF, 2970, 2100,
         VAL_ORIENTATION_LANDSCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaUtilities::GetEffectiveOrientation(c.orientation, c.nup, c.booklet, c.width, c.length),
                  c.expected);
    }
}

}  // namespace
