// The ticket's value rules as tables of cases: the media-type table of two products, the edge and
// staple position keywords (paper in tenths of a millimetre), the trim sizes copied into the
// ticket's size group.

#include "TicketTestSupport.h"

#include "renbase/TicketValueRules.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;
using renbasetest::At;

TEST(RemapTicketMediaType, TheThirtyEightPairsAndEveryOtherValueUnchanged)
{
    const std::pair<int, int> pairs[] = {
        {6803, 10376},  {6805, 10374},  {6814, 10360}, {6815, 10370}, {6816, 10371}, {6817, 10346},  {6818, 10348},
        {6819, 10364},  {6820, 10372},  {6821, 10359}, {6822, 10363}, {6832, 10350}, {6833, 10349},  {6834, 10351},
        {6838, 10347},  {6839, 10358},  {6840, 10379}, {6841, 10380}, {6842, 10381}, {6843, 10382},  {6844, 10383},
        {6851, 10365},  {6853, 10367},  {6854, 10375}, {6856, 10368}, {6857, 10369}, {6859, 10373},  {6863, 10362},
        {6869, 10378},  {6878, 10366},  {6885, 10377}, {6888, 10353}, {6889, 10354}, {10294, 10356}, {10396, 10361},
        {10398, 10352}, {10400, 10355}, {10401, 10357}};
    for (const auto& [in, out] : pairs)
        EXPECT_EQ(RemapTicketMediaType(in), out) << in;
    for (const int unchanged : {6800, 5001, 10376, 0})
        EXPECT_EQ(RemapTicketMediaType(unchanged), unchanged);
}

struct PositionCase {
    const char* name;
    int value;
    long first, second;
    int orientation, edge, duplex;
    const char* expected;
};

TEST(GetEdgePositionKeyword, TableOfCases)
{
    const PositionCase cases[] = {
        {"A3 landscape punch", VAL_PUNCH_3_HOLE, 2970, 4200, VAL_ORIENTATION_LANDSCAPE, 5001, 5001, "BOTTOM"},
        {"A3 portrait punch", VAL_PUNCH_3_HOLE, 4200, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, "TOP"},
        {"A4 whatever the edge", VAL_PUNCH_3_HOLE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_SHORT, 5001,
         "LEFT"},
        {"A4 two holes short edge", VAL_PUNCH_2_HOLE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_SHORT,
         5001, "TOP"},
        {"A4 two holes automatic tumble", VAL_PUNCH_2_HOLE, 2100, 2970, VAL_ORIENTATION_LANDSCAPE,
         VAL_BINDING_EDGE_AUTOMATIC, VAL_DUPLEX_SHORT_EDGE, "BOTTOM"},
        {"A4 two holes automatic long", VAL_PUNCH_2_HOLE, 2100, 2970, VAL_ORIENTATION_PORTRAIT,
         VAL_BINDING_EDGE_AUTOMATIC, VAL_DUPLEX_LONG_EDGE, "LEFT"},
        {"narrow two holes short edge", VAL_PUNCH_2_HOLE, 2000, 2970, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_SHORT,
         5001, "LEFT"},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXString text;
        EXPECT_EQ(GetEdgePositionKeyword(text, c.value, c.first, c.second, c.orientation, c.edge, c.duplex).ToUtf8(),
                  c.expected);
        EXPECT_EQ(text.ToUtf8(), c.expected);
    }
}

TEST(GetStaplePositionKeyword, TableOfCases)
{
    const PositionCase cases[] = {
        {"corner portrait", VAL_STAPLE_SINGLE_PORTRAIT, 2100, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, "TOPLEFT"},
        {"corner landscape", VAL_STAPLE_SINGLE_PORTRAIT, 2100, 2970, VAL_ORIENTATION_LANDSCAPE, 5001, 5001,
         "BOTTOMLEFT"},
        {"dual A4 automatic simplex", VAL_STAPLE_DUAL_LANDSCAPE, 2100, 2970, VAL_ORIENTATION_PORTRAIT,
         VAL_BINDING_EDGE_AUTOMATIC, VAL_SIMPLEX, "LEFTDUAL"},
        {"dual A4 automatic tumble", VAL_STAPLE_DUAL_LANDSCAPE, 2100, 2970, VAL_ORIENTATION_PORTRAIT,
         VAL_BINDING_EDGE_AUTOMATIC, VAL_DUPLEX_SHORT_EDGE, "TOPDUAL"},
        {"dual A4 long edge", VAL_STAPLE_DUAL_LANDSCAPE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_LONG,
         5001, "LEFTDUAL"},
        {"dual A4 short edge landscape", VAL_STAPLE_DUAL_LANDSCAPE, 2100, 2970, VAL_ORIENTATION_LANDSCAPE,
         VAL_BINDING_EDGE_SHORT, 5001, "BOTTOMDUAL"},
        {"dual A4 no edge", VAL_STAPLE_DUAL_LANDSCAPE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, ""},
        {"dual A3", VAL_STAPLE_DUAL_LANDSCAPE, 2970, 4200, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_LONG, 5001,
         "TOPDUAL"},
        {"dual narrow fits", VAL_STAPLE_DUAL_LANDSCAPE, 2000, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, "LEFTDUAL"},
        {"dual narrow long", VAL_STAPLE_DUAL_LANDSCAPE, 2000, 3560, VAL_ORIENTATION_LANDSCAPE, 5001, 5001,
         "BOTTOMDUAL"},
        {"multi A4 long edge", VAL_STAPLE_MULTIPLE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, VAL_BINDING_EDGE_LONG, 5001,
         "LEFTMULTI"},
        {"multi A3 landscape", VAL_STAPLE_MULTIPLE, 2970, 4200, VAL_ORIENTATION_LANDSCAPE, 5001, 5001, "BOTTOMMULTI"},
        {"quad fits", VAL_STAPLE_QUAD, 2100, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, "LEFTQUAD"},
        {"quad A3", VAL_STAPLE_QUAD, 2970, 4200, VAL_ORIENTATION_PORTRAIT, 5001, 5001, "TOPQUAD"},
        {"another value", VAL_PUNCH_2_HOLE, 2100, 2970, VAL_ORIENTATION_PORTRAIT, 5001, 5001, ""},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXString text(u"stale");
        EXPECT_EQ(
            GetStaplePositionKeyword(text, c.value, c.first, c.second, c.orientation, c.edge, c.duplex, true).ToUtf8(),
            c.expected);
    }
    CXString text;
    EXPECT_EQ(GetStaplePositionKeyword(text, VAL_STAPLE_QUAD, 2970, 4200, VAL_ORIENTATION_PORTRAIT, 5001, 5001, false)
                  .ToUtf8(),
              "LEFTQUAD");
}

const char* const kTrimModel = R"(
    {"feature": "FEAT_FINISHING", "type": "list", "items": "option", "default": ["VAL_STAPLE_SINGLE_PORTRAIT"]},
    {"feature": "FEAT_BOOKLET_FINISHING", "type": "collection", "features": [
      {"feature": "FEAT_SQUARE_FOLD_TRIM", "type": "collection", "features": [
        {"feature": "FEAT_TRIM_SIZE_MODE", "type": "option"},
        {"feature": "FEAT_CUSTOM_TRIM_WIDTH", "type": "dimension"},
        {"feature": "FEAT_CUSTOM_TRIM_LENGTH", "type": "dimension"}]},
      {"feature": "FEAT_TRIM_SIZE", "type": "collection", "features": [
        {"feature": "FEAT_TRIM_SIZE_MODE", "type": "option"},
        {"feature": "FEAT_TRIM_WIDTH", "type": "dimension"},
        {"feature": "FEAT_TRIM_LENGTH", "type": "dimension"}]}]},
    {"feature": "FEAT_PAGE_EXCEPTION_SETTINGS", "type": "collection", "features": [
      {"feature": "FEAT_TRIM_SIZE_MODE", "type": "option"},
      {"feature": "FEAT_CUSTOM_TRIM_WIDTH", "type": "dimension"},
      {"feature": "FEAT_CUSTOM_TRIM_LENGTH", "type": "dimension"}]}
)";

TEST(CopyTicketSizeFeatures, ACustomTrimIsCopiedIntoTheTrimSizeAndTakesTheFinishingOut)
{
    struct Case {
        const char* name;
        std::initializer_list<int> mode;  // the trim mode set custom, or none
        std::initializer_list<int> width;
        bool exceptions;
        double expectedWidth;  // 0: not copied
        bool finishingKept;
    };
    const Case cases[] = {
        {"square fold custom",
         {FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_TRIM_SIZE_MODE},
         {FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_CUSTOM_TRIM_WIDTH},
         false,
         1800,
         true},
        {"square fold custom, the exceptions' rule",
         {FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_TRIM_SIZE_MODE},
         {FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_CUSTOM_TRIM_WIDTH},
         true,
         0,
         true},
        {"exceptions custom",
         {FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_TRIM_SIZE_MODE},
         {FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_CUSTOM_TRIM_WIDTH},
         true,
         1800,
         false},
        {"trim size already custom",
         {FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_SIZE_MODE},
         {FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_CUSTOM_TRIM_WIDTH},
         true,
         0,
         false},
        {"nothing custom", {}, {FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_CUSTOM_TRIM_WIDTH}, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renbasetest::TicketModel model(kTrimModel);
        model.Root().GetFeature(FeatureId(FEAT_FINISHING)).SetIsSpecified(true);
        if (c.mode.size() != 0)
            model.SetOption(c.mode, VAL_TRIM_SIZE_CUSTOM);
        model.Root().GetDimensionFeature(At(c.width)).SetValue(Dimension(1800, Dimension::TenthMillimeter));
        if (c.exceptions)
            CopyTicketSizeFeaturesForExceptions(model.Services());
        else
            CopyTicketSizeFeatures(model.Services());
        const DimensionFeatureRef width =
            model.Root().GetDimensionFeature(At({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_WIDTH}));
        EXPECT_EQ(width.IsSpecified() ? width.GetValue().GetValue(Dimension::TenthMillimeter) : 0.0, c.expectedWidth);
        EXPECT_EQ(model.Specified({FEAT_FINISHING}), c.finishingKept);
    }
}

}  // namespace
