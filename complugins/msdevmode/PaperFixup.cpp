#include "msdevmode/PaperFixup.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"
#include "t2util/CForms.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Dimension.h"
#include "t2util/OperatingSystem.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The DEVMODE's own size covers its paper fields up to and with the form name, and lies in its
// buffer.
bool HasPaperFields(const DEVMODEW* devmode, std::size_t length)
{
    if (devmode == nullptr || length < DevModeOffset::FormName + sizeof(devmode->dmFormName))
        return false;
    const std::size_t size = devmode->dmSize;
    return size >= DevModeOffset::FormName + sizeof(devmode->dmFormName) && size <= length;
}

constexpr const char16_t* kFixupMethod = u"XDevmode::NormalizePublicDmPaperSize";

// The highest paper number the spooler has a built-in form for (DMPAPER_PENV_10_ROTATED).
constexpr short kLastBuiltInPaper = 118;

bool IsCustomKind(const PageSize& size)
{
    return size.GetPageSizeType() == DataModelIds::PAGE_SIZE_TYPE_USER_CUSTOM ||
           size.GetPageSizeType() == DataModelIds::PAGE_SIZE_TYPE_CUSTOM;
}

// The paper fields are 16 bits: a number or size that does not fit is refused before anything is
// written, so that a paper of more than 3.2 m never wraps into a wrong one.
constexpr int kPaperFieldMax = std::numeric_limits<short>::max();

short CheckedPaperNumber(const PageSize& size)
{
    const int msId = size.GetMsId();
    if (msId < 0 || msId > kPaperFieldMax) {
        T2_THROW(InvalidPaperSizeData, kFixupMethod,
                 u"page size %d (\"%s\"): paper number %d does not fit the DEVMODE's paper size (0 to 32767)",
                 size.GetValueId().GetNumber(), size.GetDisplayString(), msId);
    }
    return static_cast<short>(msId);
}

// A dimension in tenths of a millimetre, rounded as the library rounds (0.499999).
short CheckedTenths(const Dimension& dimension, const PageSize& size, const char16_t* what)
{
    const double tenths = dimension.GetValue(Dimension::TenthMillimeter);
    // Far out of range is refused before rounding, which would fail beyond 32 bits.
    const int rounded = std::fabs(tenths) < 1e9 ? dimension.GetIntValue(Dimension::TenthMillimeter) : -1;
    if (rounded < 0 || rounded > kPaperFieldMax) {
        T2_THROW(InvalidPaperSizeData, kFixupMethod,
                 u"page size %d (\"%s\"): %s %g tenths of a millimetre does not fit the DEVMODE's paper fields "
                 u"(0 to 32767)",
                 size.GetValueId().GetNumber(), size.GetDisplayString(), what, tenths);
    }
    return static_cast<short>(rounded);
}

// The form name a page size gives the DEVMODE: its spooler form name, else its display name.
const CXString& FormNameOf(const PageSize& size)
{
    return size.GetMsFormName().IsEmpty() ? size.GetDisplayString() : size.GetMsFormName();
}

}  // namespace

bool IsLetterCountryCode(std::u16string_view code)
{
    long value = 0;
    for (char16_t c : code) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > 100000)  // no country code is that long; keeps the sum bounded
            return false;
    }
    return (value >= 0 && value <= 2) || (value >= 50 && value <= 59) || (value >= 500 && value <= 599);
}

bool IsLetterCountry()
{
    // Preset to the United States, so that a failed query gives Letter.
    WCHAR buffer[7] = {u'1', 0, 0, 0, 0, 0, 0};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 7) == 0) {
        buffer[0] = u'1';
        buffer[1] = 0;
    }
    buffer[6] = 0;
    return IsLetterCountryCode(std::u16string_view(buffer));
}

void CopyFixedWidthText(char16_t* field, std::size_t count, std::u16string_view text)
{
    if (field == nullptr || count == 0)
        return;
    std::fill(field, field + count, u'\0');
    const std::size_t copied = std::min(text.size(), count - 1);
    std::copy_n(text.data(), copied, field);
}

bool SetDefaultPublicDmPaper(DEVMODEW* devmode, std::size_t length)
{
    if (!HasPaperFields(devmode, length))
        return false;
    const bool letter = IsLetterCountry();
    devmode->dmPaperSize = letter ? kPaperSizeLetter : kPaperSizeA4;
    devmode->dmPaperWidth = letter ? kLetterPaperWidth : kA4PaperWidth;
    devmode->dmPaperLength = letter ? kLetterPaperLength : kA4PaperLength;
    CopyFixedWidthText(devmode->dmFormName, CCHFORMNAME, letter ? u"Letter" : u"A4");
    // The name is written but not flagged: the core driver goes by the paper number.
    devmode->dmFields = (devmode->dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) | DM_PAPERSIZE;
    return true;
}

bool IsCustomPaperSizeDevmode(const DEVMODEW* devmode, std::size_t length)
{
    if (!HasPaperFields(devmode, length))
        return false;
    return devmode->dmPaperSize == kPaperSizeUser && (devmode->dmFields & DM_PAPERWIDTH) != 0 &&
           (devmode->dmFields & DM_PAPERLENGTH) != 0;
}

bool ArePublicPaperFieldsUsable(const DEVMODEW* devmode, std::size_t length)
{
    constexpr std::size_t kPastFormName = DevModeOffset::FormName + sizeof(DEVMODEW::dmFormName);
    if (devmode == nullptr || length < kPastFormName)
        return false;
    const std::size_t size = devmode->dmSize;
    return size >= kPastFormName && GetDevmodeTotalSize(devmode, length) != 0;
}

CXString GetFixedWidthText(const char16_t* field, std::size_t count)
{
    if (field == nullptr)
        return {};
    const char16_t* end = std::find(field, field + count, u'\0');
    return CXString(field, static_cast<std::size_t>(end - field));
}

bool ApplyApplicationPaperRule(HANDLE printer, DEVMODEW* devmode, std::size_t length)
{
    // The paper test comes first: most papers are built-in ones, and then the spooler is not asked.
    if (devmode->dmPaperSize <= kLastBuiltInPaper)
        return false;
    // A handle of no printer has no device settings, so the rule is off; custom sizes (256) are
    // fixed up without a printer too.
    if (!Printer::IsValidHandle(printer))
        return false;
    Printer device(printer);
    DeviceSettingsManager deviceSettings(device);
    if (!deviceSettings.GetBooleanValueFromAttributeBytes(AttributeBytesFeatureId(DataModelIds::FEAT_EXCEL_PAPER_RULE)))
        return false;

    XDevmode settings(devmode, length, true);
    CXString application;
    if (!settings.GetPropertyString(OemDevmode::DMBAG_APPLICATION_NAME, application) ||
        CXString(u"excel.exe").Compare(application) != 0)
        return false;

    const CForms forms(printer, true);
    const _TLV_FORM_INFO* form = forms.GetFormW(devmode->dmPaperSize);
    if (form == nullptr || form->flags == 0)
        return false;
    devmode->dmPaperSize = OperatingSystem::IsMetricCountry() ? kPaperSizeA4 : kPaperSizeLetter;
    return true;
}

std::vector<PageSize> FindPaperCandidates(const DEVMODEW& devmode, bool custom, ApplicationFeatureServices& services)
{
    const CXString formName = GetFixedWidthText(devmode.dmFormName, CCHFORMNAME);
    std::vector<PageSize> candidates;
    if ((devmode.dmFields & DM_PAPERSIZE) != 0 && !custom) {
        candidates = services.GetPageSizesByMsId(devmode.dmPaperSize, false);
        if (candidates.empty() && !formName.IsEmpty())
            candidates = services.GetPageSizesByName(formName);
    }
    if (candidates.empty() && (devmode.dmFields & DM_FORMNAME) != 0 && !custom)
        candidates = services.GetPageSizesByName(formName);
    if (candidates.empty()) {
        candidates =
            services.GetPageSizesByDimensions(Dimension(devmode.dmPaperWidth, Dimension::TenthMillimeter),
                                              Dimension(devmode.dmPaperLength, Dimension::TenthMillimeter), true, true);
    }
    return candidates;
}

void ApplyPageSizeToDevmode(const PageSize& size, bool custom, DEVMODEW& devmode)
{
    const short width = CheckedTenths(size.GetWidth(), size, u"width");
    const short length = CheckedTenths(size.GetLength(), size, u"length");
    const int msId = size.GetMsId();
    const short paper = msId != 0 && !custom ? CheckedPaperNumber(size) : devmode.dmPaperSize;

    if (msId != 0) {
        if (custom) {
            devmode.dmFields &= ~DM_PAPERSIZE;
        } else {
            devmode.dmFields |= DM_PAPERSIZE;
            devmode.dmPaperSize = paper;
        }
    }
    devmode.dmPaperWidth = width;
    devmode.dmPaperLength = length;
    if (IsCustomKind(size))
        devmode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    if (custom || IsCustomKind(size)) {
        devmode.dmFields &= ~DM_FORMNAME;
        CopyFixedWidthText(devmode.dmFormName, CCHFORMNAME, u"");
    } else {
        CopyFixedWidthText(devmode.dmFormName, CCHFORMNAME, FormNameOf(size).str());
    }
}

void ApplyDefaultPageSizeToDevmode(ApplicationFeatureServices& services, DEVMODEW& devmode)
{
    const bool inches = services.GetDefaultMeasurementUnits().GetNumber() == DataModelIds::VAL_DISPLAY_UNITS_INCHES;
    const PageSize size =
        services.GetPageSize(ValueId(inches ? DataModelIds::VAL_PAGE_SIZE_LETTER : DataModelIds::VAL_PAGE_SIZE_A4));
    const short width = CheckedTenths(size.GetWidth(), size, u"width");
    const short length = CheckedTenths(size.GetLength(), size, u"length");
    const short paper = CheckedPaperNumber(size);

    devmode.dmPaperSize = paper;
    devmode.dmPaperWidth = width;
    devmode.dmPaperLength = length;
    CopyFixedWidthText(devmode.dmFormName, CCHFORMNAME, IsCustomKind(size) ? u"" : FormNameOf(size).str());
    // Flagged by number only, as the default paper is.
    devmode.dmFields = (devmode.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) | DM_PAPERSIZE;
}

bool XDevmode::NormalizePublicDmPaperSize(HANDLE printer, DEVMODEW* devmode, std::size_t length,
                                          ApplicationFeatureServices* services)
{
    // A DEVMODE whose sizes lie about its buffer, or that ends before the form name, is not ours to
    // rewrite.
    if (!ArePublicPaperFieldsUsable(devmode, length))
        return false;

    ApplyApplicationPaperRule(printer, devmode, length);
    if (devmode->dmPaperSize == kPaperSizeTabloid)
        devmode->dmPaperSize = kPaperSize11x17;
    // The width is never the longer side.
    if (devmode->dmPaperLength < devmode->dmPaperWidth)
        std::swap(devmode->dmPaperWidth, devmode->dmPaperLength);

    const bool custom = IsCustomPaperSizeDevmode(devmode, length);
    if (services == nullptr)
        return false;
    const std::vector<PageSize> candidates = FindPaperCandidates(*devmode, custom, *services);
    if (!candidates.empty())
        ApplyPageSizeToDevmode(candidates.front(), custom, *devmode);
    else
        ApplyDefaultPageSizeToDevmode(*services, *devmode);
    return true;
}
