#include "jobsettings/PrinterMargins.h"

#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "platform/Profile.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/LittleEndian.h"
#include "t2util/Dimension.h"
#include "t2util/Number.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

using namespace DataModelIds;

namespace {

constexpr double kRounding = 0.499999;
constexpr DWORD kSectionStart = 4096;              // characters: the 8192 bytes the product asks for
constexpr DWORD kSectionLimit = 64u * 1024 * 1024; // a section this long is no margin table
constexpr std::uint64_t kKindPcl5 = 0x80;
constexpr std::uint64_t kKindPcl6 = 0x40;
constexpr std::uint64_t kDriverKindMask = 0x807C0;
constexpr std::uint64_t kFitToPageCapability = 0x200;
constexpr int kMarginBufferSize = 16;
constexpr double kLargestValue = 1e9;  // micrometres
constexpr short kEnvelopeB5 = 34;  // DMPAPER_ENV_B5
constexpr short kPortrait = 1;     // DMORIENT_PORTRAIT

// The envelope sizes, width x length in tenths of a millimetre, portrait.
constexpr std::int32_t kEnvelopes[][2] = {{1620, 2290}, {2290, 3240}, {984, 1905}, {1048, 2413},
                                          {1100, 2200}, {1760, 2500}, {1200, 2350}};

// Reports a damaged line of a margin table through the exception display, and goes on.
void ReportDamagedLine(const CXString& section, std::size_t line, const CXString& text, const char16_t* fault)
{
    try {
        T2_THROW(InvalidData, u"LoadMarginTable", u"margin table [%s], line %u (\"%s\"): %s; the line is skipped",
                 section, static_cast<unsigned>(line), text, fault);
    } catch (const TalvoException& report) {
        report.DisplayExceptionMessage(__FILE__, __LINE__, u"LoadMarginTable", false);
    }
}

// The numbers of a line whose blank characters are the given ones besides white space; nullopt
// when a token is not a number. Numbers are read in the classic locale.
std::optional<std::vector<double>> Numbers(const CXString& line, std::u16string_view blanks)
{
    std::vector<double> numbers;
    std::string token;
    const auto flush = [&]() -> bool {
        if (token.empty())
            return true;
        double value = 0;
        const char* end = token.data() + token.size();
        const auto [stop, error] = std::from_chars(token.data(), end, value);
        token.clear();
        if (error != std::errc() || stop != end || !std::isfinite(value))
            return false;
        numbers.push_back(value);
        return true;
    };
    for (char16_t c : line.str()) {
        const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || blanks.find(c) != blanks.npos;
        if (blank) {
            if (!flush())
                return std::nullopt;
        } else if (c < 0x80) {
            token += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    if (!flush())
        return std::nullopt;
    return numbers;
}

// No sheet is a kilometre across: a larger value is a damaged line, not a margin.
bool WithinReach(double micrometres)
{
    return std::isfinite(micrometres) && std::fabs(micrometres) <= kLargestValue;
}

// The numbers of each sound line of the section with at least count of them; unit is the
// Dimension unit the section's values are in.
std::vector<std::vector<double>> SectionNumbers(const CXString& iniPath, const CXString& section, std::size_t count,
                                                std::u16string_view blanks, int unit)
{
    std::vector<std::vector<double>> rows;
    const std::vector<CXString> lines = ReadMarginSection(iniPath, section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto numbers = Numbers(lines[i], blanks);
        if (!numbers) {
            ReportDamagedLine(section, i + 1, lines[i], u"a value is not a number");
            continue;
        }
        if (numbers->size() < count) {
            ReportDamagedLine(section, i + 1, lines[i], count == 6 ? u"it has fewer than 6 values" : u"it has fewer than 10 values");
            continue;
        }
        const bool reachable = std::all_of(numbers->begin(), numbers->end(), [&](double value) {
            return WithinReach(Dimension(value, unit).GetValue(Dimension::ThousandthMillimeter));
        });
        if (!reachable) {
            ReportDamagedLine(section, i + 1, lines[i], u"a value is out of range");
            continue;
        }
        rows.push_back(std::move(*numbers));
    }
    return rows;
}

double PointsToMicrometres(double points)
{
    return Dimension(points, Dimension::Point).GetValue(Dimension::ThousandthMillimeter);
}

bool SameLength(double micrometres, const Dimension& other)
{
    return Dimension(micrometres, Dimension::ThousandthMillimeter).IsEquivalent(other, Dimension::Millimeter, kRounding);
}

// The B5 size of ISO and of the B5 envelope, which both share one table size.
bool IsSpecialSize(const Dimension& width, const Dimension& length)
{
    return width.IsEquivalent(Dimension(499, Dimension::Point), Dimension::Millimeter, kRounding) &&
           length.IsEquivalent(Dimension(709, Dimension::Point), Dimension::Millimeter, kRounding);
}

// The record to take among those of the paper's size: the first one, or for the special size the
// one with the largest (or smallest) sum of margins, the first of equal ones.
template <typename Record, typename Sum>
const Record* ChooseRecord(const std::vector<Record>& records, const Dimension& width, const Dimension& length,
                           bool special, bool largest, Sum sum)
{
    const Record* chosen = nullptr;
    for (const Record& record : records) {
        if (!SameLength(record.width, width) || !SameLength(record.height, length))
            continue;
        if (!special)
            return &record;
        if (chosen == nullptr || (largest ? sum(record) > sum(*chosen) : sum(record) < sum(*chosen)))
            chosen = &record;
    }
    return chosen;
}

CXString ProductIni(ProductData* productData)
{
    return productData != nullptr ? productData->GetPath(kProductIniPath) : CXString();
}

std::int32_t Pixels(double inches, int resolution)
{
    return Number::GetLongValue(inches * resolution);
}

double MicrometresToInches(double micrometres)
{
    return Dimension(micrometres, Dimension::ThousandthMillimeter).GetValue(Dimension::Inch);
}

bool IsFaxJob(XDevmode& reader)
{
    return reader.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE) == VAL_JOB_TYPE_FAX;
}

}  // namespace

std::vector<CXString> ReadMarginSection(const CXString& iniPath, const CXString& section)
{
    std::vector<CXString> lines;
    if (iniPath.IsEmpty())
        return lines;
    // A cut section answers size - 2; ask again until the whole of it fits.
    std::u16string buffer;
    DWORD size = kSectionStart;
    DWORD length = 0;
    for (;;) {
        buffer.assign(size, u'\0');
        length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), size, iniPath.c_str());
        if (length + 2 != size || size >= kSectionLimit)
            break;
        size *= 2;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == u'\0') {
            if (i > start)
                lines.emplace_back(std::u16string_view(buffer).substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < length)
        lines.emplace_back(std::u16string_view(buffer).substr(start, length - start));
    return lines;
}

std::vector<PostScriptMarginRecord> LoadMarginTable(const CXString& iniPath)
{
    std::vector<PostScriptMarginRecord> records;
    for (const std::vector<double>& n : SectionNumbers(iniPath, u"PostScript", 6, u"x=", Dimension::Point)) {
        const double width = n[0];
        const double height = n[1];
        PostScriptMarginRecord record;
        record.width = PointsToMicrometres(width);
        record.height = PointsToMicrometres(height);
        record.left = PointsToMicrometres(std::trunc(n[2] + 1));
        record.top = PointsToMicrometres(std::trunc(height - n[5] + 1));
        record.right = PointsToMicrometres(std::trunc(width - n[4] + 1));
        record.bottom = PointsToMicrometres(std::trunc(n[3] + 1));
        records.push_back(record);
    }
    return records;
}

std::vector<PclMarginRecord> LoadPclMarginTable(const CXString& section, const CXString& iniPath)
{
    std::vector<PclMarginRecord> records;
    for (const std::vector<double>& t : SectionNumbers(iniPath, section, 10, u"x={}", Dimension::ThousandthMillimeter)) {
        PclMarginRecord record;
        record.width = t[0];
        record.height = t[1];
        record.portraitWidth = t[2];
        record.portraitHeight = t[3];
        record.portraitLeft = t[4];
        record.portraitTop = t[5];
        record.landscapeWidth = t[7];
        record.landscapeHeight = t[6];
        record.landscapeTop = t[8];
        record.landscapeLeft = t[9];
        records.push_back(record);
    }
    return records;
}

void GetPaperMargins(ProductData* productData, HANDLE printer, short paperSize, const long paper[4],
                     double margins[4], int unit)
{
    const std::vector<PostScriptMarginRecord> records = LoadMarginTable(ProductIni(productData));
    const Dimension width(static_cast<double>(paper[2]), Dimension::ThousandthMillimeter);
    const Dimension length(static_cast<double>(paper[3]), Dimension::ThousandthMillimeter);
    const PostScriptMarginRecord* record =
        ChooseRecord(records, width, length, IsSpecialSize(width, length), paperSize == kEnvelopeB5,
                     [](const PostScriptMarginRecord& r) { return r.left + r.top + r.right + r.bottom; });
    if (record == nullptr) {
        GetUserMarginValues(printer, margins, unit);
        return;
    }
    const double values[4] = {record->left, record->top, record->right, record->bottom};
    for (int i = 0; i < 4; ++i)
        margins[i] = Dimension(values[i], Dimension::ThousandthMillimeter).GetValue(unit);
}

void GetUserMarginValues(HANDLE printer, double margins[4], int unit)
{
    Printer device(printer);
    DeviceSettingsManager settings(device);
    const DataModelIds::tagFeatureEnum features[4] = {FEAT_DEVICE_MARGIN_LEFT, FEAT_DEVICE_MARGIN_TOP,
                                                      FEAT_DEVICE_MARGIN_RIGHT, FEAT_DEVICE_MARGIN_BOTTOM};
    for (int i = 0; i < 4; ++i) {
        const std::int32_t value = settings.GetIntegerValueFromAttributeBytes(features[i]);
        margins[i] = Dimension(value, Dimension::HundredthPoint).GetValue(unit);
    }
}

int AdjustPclMargins(ProductData* productData, std::uint64_t kindBits, const DEVMODEW* devmode,
                     std::int32_t offsets[2], std::int32_t size[2])
{
    double margin = 0;
    if (productData != nullptr && productData->DoesPCLSupport4MMMargins() && (kindBits & (kKindPcl5 | kKindPcl6)))
        margin = 0.16;
    else if (kindBits & kKindPcl5)
        margin = 0.25;
    else if (kindBits & kKindPcl6)
        margin = 0.16;
    else
        return 0;
    // A resolution that is not a number of dots (the DMRES_ codes are negative) has no margin in pixels.
    if (devmode == nullptr || devmode->dmPrintQuality <= 0 || devmode->dmYResolution <= 0)
        return 0;
    offsets[0] = Pixels(margin, devmode->dmPrintQuality);
    offsets[1] = Pixels(margin, devmode->dmYResolution);
    size[0] -= 2 * offsets[0];
    size[1] -= 2 * offsets[1];
    return 1;
}

int GetPclPaperMargins(ProductData* productData, HANDLE, std::uint64_t kindBits, const DEVMODEW* devmode,
                       std::int32_t offsets[2], std::int32_t size[2], bool* found)
{
    if (found != nullptr)
        *found = false;
    if (devmode == nullptr)
        return 0;
    const CXString section = (kindBits & kKindPcl5) ? u"PCL5" : (kindBits & kKindPcl6) ? u"PCL6" : u"OTHER";
    const std::vector<PclMarginRecord> records = LoadPclMarginTable(section, ProductIni(productData));
    const Dimension width(devmode->dmPaperWidth, Dimension::TenthMillimeter);
    const Dimension length(devmode->dmPaperLength, Dimension::TenthMillimeter);
    const PclMarginRecord* record = ChooseRecord(
        records, width, length, IsSpecialSize(width, length), devmode->dmPaperSize != kEnvelopeB5,
        [](const PclMarginRecord& r) { return r.portraitLeft + r.portraitTop + r.landscapeTop + r.landscapeLeft; });
    if (record == nullptr)
        return AdjustPclMargins(productData, kindBits, devmode, offsets, size);
    const int x = devmode->dmPrintQuality;
    const int y = devmode->dmYResolution;
    if (x <= 0 || y <= 0)
        return 0;
    if (devmode->dmOrientation == kPortrait) {
        size[0] = Pixels(MicrometresToInches(record->portraitWidth), x);
        size[1] = Pixels(MicrometresToInches(record->portraitHeight), y);
        offsets[0] = Pixels(MicrometresToInches(record->portraitLeft), x);
        offsets[1] = Pixels(MicrometresToInches(record->portraitTop), y);
    } else {
        size[0] = Pixels(MicrometresToInches(record->landscapeWidth), x);
        size[1] = Pixels(MicrometresToInches(record->landscapeHeight), y);
        offsets[0] = Pixels(MicrometresToInches(record->landscapeLeft), x);
        offsets[1] = Pixels(MicrometresToInches(record->landscapeTop), y);
    }
    if (found != nullptr)
        *found = true;
    return 1;
}

HRESULT GetPrinterMarginsForDevmode(ProductData* productData, XDevmode* reader, PDEVOBJ pdevobj, DWORD, void* buffer,
                                    DWORD bufferSize, bool recompute, bool applyAlways, bool* done, bool* found)
{
    if (done != nullptr)
        *done = false;
    if (found != nullptr)
        *found = false;
    if (buffer == nullptr || bufferSize != kMarginBufferSize)
        return S_OK;
    if (reader == nullptr || reader->GetDevmode() == nullptr || pdevobj == nullptr || pdevobj->pPublicDM == nullptr)
        return E_FAIL;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int32_t area[4];
    for (int i = 0; i < 4; ++i)
        area[i] = LittleEndian::ReadI32(bytes, bufferSize, 4 * i);
    const std::int32_t before[4] = {area[0], area[1], area[2], area[3]};
    int changed = 0;
    const DEVMODEW* devmode = pdevobj->pPublicDM;
    if (recompute) {
        const double paperWidth = Dimension(devmode->dmPaperWidth, Dimension::TenthMillimeter).GetValue(Dimension::Inch);
        const double paperLength = Dimension(devmode->dmPaperLength, Dimension::TenthMillimeter).GetValue(Dimension::Inch);
        const bool portrait = devmode->dmOrientation == kPortrait;
        const double width = portrait ? paperWidth * devmode->dmPrintQuality : paperLength * devmode->dmYResolution;
        const double height = portrait ? paperLength * devmode->dmYResolution : paperWidth * devmode->dmPrintQuality;
        area[2] = static_cast<std::int32_t>(width) - 2 * area[0];
        area[3] = static_cast<std::int32_t>(height) - 2 * area[1];
        changed = area[2] != before[2] || area[3] != before[3] ? 1 : 0;
    }
    if (productData != nullptr &&
        (applyAlways || reader->GetOptionValueFromAttributeBytes(FEAT_EDGE_TO_EDGE) != VAL_MARGINS_NONE)) {
        const std::uint64_t kind = PrintDriver::GetDriverCapability(pdevobj->hPrinter, kDriverKindMask);
        std::int32_t offsets[2] = {area[0], area[1]};
        std::int32_t size[2] = {area[2], area[3]};
        changed += GetPclPaperMargins(productData, pdevobj->hPrinter, kind, devmode, offsets, size, found);
        area[0] = offsets[0];
        area[1] = offsets[1];
        area[2] = size[0];
        area[3] = size[1];
    }
    for (int i = 0; i < 4; ++i)
        LittleEndian::WriteU32(bytes, bufferSize, 4 * i, static_cast<std::uint32_t>(area[i]));
    if (done != nullptr)
        *done = changed != 0;
    return S_OK;
}

bool IsEnvelopeSize(ProductData*, XDevmode*, std::int32_t width, std::int32_t length)
{
    for (const auto& envelope : kEnvelopes) {
        if (std::abs(width - envelope[0]) < 10 && std::abs(length - envelope[1]) < 10)
            return true;
    }
    return false;
}

bool ComparePaperToLimits(std::int32_t width, std::int32_t length, std::int32_t minWidth, std::int32_t maxWidth,
                          std::int32_t minLength, std::int32_t maxLength)
{
    const bool longerMaxLength = maxLength > maxWidth;
    const std::int32_t smallerMax = longerMaxLength ? maxWidth : maxLength;
    if (length > smallerMax || width < minWidth || width < minLength)
        return true;
    return longerMaxLength ? length < minLength : length < minWidth;
}

bool IsPaperFitNeeded(ProductData* productData, XDevmode* reader, std::int32_t width, std::int32_t length,
                      HANDLE printer)
{
    std::int32_t maxWidth = 2970;
    std::int32_t maxLength = 0;
    std::int32_t minWidth = 0;
    std::int32_t minLength = 1400;
    if (printer != nullptr) {
        MSDeviceCapabilities capabilities;
        DWORD maxExtent = 0;
        DWORD minExtent = 0;
        capabilities.GetCachedDeviceCapabilities(printer, DC_MAXEXTENT, nullptr, reader, 0, &maxExtent);
        capabilities.GetCachedDeviceCapabilities(printer, DC_MINEXTENT, nullptr, reader, 0, &minExtent);
        maxWidth = static_cast<std::int32_t>(maxExtent & 0xFFFF);
        maxLength = static_cast<std::int32_t>(maxExtent >> 16);
        minWidth = static_cast<std::int32_t>(minExtent & 0xFFFF);
        minLength = static_cast<std::int32_t>(minExtent >> 16);
    }
    if (productData != nullptr) {
        if (productData->IsSEFOnlyProduct())
            return true;
        const int family = productData->GetControllerFamily(true);
        if ((family == VAL_CONTROLLER_FAMILY_MO || family == VAL_CONTROLLER_FAMILY_CORVALEN ||
             family == VAL_CONTROLLER_FAMILY_CORVALEN_B || family == VAL_CONTROLLER_FAMILY_FERNEL) &&
            IsEnvelopeSize(productData, reader, width, length))
            return false;
    }
    return ComparePaperToLimits(width, length, minWidth, maxWidth, minLength, maxLength);
}

bool IsFitToPageActive(HANDLE printer, XDevmode& reader, XOemPdev* pdev)
{
    const bool scaling = reader.GetOptionValueFromAttributeBytes(FEAT_SCALING) == VAL_SCALING_PERCENT &&
                         reader.GetIntegerValueFromAttributeBytes(FEAT_SCALE_PERCENTAGE) != 100;
    bool outputSize = false;
    AttributeBytesIndexedList paper;
    AttributeBytesIndexedList media;
    if (reader.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_OUTPUT_PAPER, paper) &&
        paper.GetCollection(FEAT_MEDIA, media)) {
        const int size = media.GetOptionValueOrNewId(FEAT_PAGE_SIZE);
        outputSize = size != VAL_UNSPECIFIED && size != VAL_PAGE_SIZE_CUSTOM;
    }
    const int scalingMode = reader.GetOptionValueFromAttributeBytes(FEAT_SCALING);
    const bool override = reader.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE) == VAL_OUTPUT_SIZE_OVERRIDE;
    const bool candidate = (!IsFaxJob(reader) && (scalingMode == VAL_SCALING_FIT_TO_PAGE || (override && outputSize))) ||
                           scaling;
    if (!candidate)
        return false;
    if ((PrintDriver::GetDriverCapability(printer, kDriverKindMask) & kFitToPageCapability) == 0)
        return false;
    std::int32_t booklet = 0;
    if (pdev != nullptr)
        pdev->GetDwordProperty(PDEVPROP_BOOKLET_MODE, booklet);
    if (booklet != 0)
        return false;
    const int nup = reader.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    return nup == VAL_NUP_1 || nup == VAL_UNSPECIFIED;
}

bool IsPaperFitNeeded(ProductData*, XDevmode*, long, long, HANDLE)
{
    return false;
}
