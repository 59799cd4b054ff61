#include "features/TalvoPsBookletVerticalFeature.h"

#include "booklet/BookletImposer.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Files.h"
#include "t2util/ByteBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/FileHandle.h"
#include "t2util/Dimension.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <exception>
#include <string>

using namespace DataModelIds;

namespace {

constexpr const char16_t* kMethod = u"TalvoPsBookletVerticalFeature::ProcessSpoolFile";

// Ends a job whose spooler gave it no job id: the printer's own end of job, as the end of the
// document would have sent it (with CR LF, as a PJL line ends).
constexpr char kEndOfJob[] = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";

std::int32_t ReadLongProperty(const XOemPdev& pdev, std::int32_t key)
{
    ByteBuffer bytes;
    if (!pdev.GetProperty(key, bytes))
        return 0;
    return bytes.getAsLongValue();
}

// Tenths of a millimetre to points, rounded half up.
std::int32_t TenthMillimetresToPoints(std::int32_t tenths)
{
    return (tenths * 72 + 127) / 254;
}

std::int32_t RoundedPoints(const Dimension& length, double scale = 1.0)
{
    return static_cast<std::int32_t>(length.GetValue(Dimension::Point) * scale + 0.499999);
}

// The job with its 2-up and copy values: the 2-up signature and the page count below which a 2-up
// job is printed 1-up.
void SetTwoUpValues(BookletJobParameters& job, std::int32_t twoUp, std::int32_t duplex)
{
    switch (twoUp) {
    case 1:
        job.twoUpSignature = 2;
        job.twoUpPageThreshold = duplex != 1 ? 3 : 2;
        break;
    case 2:
        job.twoUpSignature = 4;
        job.twoUpPageThreshold = duplex != 1 ? 5 : 3;
        break;
    default:
        job.twoUpSignature = 1;
        job.twoUpPageThreshold = 0;
        break;
    }
}

// The printer makes collated copies only when it can keep the job: without a hard disk the driver
// writes the sheets once for every copy.
bool RepeatsSheetsForCopies(ProductData* productData, HANDLE printer, XDevmode& settings)
{
    if (productData == nullptr || !productData->IsModelRequireDriverCollation())
        return false;
    if (settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_JOB_TYPE)) != VAL_JOB_TYPE_NORMAL)
        return false;
    if (!Printer::IsValidHandle(printer))
        return true;
    Printer device(printer);
    DeviceSettingsManager deviceSettings(device);
    return deviceSettings.GetDeviceSettingsCollection().GetOptionValue(AttributeBytesFeatureId(FEAT_HARD_DISK)) !=
           VAL_HARD_DISK_INSTALLED;
}

bool AppendToFile(const CXString& path, const char* bytes, DWORD count)
{
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return false;
    LARGE_INTEGER distance{};
    if (!SetFilePointerEx(file.Get(), distance, nullptr, FILE_END))
        return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes, count, &written, nullptr) || written != count)
        return false;
    return file.Close();
}

CXString FolderOf(const CXString& path)
{
    return path.Left(path.ReverseFind(u'\\') + 1);
}

void Report(const CXString& message)
{
    GetExceptionFileFailure(message, __FILE__, __LINE__, CXString(kMethod), ExecutionContextStack::Current())
        .DisplayExceptionMessage(__FILE__, __LINE__, kMethod, false);
}

}  // namespace

TalvoPsBookletVerticalFeature::TalvoPsBookletVerticalFeature(HMODULE module) : module_(module) {}

TalvoPsBookletVerticalFeature::~TalvoPsBookletVerticalFeature() = default;

bool TalvoPsBookletVerticalFeature::IsBookletJob(const XOemPdev& pdev) const
{
    return ReadBookletModeProperty(pdev) != 0 || ReadBookletTwoUpProperty(pdev) != 0;
}

std::int32_t TalvoPsBookletVerticalFeature::ReadBookletModeProperty(const XOemPdev& pdev)
{
    return ReadLongProperty(pdev, PDEVPROP_BOOKLET_MODE);
}

std::int32_t TalvoPsBookletVerticalFeature::ReadBookletTwoUpProperty(const XOemPdev& pdev)
{
    return ReadLongProperty(pdev, PDEVPROP_BOOKLET_TWO_UP);
}

BookletJobParameters TalvoPsBookletVerticalFeature::BuildBookletJobParameters(ProductData* productData,
                                                                              PDEVOBJ pdevobj, XOemPdev& pdev,
                                                                              XDevmode& settings,
                                                                              const BookletPaperKinds& paperKinds)
{
    if (pdevobj == nullptr || pdevobj->pPublicDM == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"TalvoPsBookletVerticalFeature::BuildBookletJobParameters",
                 u"the PDEV has no public DEVMODE");
    const DEVMODEW& devmode = *pdevobj->pPublicDM;
    const std::int32_t mode = ReadBookletModeProperty(pdev);
    const std::int32_t twoUp = ReadBookletTwoUpProperty(pdev);

    BookletJobParameters job;
    job.printerHandle = nullptr;
    job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
    CXString name;
    pdev.GetTextProperty(PDEVPROP_JOB_NAME, name);
    job.documentName = name.c_str();
    job.duplex = devmode.dmDuplex;
    job.booklet = mode != 0 ? 1 : 0;
    job.twoUpOnly = twoUp != 0 && mode == 0 ? 1 : 0;
    // The job's own copy count: while the driver collates, the DEVMODE's was set to one.
    const PageSequenceState& sequence = pdev.GetPageSequenceState();
    job.copies = sequence.IsInEffect() ? sequence.GetCopies() : devmode.dmCopies;
    job.collate = 0;

    job.paperFromDevmode = 1;
    job.paperWidth = TenthMillimetresToPoints(devmode.dmPaperWidth);
    job.paperLength = TenthMillimetresToPoints(devmode.dmPaperLength);
    job.customSize = paperKinds.devmodePaperCustom ? 1 : 0;
    if (mode == 2) {
        AttributeBytesIndexedList outputPaper;
        AttributeBytesIndexedList media;
        Dimension width(0, Dimension::Point);
        Dimension length(0, Dimension::Point);
        if (settings.GetCollectionFromAttributeBytes(AttributeBytesFeatureId(FEAT_OUTPUT_PAPER), outputPaper) &&
            outputPaper.GetCollection(AttributeBytesFeatureId(FEAT_MEDIA), media) &&
            media.GetPaperSizeValues(AttributeBytesFeatureId(FEAT_MEDIA_SIZE), width, length)) {
            job.paperWidth = RoundedPoints(width);
            job.paperLength = RoundedPoints(length);
            job.paperFromDevmode = 0;
            job.customSize = paperKinds.outputPaperCustom ? 1 : 0;
        }
    }

    const ValueEnum margins = settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_BOOKLET_MARGINS));
    if (margins == VAL_UNSPECIFIED || margins == VAL_MARGINS_STANDARD) {
        const long paper[4] = {0, 0, static_cast<long>(devmode.dmPaperWidth) * 100,
                               static_cast<long>(devmode.dmPaperLength) * 100};
        double found[4] = {};
        GetPaperMargins(productData, pdevobj->hPrinter, devmode.dmPaperSize, paper, found, Dimension::Point);
        job.horizontalMargin = RoundedPoints(Dimension(std::max(found[0], found[2]), Dimension::Point));
        job.verticalMargin = RoundedPoints(Dimension(std::max(found[1], found[3]), Dimension::Point));
    }

    bool gutterGiven = false;
    const std::int32_t gutter =
        settings.GetIntegerValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_GUTTER_WIDTH), &gutterGiven);
    job.gutter = gutterGiven ? RoundedPoints(Dimension(gutter, Dimension::ThousandthMillimeter))
                             : 2 * job.verticalMargin;
    bool creepGiven = false;
    const std::int32_t creep =
        settings.GetIntegerValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_BOOKLET_CREEP), &creepGiven);
    // In tenths of a point.
    job.creepPerSheet = creepGiven ? RoundedPoints(Dimension(creep, Dimension::ThousandthMillimeter), 10.0) : 0;

    job.invertRotations =
        settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_GUTTER_MODE)) == VAL_GUTTER_MODE_ON ? 1
                                                                                                                 : 0;
    job.borderStyle =
        settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_PAGE_BORDERS)) == VAL_NUP_BORDER_ON ? 2
                                                                                                                  : 0;
    job.rotate180 = ReadLongProperty(pdev, PDEVPROP_BOOKLET_ROTATE_PAGES) == 0 ? 1 : 0;
    job.rotatePagelet180 = 0;
    job.pageletsPerPage = 2;
    job.pageOrder =
        productData != nullptr && productData->GetPrinterProductUniqueId().Compare(u"PM49") == 0 ? 2 : 1;
    job.followNestedJob = 1;
    job.duplexCode = 0;

    SetTwoUpValues(job, twoUp, job.duplex);
    job.repeatForCopies = RepeatsSheetsForCopies(productData, pdevobj->hPrinter, settings) ? 1 : 0;
    job.mirroredOrder = settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_ROTATION_PAPER_CHECK)) ==
                                VAL_ROTATION_PAPER_CHECK_ON
                            ? 1
                            : 0;
    return job;
}

HRESULT TalvoPsBookletVerticalFeature::ProcessSpoolFile(ProductData* productData, PDEVOBJ pdevobj,
                                                        const CXString& spoolFilePath,
                                                        const BookletPaperKinds& paperKinds)
{
    // A failure here must not leave into the write path: the job then goes out as it was spooled.
    CXString imposedPath;
    try {
        XOemPdev* pdev = pdevobj != nullptr ? XOemPdev::FromPdevobj(pdevobj) : nullptr;
        if (pdev == nullptr)
            T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEVOBJ has no PDEV");
        if (!IsBookletJob(*pdev))
            return E_NOTIMPL;
        if (pdevobj->pPublicDM == nullptr)
            T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEV has no public DEVMODE");

        XDevmode settings(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);
        BookletJobParameters job = BuildBookletJobParameters(productData, pdevobj, *pdev, settings, paperKinds);
        job.moduleHandle = module_;
        job.inputPath = spoolFilePath.c_str();

        // Made beside the spool file, so that it can take the file's place in one rename.
        std::u16string name(MAX_PATH, u'\0');
        if (GetTempFileNameW(FolderOf(spoolFilePath).c_str(), u"tlv", 0, name.data()) == 0) {
            Report(CXString::Formatted(u"spool file \"%s\": no file can be made beside it for its booklet; it is "
                                       u"sent as it is",
                                       spoolFilePath));
            return E_FAIL;
        }
        imposedPath = CXString(name.c_str());
        job.outputPath = imposedPath.c_str();

        const int pages = ImposeBooklet(job);
        if (pages < 1) {
            DeleteFileW(imposedPath.c_str());
            if (pages < 0) {
                Report(CXString::Formatted(u"spool file \"%s\": the booklet cannot be made (code %d); it is sent as "
                                           u"it is",
                                           spoolFilePath, pages));
            }
            return E_FAIL;
        }
        if (!MoveFileExW(imposedPath.c_str(), spoolFilePath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileW(imposedPath.c_str());
            Report(CXString::Formatted(u"spool file \"%s\": its booklet cannot take its place; it is sent as it is",
                                       spoolFilePath));
            return E_FAIL;
        }
        imposedPath.Empty();

        if (pdev->IsResetDc()) {
            if (!AppendToFile(spoolFilePath, kEndOfJob, sizeof kEndOfJob - 1))
                Report(CXString::Formatted(u"spool file \"%s\": the end of the job cannot be added", spoolFilePath));
            pdev->SetResetDc(false);
        }
        return S_OK;
    } catch (const std::exception& caught) {
        TalvoException::DisplayExceptionMessage(caught, __FILE__, __LINE__, kMethod, false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(__FILE__, __LINE__, kMethod, false);
    }
    if (!imposedPath.IsEmpty())
        DeleteFileW(imposedPath.c_str());
    return E_FAIL;
}
