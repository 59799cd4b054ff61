#include "renps/frame/PageAnnotation.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/BookletLayoutInfo.h"
#include "jobsettings/PageRotation.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/frame/XOemPdevPs.h"
#include "renps/insertion/PostScriptString.h"

#include "platform/Spooler.h"
#include "t2util/ClientJobDataReaderWriter.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/LittleEndian.h"
#include "t2util/Number.h"
#include "t2util/PrintJob.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

using namespace DataModelIds;

namespace {

constexpr const char16_t* kMethod = u"WritePageAnnotation";

// The client job data parameters of the annotation: its text and its box record.
constexpr DWORD kTextParameter = 42;
constexpr DWORD kRecordParameter = 43;
constexpr std::size_t kRecordSize = 20;

// The block up to the text; the text follows as a PostScript string, then kBlockEnd.
constexpr const char16_t* kBlockStart =
    u"gsave\n\t initgraphics\n\t /talvo$GreenNupUndone where {pop talvo$GreenNupUndone} {false} ifelse {} {%s} "
    u"ifelse\n\t %d %d translate\n\t %s\n\t 255 255 255 setrgbcolor\n\t %d %d %d %d rectfill\n\t 0 0 0 "
    u"setrgbcolor\n\t /Helvetica findfont\n\t 9 scalefont\n\t setfont\n\t %d %d moveto\n\t(";
constexpr char kBlockEnd[] = ")show\n\tgrestore\n";

// The spooler's page counts of the job; both 0 when the spooler has no record of it (a document
// that started without a job id, or a job already gone).
struct SpoolerPages {
    DWORD total = 0;
    DWORD printed = 0;
};

SpoolerPages ReadSpoolerPages(HANDLE printer, DWORD jobId)
{
    SpoolerPages pages;
    try {
        PrintJob job;
        if (job.GetJobInfo(printer, jobId, 2)) {
            if (const JOB_INFO_2W* info = job.GetJobInfo2Ptr()) {
                pages.total = info->TotalPages;
                pages.printed = info->PagesPrinted;
            }
        }
    } catch (const TalvoException&) {
        // The page rules then work from no counts at all.
    }
    return pages;
}

// Pages per sheet of the N-up values; 0 for one page per sheet or a value that is no N-up.
std::int32_t PagesPerSheet(int nup)
{
    switch (nup) {
        case VAL_NUP_2:
            return 2;
        case VAL_NUP_4:
            return 4;
        case VAL_NUP_6:
            return 6;
        case VAL_NUP_9:
            return 9;
        case VAL_NUP_16:
            return 16;
        default:
            return 0;
    }
}

bool IsAnnotatedPage(int mode, int nup, std::int32_t page, const SpoolerPages& pages, bool booklet, bool inSpooler)
{
    const bool firstSheetOnly = mode == VAL_PAGE_ANNOTATION_FIRST_SHEET;
    const std::uint64_t spooled = static_cast<std::uint64_t>(pages.printed) + pages.total;
    if (nup == VAL_UNSPECIFIED || nup == VAL_NUP_1) {
        if (booklet && inSpooler) {
            const auto count = static_cast<std::int32_t>(
                std::min<std::uint64_t>(spooled, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
            bool firstSheet = false;
            if (!BookletLayoutInfo(count, false).CanPrintAnnotation(page, firstSheet))
                return false;
            return !firstSheetOnly || firstSheet;
        }
        return !firstSheetOnly || page == 1;
    }
    const std::int32_t perSheet = PagesPerSheet(nup);
    if (perSheet == 0)
        return true;
    if (inSpooler) {
        if (firstSheetOnly)
            return spooled == 1 || page == perSheet;
        return spooled == 1 || pages.total == 1 || page % perSheet == 0;
    }
    return !firstSheetOnly || page <= perSheet;
}

// A length in device pixels at a resolution, in whole points.
std::int32_t PixelsToPoints(std::int32_t pixels, std::int32_t dotsPerInch)
{
    return Dimension(static_cast<double>(pixels) / dotsPerInch, Dimension::Inch).GetLongValue(Dimension::Point);
}

}  // namespace

bool WritePageAnnotation(PDEVOBJ pdevobj, HRESULT& writeResult, XOemPdevPs& pdev)
{
    if (pdevobj == nullptr || pdevobj->pPublicDM == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEVOBJ has no public DEVMODE");
    const HANDLE printer = pdevobj->hPrinter;
    XDevmode settings(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);

    const int mode = settings.GetOptionValueFromAttributeBytes(FEAT_PAGE_ANNOTATION);
    if (mode == VAL_UNSPECIFIED || mode == VAL_PAGE_ANNOTATION_OFF)
        return false;

    const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    std::int32_t jobId = 0;
    pdev.GetDwordProperty(PDEVPROP_JOB_ID, jobId);
    const SpoolerPages pages = ReadSpoolerPages(printer, static_cast<DWORD>(jobId));
    const bool inSpooler = DriverLoadedContext::IsSpoolerContext();
    bool bookletFound = false;
    const bool booklet = settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET, &bookletFound) && bookletFound;
    if (!IsAnnotatedPage(mode, nup, pdev.GetPageCount(), pages, booklet, inSpooler))
        return false;

    const ClientJobDataReaderWriter clientData(printer, static_cast<DWORD>(jobId));
    CXString text;
    ByteBuffer record;
    if (!clientData.GetStringFromParameterList(kTextParameter, text) ||
        !clientData.GetByteBufferFromParameterList(kRecordParameter, record) || record.size() < kRecordSize)
        return false;
    const auto field = [&record](std::size_t index) {
        return LittleEndian::ReadI32(record.data(), record.size(), index * 4);
    };
    const std::int32_t xResolution = field(3);
    const std::int32_t yResolution = field(4);
    if (xResolution == 0 || yResolution == 0)
        return false;
    const std::int32_t boxWidth = PixelsToPoints(field(0), xResolution);
    const std::int32_t boxHeight = PixelsToPoints(field(1), yResolution);
    const std::int32_t baseline = PixelsToPoints(field(2), yResolution);
    const std::int32_t drop = boxHeight - baseline;

    std::unique_ptr<MsFeatureManager> features;
    CreateMsFeatureManager(features, printer, &settings, 3, pdev.GetCoreHelper(), nullptr);
    const bool portrait = features->GetMsOptionFeatureValue(FEAT_MS_ORIENTATION) == VAL_ORIENTATION_PORTRAIT;

    // The inset from the page's corner, in millimetres: wider on a turned page that carries the
    // printed settings, and on a page without margins.
    const bool noMargins = settings.GetOptionValueFromAttributeBytes(FEAT_EDGE_TO_EDGE) == VAL_MARGINS_NONE;
    const bool wideInset = !portrait && settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_SETTINGS_ON_PAGE) ==
                                            VAL_PRINT_SETTINGS_ON_PAGE_ON;
    const int insetMillimetres = wideInset ? 4 : (noMargins ? 2 : 1);
    const std::int32_t inset = Dimension(insetMillimetres, Dimension::Millimeter).GetLongValue(Dimension::Point);

    // The paper: the job's own size when it overrides the output size with a custom one, else the
    // DEVMODE's.
    AttributeBytesIndexedList& docProp = settings.GetDocPropAttributeBytesIndexedList();
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    AttributeBytesIndexedList mediaSize;
    docProp.GetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    outputPaper.GetCollection(FEAT_MEDIA, media);
    media.GetCollection(FEAT_MEDIA_SIZE, mediaSize);
    Dimension width = mediaSize.GetDimensionValue(FEAT_MEDIA_WIDTH);
    Dimension length = mediaSize.GetDimensionValue(FEAT_MEDIA_LENGTH);
    const bool custom = media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length);
    if (!(settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE) == VAL_OUTPUT_SIZE_OVERRIDE && custom)) {
        width = Dimension(features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH), Dimension::TenthMillimeter);
        length =
            Dimension(features->GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH), Dimension::TenthMillimeter);
    }
    const std::int32_t paperWidth = width.GetLongValue(Dimension::Point);
    const std::int32_t paperLength = length.GetLongValue(Dimension::Point);

    // Left, top, right, bottom, in points.
    double margins[4] = {0, 0, 0, 0};
    if (!noMargins) {
        const long paper[4] = {0, 0, width.GetLongValue(Dimension::ThousandthMillimeter),
                               length.GetLongValue(Dimension::ThousandthMillimeter)};
        GetPaperMargins(pdev.GetProductData(), printer, pdevobj->pPublicDM->dmPaperSize, paper, margins,
                        Dimension::Point);
    }
    const std::int32_t left = Number::GetLongValue(margins[0]);
    const std::int32_t top = Number::GetLongValue(margins[1]);

    std::int32_t x = 0;
    std::int32_t y = 0;
    CXString cornerTurn;
    if (portrait || nup == VAL_NUP_2 || nup == VAL_NUP_6) {
        x = left;
        y = paperLength - top;
    } else {
        x = paperWidth - left;
        y = top;
        cornerTurn = u"180 rotate";
    }

    ProductData* productData = pdev.GetProductData();
    const bool rotated = productData != nullptr && productData->IsTCPTSupported()
                             ? ShouldRotatePageForPrintTicket(productData, settings, *features, pdev, printer, false)
                             : ShouldRotatePage(productData, settings, *features, pdev, printer, false);
    CXString centreTurn;
    if (rotated) {
        centreTurn.Format(u"%d %d translate -1 -1 scale %d %d translate", paperWidth / 2, paperLength / 2,
                          -(paperWidth / 2), -(paperLength / 2));
    }

    CXString start;
    start.Format(kBlockStart, centreTurn, x, y, cornerTurn, inset, -inset, boxWidth, -boxHeight, inset,
                 -(inset + drop));
    ByteBuffer block = start.GetAsMultiByte(0);
    block = ByteBuffer(block.data(), block.size() - 1);  // without its terminating zero
    AppendPostScriptString(block, text, 0);
    block.appendAscii(kBlockEnd);

    IPrintOemDriverPS* driver = pdev.GetDriverInterface();
    if (driver == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEV has no core driver interface to write with");
    DWORD written = 0;
    writeResult = driver->DrvWriteSpoolBuf(pdevobj, block.data(), static_cast<DWORD>(block.size()), &written);
    return true;
}
