#include "renbase/TicketValueRules.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2util/DataModelIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using namespace DataModelIds;

constexpr long kA4Short = 2100;  // the short side from which the wide rules apply
constexpr long kA4Long = 2970;   // the longest side that still fits

constexpr std::array<std::pair<int, int>, 38> kTicketMediaTypes = {{
    {6803, 10376},  {6805, 10374},  {6814, 10360},  {6815, 10370}, {6816, 10371}, {6817, 10346},  {6818, 10348},
    {6819, 10364},  {6820, 10372},  {6821, 10359},  {6822, 10363}, {6832, 10350}, {6833, 10349},  {6834, 10351},
    {6838, 10347},  {6839, 10358},  {6840, 10379},  {6841, 10380}, {6842, 10381}, {6843, 10382},  {6844, 10383},
    {6851, 10365},  {6853, 10367},  {6854, 10375},  {6856, 10368}, {6857, 10369}, {6859, 10373},  {6863, 10362},
    {6869, 10378},  {6878, 10366},  {6885, 10377},  {6888, 10353}, {6889, 10354}, {10294, 10356}, {10396, 10361},
    {10398, 10352}, {10400, 10355}, {10401, 10357},
}};

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features)
        path.PushFeature(FeatureId(feature));
    return path;
}

// TOP... in portrait, BOTTOM... in landscape.
CXString TopOrBottom(int orientation, const char16_t* suffix)
{
    return CXString(orientation == VAL_ORIENTATION_LANDSCAPE ? u"BOTTOM" : u"TOP") + CXString(suffix);
}

// The dual and multiple staple rule, with its keywords.
CXString SidePosition(long shortSide, bool fits, int orientation, int bindingEdge, int duplex, const char16_t* left,
                      const char16_t* suffix)
{
    if (shortSide < kA4Short)
        return fits ? CXString(left) : TopOrBottom(orientation, suffix);
    if (!fits)
        return TopOrBottom(orientation, suffix);
    switch (bindingEdge) {
        case VAL_BINDING_EDGE_LONG:
            return CXString(left);
        case VAL_BINDING_EDGE_SHORT:
            return TopOrBottom(orientation, suffix);
        case VAL_BINDING_EDGE_AUTOMATIC:
            return duplex == VAL_DUPLEX_SHORT_EDGE ? TopOrBottom(orientation, suffix) : CXString(left);
        default:
            return CXString();
    }
}

}  // namespace

int RemapTicketMediaType(int mediaType)
{
    for (const auto& [in, out] : kTicketMediaTypes)
        if (in == mediaType)
            return out;
    return mediaType;
}

void CopyTicketSizeFeatures(DataModelFeatureServices& services)
{
    const ListOfFeaturesRef root = services.GetRootListOfFeatures();
    const OptionFeatureRef mode =
        root.GetOptionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_TRIM_SIZE_MODE}));
    if (!mode.IsSupported() || !mode.IsSpecified() || mode.GetValue().GetNumber() != VAL_TRIM_SIZE_CUSTOM)
        return;
    root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_WIDTH}))
        .SetValue(
            root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_CUSTOM_TRIM_WIDTH}))
                .GetValue());
    root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_LENGTH}))
        .SetValue(
            root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_SQUARE_FOLD_TRIM, FEAT_CUSTOM_TRIM_LENGTH}))
                .GetValue());
}

void CopyTicketSizeFeaturesForExceptions(DataModelFeatureServices& services)
{
    const ListOfFeaturesRef root = services.GetRootListOfFeatures();
    const OptionFeatureRef exceptionMode =
        root.GetOptionFeature(Path({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_TRIM_SIZE_MODE}));
    const bool exceptionCustom = exceptionMode.IsSupported() && exceptionMode.IsSpecified() &&
                                 exceptionMode.GetValue().GetNumber() == VAL_TRIM_SIZE_CUSTOM;
    const bool trimCustom = root.GetOptionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_SIZE_MODE}))
                                .GetValue()
                                .GetNumber() == VAL_TRIM_SIZE_CUSTOM;
    if (exceptionCustom) {
        root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_WIDTH}))
            .SetValue(
                root.GetDimensionFeature(Path({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_CUSTOM_TRIM_WIDTH})).GetValue());
        root.GetDimensionFeature(Path({FEAT_BOOKLET_FINISHING, FEAT_TRIM_SIZE, FEAT_TRIM_LENGTH}))
            .SetValue(
                root.GetDimensionFeature(Path({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_CUSTOM_TRIM_LENGTH})).GetValue());
    }
    if (exceptionCustom || trimCustom)
        root.GetFeature(FeatureId(FEAT_FINISHING)).SetIsSpecified(false);
}

CXString GetEdgePositionKeyword(CXString& text, int finishing, long firstDimension, long secondDimension,
                                int orientation, int bindingEdge, int duplex)
{
    const long shortSide = std::min(firstDimension, secondDimension);
    const long longSide = std::max(firstDimension, secondDimension);
    const bool acrossTop =
        longSide > kA4Long || (finishing == VAL_PUNCH_2_HOLE && shortSide >= kA4Short &&
                               (bindingEdge == VAL_BINDING_EDGE_SHORT ||
                                (bindingEdge == VAL_BINDING_EDGE_AUTOMATIC && duplex == VAL_DUPLEX_SHORT_EDGE)));
    text = acrossTop ? TopOrBottom(orientation, u"") : CXString(u"LEFT");
    return text;
}

CXString GetStaplePositionKeyword(CXString& text, int staple, long firstDimension, long secondDimension,
                                  int orientation, int bindingEdge, int duplex, bool quad)
{
    const long shortSide = std::min(firstDimension, secondDimension);
    const bool fits = std::max(firstDimension, secondDimension) <= kA4Long;
    switch (staple) {
        case VAL_STAPLE_SINGLE_PORTRAIT:
            text = orientation == VAL_ORIENTATION_LANDSCAPE ? u"BOTTOMLEFT" : u"TOPLEFT";
            break;
        case VAL_STAPLE_DUAL_LANDSCAPE:
            text = SidePosition(shortSide, fits, orientation, bindingEdge, duplex, u"LEFTDUAL", u"DUAL");
            break;
        case VAL_STAPLE_QUAD:
            text = !quad || fits ? CXString(u"LEFTQUAD") : TopOrBottom(orientation, u"QUAD");
            break;
        case VAL_STAPLE_MULTIPLE:
            text = SidePosition(shortSide, fits, orientation, bindingEdge, duplex, u"LEFTMULTI", u"MULTI");
            break;
        default:
            text = CXString();
            break;
    }
    return text;
}
