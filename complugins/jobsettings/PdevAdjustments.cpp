#include "jobsettings/PdevAdjustments.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"

#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/LittleEndian.h"
#include "t2util/Number.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <cstdint>

using namespace DataModelIds;

namespace {

constexpr DWORD kRectangleSize = 16;
constexpr DWORD kFlagSize = 4;
constexpr short kMonochrome = 1;  // DMCOLOR_MONOCHROME

}  // namespace

HRESULT GetPrinterMarginsForPdev(LoadedWorkflowObject* workflow, XDevmode* settings, PDEVOBJ pdevobj, DWORD,
                                 PVOID buffer, DWORD bufferSize, BOOL recompute, BOOL* done)
{
    if (done != nullptr)
        *done = FALSE;
    if (buffer == nullptr || bufferSize != kRectangleSize)
        return S_OK;
    if (settings == nullptr || settings->GetDevmode() == nullptr)
        return E_FAIL;
    const DEVMODEW* devmode = settings->GetDevmode();
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    long area[4];
    for (int i = 0; i < 4; ++i)
        area[i] = LittleEndian::ReadI32(bytes, bufferSize, 4 * i);
    const auto store = [&]() {
        for (int i = 0; i < 4; ++i)
            LittleEndian::WriteU32(bytes, bufferSize, 4 * i, static_cast<std::uint32_t>(area[i]));
    };
    if (recompute) {
        const long right = Dimension(devmode->dmPaperWidth, Dimension::TenthMillimeter)
                               .GetLongValue(Dimension::ThousandthMillimeter);
        const long bottom = Dimension(devmode->dmPaperLength, Dimension::TenthMillimeter)
                                .GetLongValue(Dimension::ThousandthMillimeter);
        if (done != nullptr)
            *done = right != area[2] || bottom != area[3];
        area[2] = right;
        area[3] = bottom;
        store();
    }
    // Edge-to-edge printing keeps the whole paper.
    const int edgeToEdge = settings->GetOptionValueFromAttributeBytes(FEAT_EDGE_TO_EDGE);
    if (edgeToEdge != VAL_MARGINS_STANDARD && edgeToEdge != VAL_UNSPECIFIED)
        return S_OK;
    ProductData* productData = workflow != nullptr ? workflow->GetProductDataObj() : nullptr;
    HANDLE printer = pdevobj != nullptr ? pdevobj->hPrinter : nullptr;
    const short paperSize = pdevobj != nullptr && pdevobj->pPublicDM != nullptr ? pdevobj->pPublicDM->dmPaperSize
                                                                                 : devmode->dmPaperSize;
    double margins[4] = {0, 0, 0, 0};
    GetPaperMargins(productData, printer, paperSize, area, margins, Dimension::ThousandthMillimeter);
    area[0] += Number::GetLongValue(margins[0]);
    area[1] += Number::GetLongValue(margins[1]);
    area[2] -= Number::GetLongValue(margins[2]);
    area[3] -= Number::GetLongValue(margins[3]);
    store();
    if (done != nullptr)
        *done = TRUE;
    return S_OK;
}

HRESULT AdjustTrueColorForPdev(XDevmode* settings, PDEVOBJ pdevobj, DWORD, PVOID buffer, DWORD bufferSize,
                               BOOL* done)
{
    if (buffer == nullptr || bufferSize != kFlagSize)
        return E_FAIL;
    if (pdevobj == nullptr || pdevobj->pOEMDM == nullptr || settings == nullptr || settings->GetDevmode() == nullptr)
        return S_OK;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (settings->GetBooleanValueFromAttributeBytes(FEAT_BOOKLET) && settings->GetDevmode()->dmColor == kMonochrome &&
        LittleEndian::ReadU32(bytes, bufferSize, 0) != 0) {
        LittleEndian::WriteU32(bytes, bufferSize, 0, 0);
        if (done != nullptr)
            *done = TRUE;
    }
    return S_OK;
}
