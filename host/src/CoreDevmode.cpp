#include "host/CoreDevmode.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"

#include "t2util/LittleEndian.h"

#include "platform/DevMode.h"

#include <utility>

namespace host {

namespace {

constexpr std::size_t kDevmodeSize = DevModeOffset::End;

constexpr std::size_t kFlags = 4;
constexpr std::size_t kMoreFlags = 5;
constexpr std::uint16_t kRotatedLandscapeBit = 0x2;

constexpr WORD kDriverVersion = 0x0100;
constexpr SHORT kPaperLetter = 1;
constexpr SHORT kBinFormSource = 15;
constexpr SHORT kColorColor = 2;
constexpr SHORT kTrueTypeSubstituteDevice = 3;
constexpr SHORT kOrientationPortrait = 1;
constexpr SHORT kOrientationLandscape = 2;

// Bounds were checked by Check; a miss here is a fault of the host itself.
void Require(bool fits, std::size_t offset, std::size_t length)
{
    if (!fits)
        throw HostError("core DEVMODE: a field at offset " + std::to_string(offset) + " runs past its " +
                        std::to_string(length) + " bytes");
}

std::uint16_t ReadU16(const std::uint8_t* bytes, std::size_t length, std::size_t offset)
{
    Require(LittleEndian::Fits(length, offset, 2), offset, length);
    return LittleEndian::ReadU16(bytes, length, offset);
}

void WriteU16(std::uint8_t* bytes, std::size_t length, std::size_t offset, std::uint16_t value)
{
    Require(LittleEndian::Fits(length, offset, 2), offset, length);
    LittleEndian::WriteU16(bytes, length, offset, value);
}

std::uint32_t ReadU32(const std::uint8_t* bytes, std::size_t length, std::size_t offset)
{
    Require(LittleEndian::Fits(length, offset, 4), offset, length);
    return LittleEndian::ReadU32(bytes, length, offset);
}

void WriteU32(std::uint8_t* bytes, std::size_t length, std::size_t offset, std::uint32_t value)
{
    Require(LittleEndian::Fits(length, offset, 4), offset, length);
    LittleEndian::WriteU32(bytes, length, offset, value);
}

void SetFieldBits(std::uint8_t* bytes, std::size_t length, DWORD bits)
{
    WriteU32(bytes, length, DevModeOffset::Fields, ReadU32(bytes, length, DevModeOffset::Fields) | bits);
}

// The core's own features: where each lives and the value of each option it knows. The ones the
// core makes itself every printer has; the others come with the printer's own features.
enum class OwnStorage { Orientation, Duplex, Word, Bit };

struct OwnFeature {
    const char* keyword;
    bool madeByCore;
    OwnStorage storage;
    std::size_t offset;
    std::uint16_t mask;
    std::vector<std::pair<const char*, std::uint32_t>> options;
};

const std::vector<OwnFeature>& OwnFeatures()
{
    using enum OwnStorage;
    static const std::vector<OwnFeature> features = {
        {"%Orientation", true, Orientation, 0, 0, {{"Portrait", 1}, {"Landscape", 2}, {"RotatedLandscape", 3}}},
        {"Orientation", false, Orientation, 0, 0, {{"Portrait", 1}, {"Landscape", 2}, {"RotatedLandscape", 3}}},
        {"PageOrientation", false, Orientation, 0, 0, {{"Portrait", 1}, {"Landscape", 2}, {"RotatedLandscape", 3}}},
        {"Duplex", false, Duplex, 0, 0, {{"None", 1}, {"DuplexNoTumble", 2}, {"DuplexTumble", 3}}},
        {"%PSErrorHandler", true, Bit, kFlags, 0x2, {{"True", 1}, {"False", 0}}},
        {"%Mirroring", true, Bit, kFlags, 0x4, {{"False", 0}, {"True", 1}}},
        {"%Negative", true, Bit, kFlags, 0x10, {{"False", 0}, {"True", 1}}},
        {"%MetafileSpooling", true, Bit, kMoreFlags, 0x20, {{"True", 1}, {"False", 0}}},
        {"%OutputFormat", true, Word, 124, 0, {{"Speed", 0}, {"Portability", 1}, {"EPS", 2}, {"Archive", 3}}},
        {"%TTDownloadFormat",
         true,
         Word,
         128,
         0,
         {{"Automatic", 0}, {"Outline", 1}, {"Bitmap", 2}, {"NativeTrueType", 3}}},
        {"%PageOrder", true, Word, 132, 0, {{"FrontToBack", 0}, {"BackToFront", 1}}},
        {"%PagePerSheet",
         true,
         Word,
         136,
         0,
         {{"1", 0}, {"2", 1}, {"4", 2}, {"6", 3}, {"9", 4}, {"16", 5}, {"Booklet", 6}}},
        {"%OutputPSLevel", true, Word, 140, 0, {{"3", 3}, {"2", 2}, {"1", 1}}},
    };
    return features;
}

const OwnFeature* FindOwnFeature(const std::string& keyword)
{
    for (const OwnFeature& feature : OwnFeatures()) {
        if (keyword == feature.keyword)
            return &feature;
    }
    return nullptr;
}

// "600dpi" or "600x1200dpi" as x << 16 | y; false for anything else.
bool ParseResolution(const std::string& option, std::uint32_t& value)
{
    const std::size_t dpi = option.size() >= 3 ? option.size() - 3 : std::string::npos;
    if (dpi == std::string::npos || option.compare(dpi, 3, "dpi") != 0)
        return false;
    const std::string numbers = option.substr(0, dpi);
    const std::size_t cross = numbers.find('x');
    const std::string xText = numbers.substr(0, cross);
    const std::string yText = cross == std::string::npos ? xText : numbers.substr(cross + 1);
    auto parse = [](const std::string& text, std::uint32_t& out) {
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = static_cast<std::uint32_t>(std::stoul(text));
        return out > 0 && out <= 0x7FFF;
    };
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    if (!parse(xText, x) || !parse(yText, y))
        return false;
    value = x << 16 | y;
    return true;
}

}  // namespace

CoreFeatureTable CoreDevmode::PostScriptCoreFeatures()
{
    CoreFeatureTable table;
    for (const OwnFeature& feature : OwnFeatures()) {
        if (!feature.madeByCore)
            continue;
        CoreFeature own;
        own.keyword = feature.keyword;
        for (const auto& option : feature.options)
            own.options.push_back(option.first);
        table.features.push_back(std::move(own));
    }
    return table;
}

CoreDevmode::CoreDevmode(CoreFeatureTable table) : table_(std::move(table))
{
    std::size_t nextIndexWord = kFixedPrivateSize;
    for (std::size_t f = 0; f < table_.features.size(); ++f) {
        const CoreFeature& feature = table_.features[f];
        const std::string where = "core feature " + Quoted(feature.keyword) + ": ";
        if (feature.keyword.empty())
            throw HostError("core feature " + std::to_string(f) + ": the keyword is empty");
        for (std::size_t g = 0; g < f; ++g) {
            if (table_.features[g].keyword == feature.keyword)
                throw HostError(where + "listed twice");
        }
        if (feature.options.empty())
            throw HostError(where + "no options");
        std::size_t defaultOption = feature.defaultOption.empty() ? 0 : feature.options.size();
        for (std::size_t o = 0; o < feature.options.size(); ++o) {
            for (std::size_t p = 0; p < o; ++p) {
                if (feature.options[p] == feature.options[o])
                    throw HostError(where + "option " + Quoted(feature.options[o]) + " listed twice");
            }
            if (!feature.defaultOption.empty() && feature.options[o] == feature.defaultOption)
                defaultOption = o;
        }
        if (defaultOption == feature.options.size())
            throw HostError(where + "the default " + Quoted(feature.defaultOption) + " is not one of its options");
        defaults_.push_back(defaultOption);

        Place place;
        const OwnFeature* own = FindOwnFeature(feature.keyword);
        if (feature.keyword == "Resolution") {
            place.storage = Storage::Resolution;
            for (const std::string& option : feature.options) {
                std::uint32_t value = 0;
                if (!ParseResolution(option, value))
                    throw HostError(where + "option " + Quoted(option) + " is not a resolution such as 600dpi");
                place.values.push_back(value);
            }
        } else if (own != nullptr) {
            switch (own->storage) {
                case OwnStorage::Orientation:
                    place.storage = Storage::Orientation;
                    break;
                case OwnStorage::Duplex:
                    place.storage = Storage::Duplex;
                    break;
                case OwnStorage::Word:
                    place.storage = Storage::Word;
                    break;
                case OwnStorage::Bit:
                    place.storage = Storage::Bit;
                    break;
            }
            place.offset = own->offset;
            place.mask = own->mask;
            for (const std::string& option : feature.options) {
                bool known = false;
                for (const auto& [name, value] : own->options) {
                    if (option == name) {
                        place.values.push_back(value);
                        known = true;
                    }
                }
                if (!known)
                    throw HostError(where + "the core has no value for option " + Quoted(option));
            }
        } else {
            place.storage = Storage::OptionIndex;
            place.offset = nextIndexWord;
            nextIndexWord += 2;
            for (std::size_t o = 0; o < feature.options.size(); ++o)
                place.values.push_back(static_cast<std::uint32_t>(o));
        }
        places_.push_back(std::move(place));
    }
    if (nextIndexWord > 0xFFFF)
        throw HostError("core features: too many for the private part's 16-bit size");
}

std::size_t CoreDevmode::PrivateSize() const
{
    std::size_t size = kFixedPrivateSize;
    for (const Place& place : places_) {
        if (place.storage == Storage::OptionIndex)
            size += 2;
    }
    return size;
}

std::vector<std::uint8_t> CoreDevmode::NewDevmode(const std::u16string& deviceName) const
{
    const std::size_t privateSize = PrivateSize();
    std::vector<std::uint8_t> bytes(kDevmodeSize + privateSize, 0);
    std::uint8_t* dm = bytes.data();
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < deviceName.size() && i + 1 < CCHDEVICENAME; ++i)
        WriteU16(dm, length, DevModeOffset::DeviceName + 2 * i, deviceName[i]);
    WriteU16(dm, length, DevModeOffset::SpecVersion, DM_SPECVERSION);
    WriteU16(dm, length, DevModeOffset::DriverVersion, kDriverVersion);
    WriteU16(dm, length, DevModeOffset::Size, static_cast<std::uint16_t>(kDevmodeSize));
    WriteU16(dm, length, DevModeOffset::DriverExtra, static_cast<std::uint16_t>(privateSize));
    WriteU32(dm, length, DevModeOffset::Fields,
             DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                 DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME);
    WriteU16(dm, length, DevModeOffset::Orientation, kOrientationPortrait);
    WriteU16(dm, length, DevModeOffset::PaperSize, kPaperLetter);
    WriteU16(dm, length, DevModeOffset::Scale, 100);
    WriteU16(dm, length, DevModeOffset::Copies, 1);
    WriteU16(dm, length, DevModeOffset::DefaultSource, kBinFormSource);
    WriteU16(dm, length, DevModeOffset::PrintQuality, 600);
    WriteU16(dm, length, DevModeOffset::YResolution, 600);
    WriteU16(dm, length, DevModeOffset::Color, kColorColor);
    WriteU16(dm, length, DevModeOffset::Duplex, 1);
    WriteU16(dm, length, DevModeOffset::TTOption, kTrueTypeSubstituteDevice);
    const char16_t letter[] = u"Letter";
    for (std::size_t i = 0; letter[i] != 0; ++i)
        WriteU16(dm, length, DevModeOffset::FormName + 2 * i, letter[i]);
    WriteU16(dm, length, kDevmodeSize + kPrivateSizeWord, static_cast<std::uint16_t>(privateSize));
    for (std::size_t f = 0; f < places_.size(); ++f)
        Store(dm, length, f, defaults_[f]);
    return bytes;
}

HRESULT CoreDevmode::Check(const std::uint8_t* devmode, std::size_t length) const
{
    if (devmode == nullptr || length < kDevmodeSize)
        return E_INVALIDARG;
    const std::size_t size = ReadU16(devmode, length, DevModeOffset::Size);
    const std::size_t extra = ReadU16(devmode, length, DevModeOffset::DriverExtra);
    if (size < kDevmodeSize || size + extra > length || extra < PrivateSize())
        return E_INVALIDARG;
    // A part of another size is not this core's (another printer's, or none at all).
    if (ReadU16(devmode, length, size + kPrivateSizeWord) != PrivateSize())
        return E_INVALIDARG;
    return S_OK;
}

int CoreDevmode::FindFeature(const char* keyword) const
{
    for (std::size_t f = 0; f < table_.features.size(); ++f) {
        if (table_.features[f].keyword == keyword)
            return static_cast<int>(f);
    }
    return -1;
}

std::uint32_t CoreDevmode::StoredValue(const std::uint8_t* devmode, std::size_t length, std::size_t feature) const
{
    const Place& place = places_[feature];
    const std::size_t privatePart = ReadU16(devmode, length, DevModeOffset::Size);
    switch (place.storage) {
        case Storage::Orientation: {
            const std::uint16_t orientation = ReadU16(devmode, length, DevModeOffset::Orientation);
            const bool rotated = (ReadU16(devmode, length, privatePart + kMoreFlags) & kRotatedLandscapeBit) != 0;
            return orientation == kOrientationLandscape && rotated ? 3 : orientation;
        }
        case Storage::Duplex:
            return ReadU16(devmode, length, DevModeOffset::Duplex);
        case Storage::Resolution:
            return std::uint32_t{ReadU16(devmode, length, DevModeOffset::PrintQuality)} << 16 |
                   ReadU16(devmode, length, DevModeOffset::YResolution);
        case Storage::Bit:
            return (ReadU16(devmode, length, privatePart + place.offset) & place.mask) != 0 ? 1 : 0;
        case Storage::Word:
        case Storage::OptionIndex:
            return ReadU16(devmode, length, privatePart + place.offset);
    }
    return 0;
}

void CoreDevmode::Store(std::uint8_t* devmode, std::size_t length, std::size_t feature, std::size_t option) const
{
    const Place& place = places_[feature];
    const std::uint32_t value = place.values[option];
    const std::size_t privatePart = ReadU16(devmode, length, DevModeOffset::Size);
    switch (place.storage) {
        case Storage::Orientation: {
            const std::size_t flags = privatePart + kMoreFlags;
            const std::uint16_t word = ReadU16(devmode, length, flags);
            WriteU16(devmode, length, flags,
                     value == 3 ? static_cast<std::uint16_t>(word | kRotatedLandscapeBit)
                                : static_cast<std::uint16_t>(word & ~kRotatedLandscapeBit));
            WriteU16(devmode, length, DevModeOffset::Orientation,
                     value == 3 ? kOrientationLandscape : static_cast<std::uint16_t>(value));
            SetFieldBits(devmode, length, DM_ORIENTATION);
            break;
        }
        case Storage::Duplex:
            WriteU16(devmode, length, DevModeOffset::Duplex, static_cast<std::uint16_t>(value));
            SetFieldBits(devmode, length, DM_DUPLEX);
            break;
        case Storage::Resolution:
            WriteU16(devmode, length, DevModeOffset::PrintQuality, static_cast<std::uint16_t>(value >> 16));
            WriteU16(devmode, length, DevModeOffset::YResolution, static_cast<std::uint16_t>(value));
            SetFieldBits(devmode, length, DM_PRINTQUALITY | DM_YRESOLUTION);
            break;
        case Storage::Bit: {
            const std::uint16_t word = ReadU16(devmode, length, privatePart + place.offset);
            WriteU16(devmode, length, privatePart + place.offset,
                     value != 0 ? static_cast<std::uint16_t>(word | place.mask)
                                : static_cast<std::uint16_t>(word & ~place.mask));
            break;
        }
        case Storage::Word:
        case Storage::OptionIndex:
            WriteU16(devmode, length, privatePart + place.offset, static_cast<std::uint16_t>(value));
            break;
    }
}

HRESULT CoreDevmode::GetOption(const std::uint8_t* devmode, std::size_t length, const char* feature,
                               const char** option) const
{
    if (feature == nullptr || option == nullptr)
        return E_INVALIDARG;
    *option = nullptr;
    if (Check(devmode, length) != S_OK)
        return E_INVALIDARG;
    const int f = FindFeature(feature);
    if (f < 0)
        return E_FAIL;
    const auto index = static_cast<std::size_t>(f);
    const std::uint32_t stored = StoredValue(devmode, length, index);
    const std::vector<std::uint32_t>& values = places_[index].values;
    std::size_t chosen = defaults_[index];
    for (std::size_t o = 0; o < values.size(); ++o) {
        if (values[o] == stored) {
            chosen = o;
            break;
        }
    }
    *option = table_.features[index].options[chosen].c_str();
    return S_OK;
}

HRESULT CoreDevmode::SetOption(std::uint8_t* devmode, std::size_t length, const char* feature, const char* option) const
{
    if (feature == nullptr || option == nullptr || Check(devmode, length) != S_OK)
        return E_INVALIDARG;
    const int f = FindFeature(feature);
    if (f < 0)
        return E_INVALIDARG;
    const auto index = static_cast<std::size_t>(f);
    const std::vector<std::string>& options = table_.features[index].options;
    for (std::size_t o = 0; o < options.size(); ++o) {
        if (options[o] == option) {
            Store(devmode, length, index, o);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

}  // namespace host
