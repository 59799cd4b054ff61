// Driver collation: when it is possible and when it is in effect.
#include "pdev/PageSequenceState.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace DataModelIds;

constexpr std::int32_t kUnspecified = VAL_UNSPECIFIED;
constexpr std::int32_t kCollated = VAL_COLLATED;
constexpr std::int32_t kUncollated = VAL_UNCOLLATED;
constexpr std::int32_t kSupported = VAL_DRIVER_COLLATION_SUPPORTED;
constexpr std::int32_t kEps = VAL_PS_OUTPUT_EPS;
constexpr std::int32_t kArchive = VAL_PS_OUTPUT_ARCHIVE;
constexpr std::int32_t kNormalOutput = VAL_PS_OUTPUT_SPEED;

TEST(PageSequenceStateTest, StartsWithOneUncollatedCopyAndNothingDecided)
{
    const PageSequenceState state;
    EXPECT_FALSE(state.IsPossible());
    EXPECT_FALSE(state.IsInEffect());
    EXPECT_EQ(state.GetCopies(), 1);
    EXPECT_EQ(state.GetCollateValue(), kUnspecified);
    EXPECT_FALSE(state.IsSpoolingMode());
}

TEST(PageSequenceStateTest, CollationIsPossibleOnlyWhenJobLeavesItToThePrinterThatLetsTheDriverCollate)
{
    struct Case {
        const char* name;
        std::int32_t option;
        std::int32_t support;
        std::int32_t format;
        bool possible;
    };
    const Case cases[] = {
        {"unspecified, supported, normal output", kUnspecified, kSupported, kNormalOutput, true},
        {"unspecified, supported, format unspecified", kUnspecified, kSupported, kUnspecified, true},
        {"job asks for collated", kCollated, kSupported, kNormalOutput, false},
        {"job asks for uncollated", kUncollated, kSupported, kNormalOutput, false},
        {"printer does not let the driver collate", kUnspecified, kSupported - 1, kNormalOutput, false},
        {"collation value absent (0)", kUnspecified, 0, kNormalOutput, false},
        {"EPS output", kUnspecified, kSupported, kEps, false},
        {"archive output", kUnspecified, kSupported, kArchive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSequenceState state;
        EXPECT_EQ(state.SetCollationSupport(c.option, c.support, c.format), c.possible);
        EXPECT_EQ(state.IsPossible(), c.possible);
        EXPECT_FALSE(state.IsInEffect());
    }
}

TEST(PageSequenceStateTest, InEffectNeedsPossibleMoreThanOneCopyAndCollated)
{
    struct Case {
        const char* name;
        bool possible;
        std::int32_t copies;
        std::int32_t collate;
        bool inEffect;
    };
    const Case cases[] = {
        {"two collated copies", true, 2, kCollated, true}, {"two uncollated copies", true, 2, kUncollated, false},
        {"one collated copy", true, 1, kCollated, false},  {"zero copies", true, 0, kCollated, false},
        {"negative copies", true, -3, kCollated, false},   {"collation unspecified", true, 5, kUnspecified, false},
        {"not possible", false, 5, kCollated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool collateFirst : {false, true}) {
            SCOPED_TRACE(collateFirst ? "collation given first" : "copies given first");
            PageSequenceState state;
            state.SetCollationSupport(c.possible ? kUnspecified : kCollated, kSupported, kNormalOutput);
            if (collateFirst) {
                state.SetCollate(c.collate);
                state.SetCopies(c.copies);
            } else {
                state.SetCopies(c.copies);
                state.SetCollate(c.collate);
            }
            EXPECT_EQ(state.IsInEffect(), c.inEffect);
            EXPECT_EQ(state.GetCopies(), c.copies);
            EXPECT_EQ(state.GetCollateValue(), c.collate);
        }
    }
}

// The record carries over to the next document: a support answer alone changes nothing until
// the next job gives its copies and collation.
TEST(PageSequenceStateTest, SupportAnswerLeavesInEffectUntilCopiesOrCollationAreGivenAgain)
{
    PageSequenceState state;
    ASSERT_TRUE(state.SetCollationSupport(kUnspecified, kSupported, kNormalOutput));
    state.SetCopies(3);
    state.SetCollate(kCollated);
    ASSERT_TRUE(state.IsInEffect());

    EXPECT_FALSE(state.SetCollationSupport(kUnspecified, 0, kNormalOutput));
    EXPECT_TRUE(state.IsInEffect());
    EXPECT_EQ(state.GetCopies(), 3);

    state.SetCopies(3);
    EXPECT_FALSE(state.IsInEffect());

    // And the other way: becoming possible again waits for the next copies or collation too.
    EXPECT_TRUE(state.SetCollationSupport(kUnspecified, kSupported, kNormalOutput));
    EXPECT_FALSE(state.IsInEffect());
    state.SetCollate(kCollated);
    EXPECT_TRUE(state.IsInEffect());
}

TEST(PageSequenceStateTest, ReplacedPdevHandsOverItsCopyCountOnly)
{
    PageSequenceState old;
    old.SetCollationSupport(kUnspecified, kSupported, kNormalOutput);
    old.SetSpoolingMode(true);
    old.SetCopies(4);
    old.SetCollate(kCollated);
    ASSERT_TRUE(old.IsInEffect());

    struct Case {
        const char* name;
        bool newPossible;
    };
    const Case cases[] = {{"new PDEV cannot collate", false}, {"new PDEV can collate", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSequenceState fresh;
        fresh.SetCollationSupport(c.newPossible ? kUnspecified : kCollated, kSupported, kNormalOutput);
        fresh.CopyJobSettings(old);
        EXPECT_EQ(fresh.GetCopies(), 4);
        EXPECT_EQ(fresh.GetCollateValue(), kUnspecified);
        EXPECT_EQ(fresh.IsPossible(), c.newPossible);
        EXPECT_FALSE(fresh.IsInEffect());
        EXPECT_FALSE(fresh.IsSpoolingMode());
    }
}

TEST(PageSequenceStateTest, ResetReturnsEveryFieldToItsStart)
{
    PageSequenceState state;
    state.SetSpoolingMode(true);
    state.SetCollationSupport(kUnspecified, kSupported, kNormalOutput);
    state.SetCopies(2);
    state.SetCollate(kCollated);
    state.Reset();
    EXPECT_FALSE(state.IsPossible());
    EXPECT_FALSE(state.IsInEffect());
    EXPECT_EQ(state.GetCopies(), 1);
    EXPECT_EQ(state.GetCollateValue(), kUnspecified);
    EXPECT_FALSE(state.IsSpoolingMode());
}

}  // namespace
