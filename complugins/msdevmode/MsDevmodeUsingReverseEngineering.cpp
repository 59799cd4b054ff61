#include "msdevmode/MsDevmodeUsingReverseEngineering.h"

#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>

using namespace DataModelIds;

namespace {

using OptionWord = MsDevmodeUsingReverseEngineering::OptionWord;

// Offsets from the start of the core driver's private part.
namespace PostScriptCore {
constexpr std::uint16_t kSizeWord = 114;
constexpr std::size_t kSizeWordNeedsExtra = 117;
constexpr std::uint16_t kFlags = 4;      // error handler 0x2, mirroring 0x4, negative 0x10
constexpr std::uint16_t kMoreFlags = 5;  // rotated landscape 0x2, metafile spooling 0x20 (set = on)
constexpr std::uint16_t kOutputFormat = 124;
constexpr std::uint16_t kTrueTypeDownload = 128;
constexpr std::uint16_t kPageOrder = 132;
constexpr std::uint16_t kPagesPerSheet = 136;
constexpr std::uint16_t kLanguageLevel = 140;
}  // namespace PostScriptCore

namespace UnidrvCore {
constexpr std::uint16_t kSizeWord = 8;
constexpr std::size_t kSizeWordNeedsExtra = 11;
constexpr std::uint16_t kFlags = 16;  // text as graphics 0x2, metafile spooling 0x10 (both clear = on)
constexpr std::uint16_t kPageOrder = 20;
constexpr std::uint16_t kPagesPerSheet = 24;
constexpr std::uint16_t kQuality = 28;
constexpr std::uint16_t kCustomQuality = 30;
constexpr std::uint16_t kOptionWords = 48;
}  // namespace UnidrvCore

constexpr std::uint16_t kRotatedLandscapeBit = 0x2;
constexpr std::uint16_t kPsMetafileSpoolingBit = 0x20;
constexpr std::uint16_t kPsErrorHandlerBit = 0x2;
constexpr std::uint16_t kPsMirroringBit = 0x4;
constexpr std::uint16_t kPsNegativeBit = 0x10;
constexpr std::uint16_t kUniMetafileSpoolingBit = 0x10;
constexpr std::uint16_t kUniTextAsGraphicsBit = 0x2;

// The N-up word's value for a booklet.
constexpr std::uint16_t kBooklet = 6;

constexpr OptionWord kPcl5Color[] = {{FEAT_MS_UNI_GRAPHICS_MODE, 4},
                                     {FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, 6},
                                     {FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, 8},
                                     {FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, 10}};
constexpr OptionWord kPcl5Mono[] = {{FEAT_MS_UNI_GRAPHICS_MODE, 4},
                                    {FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, 6},
                                    {FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, 8},
                                    {FEAT_MS_UNI_HALFTONE, 10}};
constexpr OptionWord kPcl6Color[] = {{FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, 4},
                                     {FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, 6},
                                     {FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, 8}};
constexpr OptionWord kPcl6Mono[] = {
    {FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION, 4}, {FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE, 6}, {FEAT_MS_UNI_HALFTONE, 8}};

constexpr const char16_t* kGetMethod = u"MsDevmodeUsingReverseEngineering::GetMsFeatureValue";
constexpr const char16_t* kSetMethod = u"MsDevmodeUsingReverseEngineering::SetMsFeatureValue";

// A value table's DEVMODE value for a ValueEnum, straight from the static table.
int DmValueOf(std::span<const MsDmValueRow> table, int valueEnum, int fallback)
{
    for (const MsDmValueRow& row : table) {
        if (row.valueEnum == valueEnum)
            return row.dmValue;
    }
    return fallback;
}

int ValueEnumOf(std::span<const MsDmValueRow> table, int dmValue)
{
    for (const MsDmValueRow& row : table) {
        if (row.dmValue == dmValue)
            return row.valueEnum;
    }
    return table.empty() ? dmValue : table.front().valueEnum;
}

// A word the part does not hold: kNoWord stands for a feature this core keeps no word for.
[[noreturn]] void ThrowOutOfBounds(const char16_t* method, std::uint16_t offset, std::uint16_t size, bool postScript)
{
    const char16_t* core = postScript ? u"PostScript" : u"Unidrv";
    if (offset == MsDevmodeUsingReverseEngineering::kNoWord)
        T2_THROW(MicrosoftPrivateDevmodeOffsetOutOfBounds, method,
                 u"core driver's private part (%u bytes): the %s core keeps no word for this feature", size, core);
    T2_THROW(MicrosoftPrivateDevmodeOffsetOutOfBounds, method,
             u"core driver's private part (offset %u): a 2-byte word runs past the %u bytes the %s core part holds",
             offset, size, core);
}

// A feature that only the other core keeps.
[[noreturn]] void ThrowOtherCore(const char16_t* method, int type, bool postScript)
{
    T2_THROW(MicrosoftFeatureNotFound, method,
             u"core driver's private part: only the %s core keeps %s, and this is the %s core",
             postScript ? u"Unidrv" : u"PostScript", MsDevmodeBase::DescribeFeature(type),
             postScript ? u"PostScript" : u"Unidrv");
}

}  // namespace

MsDevmodeUsingReverseEngineering::MsDevmodeUsingReverseEngineering(HANDLE printer, DEVMODEW* devmode,
                                                                   std::size_t length, int mode)
    : MsDevmodeBase(printer, devmode, length), mode_(mode)
{
    LocatePrivatePart();
    const bool color = (GetColorBits() & 0x800) != 0;
    if ((GetKindBits() & 0x80) != 0)
        optionWords_ = color ? std::span<const OptionWord>(kPcl5Color) : std::span<const OptionWord>(kPcl5Mono);
    else if ((GetKindBits() & 0x40) != 0)
        optionWords_ = color ? std::span<const OptionWord>(kPcl6Color) : std::span<const OptionWord>(kPcl6Mono);
    PruneFeatureTable();
}

MsDevmodeUsingReverseEngineering::~MsDevmodeUsingReverseEngineering() = default;

bool MsDevmodeUsingReverseEngineering::SetDevmode(DEVMODEW* devmode, std::size_t length)
{
    const bool terminated = MsDevmodeBase::SetDevmode(devmode, length);
    LocatePrivatePart();
    return terminated;
}

void MsDevmodeUsingReverseEngineering::LocatePrivatePart()
{
    privateOffset_ = PublicSize();
    privateSize_ = 0;
    if (GetDevmode() == nullptr)
        return;
    const std::size_t extra = DriverExtra();
    const std::uint16_t sizeWord = IsPostScriptCore() ? PostScriptCore::kSizeWord : UnidrvCore::kSizeWord;
    const std::size_t needs =
        IsPostScriptCore() ? PostScriptCore::kSizeWordNeedsExtra : UnidrvCore::kSizeWordNeedsExtra;
    if (extra < needs)
        return;
    const std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeUsingReverseEngineering::LocatePrivatePart");
    const std::uint16_t declared = LittleEndian::ReadU16(bytes, GetDevmodeLength(), privateOffset_ + sizeWord);
    // A part that claims more than dmDriverExtra holds would let words run past the DEVMODE.
    privateSize_ = static_cast<std::uint16_t>(std::min<std::size_t>(declared, extra));
}

std::uint16_t MsDevmodeUsingReverseEngineering::GetMsPrivateDmFeatureValue_Helper(std::uint16_t offset,
                                                                                  std::uint16_t mask) const
{
    // Both bytes of the word must lie inside the part.
    if (std::size_t{offset} + 2 > privateSize_)
        ThrowOutOfBounds(u"MsDevmodeUsingReverseEngineering::GetMsPrivateDmFeatureValue_Helper", offset, privateSize_,
                         IsPostScriptCore());
    const std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeUsingReverseEngineering::GetMsPrivateDmFeatureValue_Helper");
    const std::uint16_t word = LittleEndian::ReadU16(bytes, GetDevmodeLength(), privateOffset_ + offset);
    if (mask != 0)
        return (word & mask) != 0 ? 1 : 0;
    return word;
}

void MsDevmodeUsingReverseEngineering::SetMsPrivateDmFeatureValue_Helper(std::uint16_t offset, std::uint16_t mask,
                                                                         std::uint16_t value)
{
    if (std::size_t{offset} + 2 > privateSize_)
        ThrowOutOfBounds(u"MsDevmodeUsingReverseEngineering::SetMsPrivateDmFeatureValue_Helper", offset, privateSize_,
                         IsPostScriptCore());
    std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeUsingReverseEngineering::SetMsPrivateDmFeatureValue_Helper");
    const std::size_t at = privateOffset_ + offset;
    std::uint16_t word = value;
    if (mask != 0) {
        const std::uint16_t old = LittleEndian::ReadU16(bytes, GetDevmodeLength(), at);
        word = value != 0 ? static_cast<std::uint16_t>(old | mask) : static_cast<std::uint16_t>(old & ~mask);
    }
    LittleEndian::WriteU16(bytes, GetDevmodeLength(), at, word);
}

std::uint16_t MsDevmodeUsingReverseEngineering::GetPrivateDmWordForCore(std::uint16_t postScriptOffset,
                                                                        std::uint16_t unidrvOffset) const
{
    return GetMsPrivateDmFeatureValue_Helper(IsPostScriptCore() ? postScriptOffset : unidrvOffset, 0);
}

void MsDevmodeUsingReverseEngineering::SetPrivateDmWordForCore(std::uint16_t postScriptOffset,
                                                               std::uint16_t unidrvOffset, std::uint16_t value)
{
    SetMsPrivateDmFeatureValue_Helper(IsPostScriptCore() ? postScriptOffset : unidrvOffset, 0, value);
}

const MsDevmodeUsingReverseEngineering::OptionWord* MsDevmodeUsingReverseEngineering::FindOptionWord(int type) const
{
    for (const OptionWord& word : optionWords_) {
        if (word.type == type)
            return &word;
    }
    return nullptr;
}

int MsDevmodeUsingReverseEngineering::GetMsFeatureValue(int type, int mode)
{
    const bool postScript = IsPostScriptCore();
    bool found = false;
    int value = 0;
    switch (type) {
        case FEAT_MS_ORIENTATION:
            value = GetPublicDmFeatureValue_Helper(type, kDmValue, found);
            if ((GetKindBits() & kKindPostScript) != 0 && value == 2) {
                const std::uint16_t bitOffset = postScript ? PostScriptCore::kMoreFlags : kNoWord;
                if (GetMsPrivateDmFeatureValue_Helper(bitOffset, kRotatedLandscapeBit) != 0)
                    value = 3;
            }
            break;
        case FEAT_MS_INTERNAL_NUP: {
            const std::uint16_t word =
                GetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet);
            value = word == kBooklet ? 0 : word;
            break;
        }
        case FEAT_MS_INTERNAL_BOOKLET:
            value =
                GetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet) == kBooklet ? 1 : 0;
            break;
        case FEAT_MS_PAGE_ORDER:
            value = GetPrivateDmWordForCore(PostScriptCore::kPageOrder, UnidrvCore::kPageOrder);
            break;
        case FEAT_MS_PS_OUTPUT_FORMAT:
            value = GetPrivateDmWordForCore(PostScriptCore::kOutputFormat, kNoWord);
            break;
        case FEAT_MS_PS_LANGUAGE_LEVEL:
            value = GetPrivateDmWordForCore(PostScriptCore::kLanguageLevel, kNoWord);
            break;
        case FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION:
            value = GetPrivateDmWordForCore(PostScriptCore::kTrueTypeDownload, kNoWord);
            break;
        case FEAT_MS_INTERNAL_UNI_QUALITY_MACRO:
            if (postScript)
                ThrowOtherCore(kGetMethod, type, postScript);
            value = static_cast<std::int16_t>(GetMsPrivateDmFeatureValue_Helper(UnidrvCore::kQuality, 0));
            break;
        case FEAT_MS_ADV_PRINTING_FEATURES:
            if (postScript)
                value = GetMsPrivateDmFeatureValue_Helper(PostScriptCore::kMoreFlags, kPsMetafileSpoolingBit);
            else
                value = GetMsPrivateDmFeatureValue_Helper(UnidrvCore::kFlags, kUniMetafileSpoolingBit) == 0 ? 1 : 0;
            break;
        case FEAT_MS_PS_SEND_ERROR_HANDLER:
        case FEAT_MS_PS_MIRRORED_IMAGE:
        case FEAT_MS_PS_NEGATIVE_IMAGE: {
            if (!postScript)
                ThrowOtherCore(kGetMethod, type, postScript);
            const std::uint16_t bit = type == FEAT_MS_PS_SEND_ERROR_HANDLER ? kPsErrorHandlerBit
                                      : type == FEAT_MS_PS_MIRRORED_IMAGE   ? kPsMirroringBit
                                                                            : kPsNegativeBit;
            value = GetMsPrivateDmFeatureValue_Helper(PostScriptCore::kFlags, bit);
            break;
        }
        case FEAT_MS_UNI_PRINT_OPTIMIZATION:
            if (postScript)
                ThrowOtherCore(kGetMethod, type, postScript);
            value = GetMsPrivateDmFeatureValue_Helper(UnidrvCore::kFlags, kUniTextAsGraphicsBit) == 0 ? 1 : 0;
            break;
        default: {
            const OptionWord* word = postScript ? nullptr : FindOptionWord(type);
            if (word == nullptr)
                return GetPublicDmFeatureValue_Helper(type, mode, found);
            value = GetMsPrivateDmFeatureValue_Helper(
                static_cast<std::uint16_t>(UnidrvCore::kOptionWords + word->indexOffset), 0);
            break;
        }
    }
    return mode == kValueEnum ? GetValueEnumFromMsDmValue_Helper(type, value) : value;
}

void MsDevmodeUsingReverseEngineering::SetMsFeatureValue(int type, int value, int mode)
{
    const bool postScript = IsPostScriptCore();
    if (mode == kValueEnum)
        value = GetMsDmValueFromValueEnum_Helper(type, value);
    const auto word = static_cast<std::uint16_t>(value);
    switch (type) {
        case FEAT_MS_ORIENTATION:
            if ((GetKindBits() & kKindPostScript) != 0) {
                const std::uint16_t bitOffset = postScript ? PostScriptCore::kMoreFlags : kNoWord;
                SetMsPrivateDmFeatureValue_Helper(bitOffset, kRotatedLandscapeBit, value == 3 ? 1 : 0);
                SetPublicDmFeatureValue_Helper(type, value == 3 ? 2 : value, kDmValue);
            } else {
                SetPublicDmFeatureValue_Helper(type, value, kDmValue);
            }
            break;
        case FEAT_MS_INTERNAL_NUP: {
            // 1-up leaves a booklet a booklet: both are pages-per-sheet 1 to the N-up feature.
            const std::uint16_t old =
                GetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet);
            if (value == 0 && old == kBooklet)
                break;
            SetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet, word);
            break;
        }
        case FEAT_MS_INTERNAL_BOOKLET: {
            const std::uint16_t old =
                GetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet);
            if (value == 1)
                SetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet, kBooklet);
            else if (value == 0 && old == kBooklet)
                SetPrivateDmWordForCore(PostScriptCore::kPagesPerSheet, UnidrvCore::kPagesPerSheet, 0);
            break;
        }
        case FEAT_MS_PAGE_ORDER:
            SetPrivateDmWordForCore(PostScriptCore::kPageOrder, UnidrvCore::kPageOrder, word);
            break;
        case FEAT_MS_PS_OUTPUT_FORMAT:
            SetPrivateDmWordForCore(PostScriptCore::kOutputFormat, kNoWord, word);
            break;
        case FEAT_MS_PS_LANGUAGE_LEVEL:
            SetPrivateDmWordForCore(PostScriptCore::kLanguageLevel, kNoWord, word);
            break;
        case FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION:
            SetPrivateDmWordForCore(PostScriptCore::kTrueTypeDownload, kNoWord, word);
            break;
        case FEAT_MS_INTERNAL_UNI_QUALITY_MACRO:
            if (postScript)
                ThrowOtherCore(kSetMethod, type, postScript);
            SetMsPrivateDmFeatureValue_Helper(UnidrvCore::kQuality, 0, word);
            SetMsPrivateDmFeatureValue_Helper(UnidrvCore::kCustomQuality, 0, value == -1 ? 0xFFFF : 0);
            break;
        case FEAT_MS_ADV_PRINTING_FEATURES:
            if (postScript)
                SetMsPrivateDmFeatureValue_Helper(PostScriptCore::kMoreFlags, kPsMetafileSpoolingBit, word);
            else
                SetMsPrivateDmFeatureValue_Helper(UnidrvCore::kFlags, kUniMetafileSpoolingBit, value == 0 ? 1 : 0);
            break;
        case FEAT_MS_PS_SEND_ERROR_HANDLER:
        case FEAT_MS_PS_MIRRORED_IMAGE:
        case FEAT_MS_PS_NEGATIVE_IMAGE: {
            if (!postScript)
                ThrowOtherCore(kSetMethod, type, postScript);
            const std::uint16_t bit = type == FEAT_MS_PS_SEND_ERROR_HANDLER ? kPsErrorHandlerBit
                                      : type == FEAT_MS_PS_MIRRORED_IMAGE   ? kPsMirroringBit
                                                                            : kPsNegativeBit;
            SetMsPrivateDmFeatureValue_Helper(PostScriptCore::kFlags, bit, word);
            break;
        }
        case FEAT_MS_UNI_PRINT_OPTIMIZATION:
            if (postScript)
                ThrowOtherCore(kSetMethod, type, postScript);
            SetMsPrivateDmFeatureValue_Helper(UnidrvCore::kFlags, kUniTextAsGraphicsBit, value == 0 ? 1 : 0);
            break;
        default: {
            const OptionWord* option = postScript ? nullptr : FindOptionWord(type);
            if (option == nullptr) {
                SetPublicDmFeatureValue_Helper(type, value, kDmValue);
                break;
            }
            SetMsPrivateDmFeatureValue_Helper(
                static_cast<std::uint16_t>(UnidrvCore::kOptionWords + option->indexOffset), 0, word);
            if (type == FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE) {
                // The public colour follows, as the colour-mode table has it; dmFields is left as it is.
                const std::span<const MsDmValueRow> colorModes = MsDevmodeTables::ForType(FEAT_MS_COLOR_MODE);
                const int valueEnum = ValueEnumOf(MsDevmodeTables::ForType(type), value);
                const int color = DmValueOf(colorModes, valueEnum, colorModes.front().dmValue);
                std::uint8_t* bytes = DevmodeBytes(kSetMethod);
                LittleEndian::WriteU16(bytes, GetDevmodeLength(), DevModeOffset::Color,
                                       static_cast<std::uint16_t>(color));
            }
            break;
        }
    }
}

bool MsDevmodeUsingReverseEngineering::IsMsFeatureSupported(int)
{
    return true;
}
