#include "host/Paper.h"

#include "host/PluginModule.h"
#include "SpoolerRecords.h"

#include "platform/DevMode.h"
#include "platform/Spooler.h"
#include "t2util/LittleEndian.h"

#include <cctype>
#include <cstddef>
#include <cmath>
#include <string_view>
#include <vector>

namespace host {

namespace {

constexpr SHORT kOrientationLandscape = 2;
// The core's private part: flags at offset 5, bit 0x2 turns landscape the other way.
constexpr std::size_t kMoreFlags = 5;
constexpr std::uint8_t kRotatedLandscapeBit = 0x2;
constexpr LONG kDefaultResolution = 600;

LONG PointsOfMicrometres(LONG micrometres)
{
    return static_cast<LONG>(std::lround(micrometres * 72.0 / 25400.0));
}

// The PPD keyword of a form name: the common names as PPDs spell them, else the name's letters and
// digits.
std::string KeywordOf(const std::u16string& formName)
{
    if (formName == u"B5 (JIS)")
        return "B5";
    if (formName == u"Envelope #10")
        return "Env10";
    if (formName == u"Envelope DL")
        return "EnvDL";
    std::string keyword;
    for (char16_t c : formName) {
        if (c < 0x80 && std::isalnum(static_cast<unsigned char>(c)))
            keyword += static_cast<char>(c);
    }
    return keyword.empty() ? std::string("Custom") : keyword;
}

struct Form {
    std::u16string name;
    LONG width = 0;  // micrometres
    LONG length = 0;
};

// FORM_INFO_1W as EnumFormsW lays it out in the buffer.
constexpr std::size_t kFormName = 8;
constexpr std::size_t kFormWidth = 16;
constexpr std::size_t kFormLength = 20;
static_assert(offsetof(FORM_INFO_1W, pName) == kFormName);
static_assert(offsetof(FORM_INFO_1W, Size) == kFormWidth);

std::vector<Form> SpoolerForms(HANDLE printer)
{
    DWORD needed = 0;
    DWORD returned = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    std::vector<std::uint8_t> buffer(needed);
    if (needed == 0 || !EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned))
        throw HostError("the spooler's forms cannot be read (error " + std::to_string(GetLastError()) + ")");
    std::vector<Form> forms;
    for (DWORD i = 0; i < returned; ++i) {
        const std::size_t at = i * sizeof(FORM_INFO_1W);
        const std::optional<std::u16string> name = records::Text(buffer, at + kFormName);
        if (!name)
            throw HostError("the spooler's form " + std::to_string(i + 1) + " has a name outside its answer");
        forms.push_back({*name, static_cast<LONG>(records::Dword(buffer, at + kFormWidth)),
                         static_cast<LONG>(records::Dword(buffer, at + kFormLength))});
    }
    return forms;
}

}  // namespace

LONG PageGeometry::XPixels(double points) const
{
    return static_cast<LONG>(std::lround(points * xResolution / 72.0));
}

LONG PageGeometry::YPixels(double points) const
{
    return static_cast<LONG>(std::lround(points * yResolution / 72.0));
}

PageGeometry GeometryOf(const std::uint8_t* devmode, std::size_t length, HANDLE printer)
{
    if (devmode == nullptr || length < DevModeOffset::End)
        throw HostError("the DEVMODE holds " + std::to_string(length) + " bytes, fewer than its public part's " +
                        std::to_string(DevModeOffset::End));
    auto word = [&](std::size_t offset) {
        return static_cast<SHORT>(LittleEndian::ReadU16(devmode, length, offset));
    };
    const DWORD fields = LittleEndian::ReadU32(devmode, length, DevModeOffset::Fields);
    PageGeometry page;
    const SHORT width = word(DevModeOffset::PaperWidth);
    const SHORT paperLength = word(DevModeOffset::PaperLength);
    if ((fields & DM_PAPERWIDTH) != 0 && (fields & DM_PAPERLENGTH) != 0 && width > 0 && paperLength > 0) {
        // Tenths of a millimetre.
        page.paperName = "Custom";
        page.paperWidth = PointsOfMicrometres(width * 100);
        page.paperLength = PointsOfMicrometres(paperLength * 100);
    } else {
        const SHORT paper = word(DevModeOffset::PaperSize);
        const std::vector<Form> forms = SpoolerForms(printer);
        if (paper < 1 || static_cast<std::size_t>(paper) > forms.size() || forms[paper - 1].width <= 0)
            throw HostError("the DEVMODE asks for paper size " + std::to_string(paper) +
                            ", which the spooler's forms do not know, and gives no width and length");
        const Form& form = forms[static_cast<std::size_t>(paper - 1)];
        page.paperName = KeywordOf(form.name);
        page.paperWidth = PointsOfMicrometres(form.width);
        page.paperLength = PointsOfMicrometres(form.length);
    }
    if (word(DevModeOffset::Orientation) == kOrientationLandscape) {
        const std::size_t size = LittleEndian::ReadU16(devmode, length, DevModeOffset::Size);
        const bool rotated = size + kMoreFlags < length && (devmode[size + kMoreFlags] & kRotatedLandscapeBit) != 0;
        page.orientation = rotated ? Orientation::RotatedLandscape : Orientation::Landscape;
    }
    const SHORT x = word(DevModeOffset::PrintQuality);
    const SHORT y = word(DevModeOffset::YResolution);
    page.xResolution = x > 0 ? x : kDefaultResolution;
    page.yResolution = y > 0 ? y : page.xResolution;
    return page;
}

}  // namespace host
