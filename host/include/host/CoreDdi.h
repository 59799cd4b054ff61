// The DDI functions a PostScript rendering plug-in may hook, as the simulated core driver knows
// them: the core supplies its own function for each of them at EnablePDEV, and GDI calls the
// plug-in's hook instead wherever the plug-in's EnableDriver table names the index.
#pragma once

#include "platform/Ddi.h"

#include <array>
#include <cstddef>
#include <string>

//   X(name, DDI index, DDI signature)
#define HOST_CORE_DDI(X)                                        \
    X(CopyBits, INDEX_DrvCopyBits, PFN_DrvCopyBits)             \
    X(BitBlt, INDEX_DrvBitBlt, PFN_DrvBitBlt)                   \
    X(StretchBlt, INDEX_DrvStretchBlt, PFN_DrvStretchBlt)       \
    X(TextOut, INDEX_DrvTextOut, PFN_DrvTextOut)                \
    X(StrokePath, INDEX_DrvStrokePath, PFN_DrvStrokePath)       \
    X(FillPath, INDEX_DrvFillPath, PFN_DrvFillPath)             \
    X(StrokeAndFillPath, INDEX_DrvStrokeAndFillPath, PFN_DrvStrokeAndFillPath) \
    X(StartPage, INDEX_DrvStartPage, PFN_DrvStartPage)          \
    X(SendPage, INDEX_DrvSendPage, PFN_DrvSendPage)             \
    X(Escape, INDEX_DrvEscape, PFN_DrvEscape)                   \
    X(StartDoc, INDEX_DrvStartDoc, PFN_DrvStartDoc)             \
    X(EndDoc, INDEX_DrvEndDoc, PFN_DrvEndDoc)                   \
    X(StretchBltROP, INDEX_DrvStretchBltROP, PFN_DrvStretchBltROP) \
    X(PlgBlt, INDEX_DrvPlgBlt, PFN_DrvPlgBlt)                   \
    X(TransparentBlt, INDEX_DrvTransparentBlt, PFN_DrvTransparentBlt) \
    X(AlphaBlend, INDEX_DrvAlphaBlend, PFN_DrvAlphaBlend)       \
    X(GradientFill, INDEX_DrvGradientFill, PFN_DrvGradientFill) \
    X(QueryDeviceSupport, INDEX_DrvQueryDeviceSupport, PFN_DrvQueryDeviceSupport)

namespace host {

enum class CoreDdi : std::size_t {
#define HOST_CORE_DDI_ROW(name, index, pfn) name,
    HOST_CORE_DDI(HOST_CORE_DDI_ROW)
#undef HOST_CORE_DDI_ROW
        Count
};
constexpr std::size_t kCoreDdiCount = static_cast<std::size_t>(CoreDdi::Count);

// The DDI index of each function, in the order above.
constexpr std::array<ULONG, kCoreDdiCount> kCoreDdiIndices = {
#define HOST_CORE_DDI_INDEX(name, index, pfn) index,
    HOST_CORE_DDI(HOST_CORE_DDI_INDEX)
#undef HOST_CORE_DDI_INDEX
};

// "DrvTextOut" for INDEX_DrvTextOut; "DDI function 7" for an index that is not one of the 18.
std::string DdiName(ULONG index);

}  // namespace host
