#include "renps/insertion/FitToPage.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "jobsettings/PrinterMargins.h"
#include "renps/insertion/JobPaperSize.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Resources.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ByteBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace DataModelIds;

namespace {

bool FitToPageActive(HANDLE printer, XDevmode& settings, XOemPdev& pdev)
{
    return IsFitToPageActive(printer, settings, &pdev);
}

std::int32_t EffectiveOrientation(XDevmode& settings, MsFeatureManager& features)
{
    return GetEffectiveOrientation(settings, features);
}

// Whether the job paper size selection reports the output paper as a custom size.
bool OutputPaperIsCustom(HANDLE printer, XDevmode& settings)
{
    return ResolveJobPaperSizes(printer, settings).outputPaperCustom;
}

const FitToPageQuestions kPageRules = {&FitToPageActive, &EffectiveOrientation, &OutputPaperIsCustom};
const FitToPageQuestions* questions = &kPageRules;

constexpr const char kPageCall[] = "%%TLVFitToPage\r\n/TlvNgFtpPage where {pop TlvNgFtpPage} if\r\n";
// The initialisation call goes through a buffer of this size, as the printers have always been
// sent it: the call fits it with room to spare.
constexpr std::size_t kInitCallBuffer = 256;

// The anchor point (1 top left ... 9 bottom right) of an anchor value, for a portrait and a
// landscape page.
struct AnchorRow {
    std::int32_t value;
    int portrait;
    int landscape;
};

constexpr AnchorRow kAnchors[] = {
    {VAL_ANCHOR_TOP_LEFT, 1, 7},   {VAL_ANCHOR_MIDDLE_LEFT, 4, 8},  {VAL_ANCHOR_BOTTOM_LEFT, 7, 9},
    {VAL_ANCHOR_TOP_RIGHT, 3, 1},  {VAL_ANCHOR_MIDDLE_RIGHT, 6, 2}, {VAL_ANCHOR_BOTTOM_RIGHT, 9, 3},
    {VAL_ANCHOR_TOP_CENTER, 2, 4}, {VAL_ANCHOR_CENTER, 5, 5},       {VAL_ANCHOR_BOTTOM_CENTER, 8, 6},
};

bool IsProcSetSent(XOemPdev& pdev)
{
    std::int32_t sent = 0;
    return pdev.GetDwordProperty(PDEVPROP_FIT_TO_PAGE, sent) && sent == 1;
}

HRESULT Write(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, const void* bytes, std::size_t size)
{
    if (driver == nullptr)
        return E_FAIL;
    DWORD written = 0;
    return driver->DrvWriteSpoolBuf(pdevobj, const_cast<void*>(bytes), static_cast<DWORD>(size), &written);
}

int Points(const Dimension& length)
{
    return static_cast<int>(std::floor(length.GetValue(Dimension::Point) + 0.499999));
}

}  // namespace

void SetFitToPageQuestions(const FitToPageQuestions* answers)
{
    questions = answers != nullptr ? answers : &kPageRules;
}

void WriteFitToPageProcSet(HMODULE module, IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev)
{
    ByteBuffer passThrough;
    if (pdev.GetProperty(PDEVPROP_PASS_THROUGH, passThrough) && passThrough.getAsLongValue() != 0)
        return;
    XDevmode settings;
    XDevmode::XDevmodeWithCachingInPdev(settings, pdevobj, &pdev);
    if (!questions->isFitToPageActive(pdevobj->hPrinter, settings, pdev))
        return;
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kFitToPageProcSetResource), u"PSPROC")) {
        const HGLOBAL loaded = LoadResource(module, found);
        const auto* text = static_cast<const char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
        if (text != nullptr) {
            const DWORD size = SizeofResource(module, found);
            // The text ends at its first zero byte, if it has one.
            const void* zero = std::memchr(text, 0, size);
            Write(driver, pdevobj, text, zero != nullptr ? static_cast<const char*>(zero) - text : size);
        }
    }
    // Also without the resource: the calls are guarded in the printer and then do nothing.
    pdev.SetDwordProperty(PDEVPROP_FIT_TO_PAGE, 1);
}

void WriteFitToPageInit(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev, MsFeatureManager& features)
{
    if (!IsProcSetSent(pdev))
        return;
    XDevmode settings;
    XDevmode::XDevmodeWithCachingInPdev(settings, pdevobj, &pdev);
    AttributeBytesIndexedList& job = settings.GetDocPropAttributeBytesIndexedList();

    int newX = -1;
    int newY = -1;
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    Dimension width(0, Dimension::Point);
    Dimension length(0, Dimension::Point);
    if (job.GetCollection(FEAT_OUTPUT_PAPER, outputPaper) && outputPaper.GetCollection(FEAT_MEDIA, media) &&
        media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length)) {
        newX = Points(width);
        newY = Points(length);
    }

    const bool portrait = questions->effectiveOrientation(settings, features) == VAL_ORIENTATION_PORTRAIT;

    int scale = -1;
    const std::int32_t scaling = job.GetOptionValue(FEAT_SCALING);
    bool found = false;
    const std::int32_t percentage = job.GetIntegerValue(FEAT_SCALE_PERCENTAGE, &found);
    if (scaling == VAL_SCALING_PERCENT && found)
        scale = percentage;
    else if (scaling == VAL_SCALING_NONE)
        scale = 100;

    const std::int32_t anchorValue = job.GetOptionValue(FEAT_SCALE_ANCHOR);
    int anchor = portrait ? 1 : 7;
    for (const AnchorRow& row : kAnchors) {
        if (row.value == anchorValue)
            anchor = portrait ? row.portrait : row.landscape;
    }

    const int custom = questions->outputPaperIsCustom(pdevobj->hPrinter, settings) ? 1 : 0;
    char text[kInitCallBuffer];
    std::snprintf(
        text, sizeof text,
        "%%TLVFitToPageInit\r\n/TlvNgFtpInit where {pop %d %d %d %d %d %d %d %s %s %s %d %d TlvNgFtpInit} if\r\n", newX,
        newY, custom, 0, 0, 0, 0, "false", "false", "false", scale, anchor);
    Write(driver, pdevobj, text, std::strlen(text));
}

HRESULT WriteFitToPagePage(IPrintOemDriverPS* driver, PDEVOBJ pdevobj, XOemPdev& pdev)
{
    std::int32_t sent = 0;
    if (!pdev.GetDwordProperty(PDEVPROP_FIT_TO_PAGE, sent))
        return E_FAIL;
    if (sent != 1)
        return S_OK;
    return Write(driver, pdevobj, kPageCall, sizeof kPageCall - 1);
}
