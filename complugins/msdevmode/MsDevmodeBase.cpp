#include "msdevmode/MsDevmodeBase.h"

#include "devmode/OemDevmode.h"

#include "platform/Kernel.h"
#include "t2util/DataModelIds.h"
#include "t2util/FeatureId.h"
#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/TalvoException.h"

#include <algorithm>

using namespace DataModelIds;

namespace {

// The public field of a type: 16-bit signed fields, the last four 32-bit. Resolution has two
// fields and its own code.
struct PublicField {
    int type;
    std::size_t offset;
    std::size_t width;
    DWORD fieldBit;  // 0: read only
};

constexpr PublicField kPublicFields[] = {
    {FEAT_MS_ORIENTATION, DevModeOffset::Orientation, 2, DM_ORIENTATION},
    {FEAT_MS_SCALE, DevModeOffset::Scale, 2, DM_SCALE},
    {FEAT_MS_COPIES, DevModeOffset::Copies, 2, DM_COPIES},
    {FEAT_MS_COLLATION, DevModeOffset::Collate, 2, DM_COLLATE},
    {FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, DevModeOffset::DefaultSource, 2, DM_DEFAULTSOURCE},
    {FEAT_MS_COLOR_MODE, DevModeOffset::Color, 2, DM_COLOR},
    {FEAT_MS_INTERNAL_SIDES_IMAGED, DevModeOffset::Duplex, 2, DM_DUPLEX},
    {FEAT_MS_TRUE_TYPE_OPTION, DevModeOffset::TTOption, 2, DM_TTOPTION},
    {FEAT_MS_INTERNAL_PAPER_SIZE, DevModeOffset::PaperSize, 2, 0},
    {FEAT_MS_INTERNAL_PAPER_WIDTH, DevModeOffset::PaperWidth, 2, 0},
    {FEAT_MS_INTERNAL_PAPER_LENGTH, DevModeOffset::PaperLength, 2, 0},
    {FEAT_MS_ICM_METHOD, DevModeOffset::ICMMethod, 4, DM_ICMMETHOD},
    {FEAT_MS_ICM_INTENT, DevModeOffset::ICMIntent, 4, DM_ICMINTENT},
    {FEAT_MS_INTERNAL_MEDIA_TYPE, DevModeOffset::MediaType, 4, DM_MEDIATYPE},
    {FEAT_MS_INTERNAL_DITHER_TYPE, DevModeOffset::DitherType, 4, DM_DITHERTYPE},
};

const PublicField* FindPublicField(int type)
{
    for (const PublicField& field : kPublicFields) {
        if (field.type == type)
            return &field;
    }
    return nullptr;
}

constexpr std::size_t kDevmodeSize = DevModeOffset::End;

}  // namespace

MsDevmodeBase::MsDevmodeBase(HANDLE printer, DEVMODEW* devmode, std::size_t length)
    : printer_(printer), devmode_(nullptr), length_(0)
{
    CheckDevmode(devmode, length, u"MsDevmodeBase::MsDevmodeBase");
    devmode_ = devmode;
    length_ = devmode == nullptr ? 0 : length;
    kind_ = PrintDriver::GetDriverCapability(printer, kKindMask);
    core_ = PrintDriver::GetDriverCapability(printer, kCoreMask);
    color_ = PrintDriver::GetDriverCapability(printer, kColorMask);
    postScriptCore_ = (core_ & 0x6) != 0;
    InitializeFeatureTable();
}

MsDevmodeBase::~MsDevmodeBase() = default;

void MsDevmodeBase::CheckDevmode(const DEVMODEW* devmode, std::size_t length, const char16_t* method)
{
    if (devmode == nullptr)
        return;
    if (length < kDevmodeSize)
        T2_THROW(InvalidData, method, u"DEVMODE: a buffer of %zu bytes cannot hold the %zu bytes of a DEVMODEW", length,
                 kDevmodeSize);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    const std::size_t size = LittleEndian::ReadU16(bytes, length, DevModeOffset::Size);
    const std::size_t extra = LittleEndian::ReadU16(bytes, length, DevModeOffset::DriverExtra);
    if (size < kDevmodeSize)
        T2_THROW(InvalidData, method, u"DEVMODE (offset %zu): dmSize %zu is below the %zu bytes of a DEVMODEW",
                 DevModeOffset::Size, size, kDevmodeSize);
    if (size + extra > length)
        T2_THROW(InvalidData, method,
                 u"DEVMODE (offset %zu): dmSize %zu and dmDriverExtra %zu run past the %zu bytes of its buffer",
                 DevModeOffset::DriverExtra, size, extra, length);
}

bool MsDevmodeBase::SetDevmode(DEVMODEW* devmode, std::size_t length)
{
    CheckDevmode(devmode, length, u"MsDevmodeBase::SetDevmode");
    devmode_ = devmode;
    length_ = devmode == nullptr ? 0 : length;
    if (devmode == nullptr)
        return false;
    // Names from outside need not be terminated; the checked size holds both fields.
    return TerminateDevmodeStrings(devmode, length_);
}

int MsDevmodeBase::GetMsOptionFeatureDefaultValue(int type, int mode, bool& found)
{
    found = false;
    for (const MsFeatureTableEntry& row : rows_) {
        if (row.type != type)
            continue;
        if (row.valueTable.empty())
            T2_THROW(MicrosoftFeatureNotFound, u"MsDevmodeBase::GetMsOptionFeatureDefaultValue",
                     u"%s has no value table, so no default row", DescribeFeature(type));
        found = true;
        const MsDmValueRow& first = row.valueTable.front();
        return mode == kValueEnum ? first.valueEnum : first.dmValue;
    }
    return 0;
}

int MsDevmodeBase::GetMsOptionFeatureDefaultDmValue(int type, bool& found)
{
    return GetMsOptionFeatureDefaultValue(type, kDmValue, found);
}

int MsDevmodeBase::GetMsOptionFeatureDefaultValueEnum(int type, bool& found)
{
    return GetMsOptionFeatureDefaultValue(type, kValueEnum, found);
}

void MsDevmodeBase::NoOperation() {}

bool MsDevmodeBase::IsDriverCapabilityMatch(std::uint32_t mask) const
{
    if ((mask & kKindMask & kind_) == 0)
        return false;
    const std::uint64_t colorBits = mask & kColorMask;
    return colorBits == 0 || colorBits == color_;
}

bool MsDevmodeBase::IsMsFeatureInTable(int type) const
{
    return std::any_of(rows_.begin(), rows_.end(), [type](const MsFeatureTableEntry& row) { return row.type == type; });
}

std::span<const MsDmValueRow> MsDevmodeBase::GetDmValueTable_Helper(int type) const
{
    for (const MsFeatureTableEntry& row : rows_) {
        if (row.type == type)
            return row.valueTable;
    }
    return {};
}

int MsDevmodeBase::GetValueEnumFromMsDmValue_Helper(int type, int dmValue) const
{
    const std::span<const MsDmValueRow> table = GetDmValueTable_Helper(type);
    if (table.empty())
        return dmValue;
    for (const MsDmValueRow& row : table) {
        if (row.dmValue == dmValue)
            return row.valueEnum;
    }
    return table.front().valueEnum;
}

int MsDevmodeBase::GetMsDmValueFromValueEnum_Helper(int type, int valueEnum) const
{
    const std::span<const MsDmValueRow> table = GetDmValueTable_Helper(type);
    if (table.empty())
        return valueEnum;
    for (const MsDmValueRow& row : table) {
        if (row.valueEnum == valueEnum)
            return row.dmValue;
    }
    T2_THROW(MicrosoftDevmodeValueMappingFailed, u"MsDevmodeBase::GetMsDmValueFromValueEnum_Helper",
             u"%s: value %d is in no row of the feature's value table", DescribeFeature(type), valueEnum);
}

int MsDevmodeBase::GetFeatureValueFromIPrintCoreHelperValue_Helper(int type, const char* keyword, int mode) const
{
    if (keyword == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"MsDevmodeBase::GetFeatureValueFromIPrintCoreHelperValue_Helper",
                 u"%s: the core option keyword is null", DescribeFeature(type));
    for (const MsDmValueRow& row : GetDmValueTable_Helper(type)) {
        if (row.coreKeyword != nullptr && _stricmp(row.coreKeyword, keyword) == 0)
            return mode == kValueEnum ? row.valueEnum : row.dmValue;
    }
    T2_THROW(MicrosoftDevmodeValueMappingFailed, u"MsDevmodeBase::GetFeatureValueFromIPrintCoreHelperValue_Helper",
             u"%s: core option keyword \"%hs\" is in no row of the feature's value table", DescribeFeature(type),
             keyword);
}

const char* MsDevmodeBase::GetIPrintCoreHelperValueFromFeatureValue_Helper(int type, int value, int mode) const
{
    for (const MsDmValueRow& row : GetDmValueTable_Helper(type)) {
        if ((mode == kValueEnum ? row.valueEnum : row.dmValue) == value && row.coreKeyword != nullptr)
            return row.coreKeyword;
    }
    T2_THROW(MicrosoftDevmodeValueMappingFailed, u"MsDevmodeBase::GetIPrintCoreHelperValueFromFeatureValue_Helper",
             u"%s: %s %d is in no row of the feature's value table that has a core option keyword",
             DescribeFeature(type), mode == kValueEnum ? u"value" : u"DEVMODE value", value);
}

bool MsDevmodeBase::IsPublicFeatureType(int type)
{
    return type == FEAT_MS_RESOLUTION || FindPublicField(type) != nullptr;
}

CXString MsDevmodeBase::DescribeFeature(int type)
{
    const CXString name = FeatureId(type).GetEnumName();
    if (name.IsEmpty())
        return CXString::Formatted(u"feature %d", type);
    return CXString::Formatted(u"feature %d (%s)", type, name);
}

int MsDevmodeBase::GetPublicDmFeatureValue_Helper(int type, int mode, bool& found) const
{
    found = false;
    const PublicField* field = FindPublicField(type);
    if (field == nullptr && type != FEAT_MS_RESOLUTION)
        return 0;
    const std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeBase::GetPublicDmFeatureValue_Helper");
    int value = 0;
    if (type == FEAT_MS_RESOLUTION) {
        // Both halves unsigned, so that the packed value keeps every bit of each.
        const std::uint32_t quality = LittleEndian::ReadU16(bytes, length_, DevModeOffset::PrintQuality);
        const std::uint32_t y = LittleEndian::ReadU16(bytes, length_, DevModeOffset::YResolution);
        value = static_cast<int>(quality << 16 | y);
    } else if (field->width == 2) {
        value = LittleEndian::ReadI16(bytes, length_, field->offset);
    } else {
        value = LittleEndian::ReadI32(bytes, length_, field->offset);
    }
    found = true;
    return mode == kValueEnum ? GetValueEnumFromMsDmValue_Helper(type, value) : value;
}

int MsDevmodeBase::SetPublicDmFeatureValue_Helper(int type, int value, int mode)
{
    constexpr const char16_t* method = u"MsDevmodeBase::SetPublicDmFeatureValue_Helper";
    const PublicField* field = FindPublicField(type);
    if (type != FEAT_MS_RESOLUTION && field == nullptr)
        T2_THROW(MicrosoftFeatureNotFound, method, u"public DEVMODE: %s has no public field", DescribeFeature(type));
    if (type != FEAT_MS_RESOLUTION && field->fieldBit == 0)
        T2_THROW(MicrosoftFeatureNotFound, method, u"public DEVMODE (offset %zu): %s is read only", field->offset,
                 DescribeFeature(type));
    std::uint8_t* bytes = DevmodeBytes(method);
    const int dmValue = mode == kValueEnum ? GetMsDmValueFromValueEnum_Helper(type, value) : value;
    // The PCL drivers keep their own scale.
    if (type == FEAT_MS_SCALE && (kind_ & kKindPcl) != 0)
        return dmValue;
    DWORD fieldBit = 0;
    if (type == FEAT_MS_RESOLUTION) {
        const auto packed = static_cast<std::uint32_t>(dmValue);
        LittleEndian::WriteU16(bytes, length_, DevModeOffset::PrintQuality, static_cast<std::uint16_t>(packed >> 16));
        LittleEndian::WriteU16(bytes, length_, DevModeOffset::YResolution, static_cast<std::uint16_t>(packed));
        fieldBit = DM_PRINTQUALITY | DM_YRESOLUTION;
    } else {
        if (field->width == 2)
            LittleEndian::WriteU16(bytes, length_, field->offset, static_cast<std::uint16_t>(dmValue));
        else
            LittleEndian::WriteU32(bytes, length_, field->offset, static_cast<std::uint32_t>(dmValue));
        fieldBit = field->fieldBit;
    }
    const DWORD fields = LittleEndian::ReadU32(bytes, length_, DevModeOffset::Fields);
    LittleEndian::WriteU32(bytes, length_, DevModeOffset::Fields, fields | fieldBit);
    return dmValue;
}

void MsDevmodeBase::PruneFeatureTable()
{
    if (!IsMsFeatureSupported(FEAT_MS_ADV_PRINTING_FEATURES) && (kind_ & 0x80400) == 0) {
        RemoveRowsOfType(FEAT_MS_PAGE_ORDER);
        RemoveRowsOfType(FEAT_MS_ADV_PRINTING_FEATURES);
        if ((kind_ & kKindPcl) != 0) {
            RemoveRowsOfType(FEAT_MS_INTERNAL_NUP);
            RemoveRowsOfType(FEAT_MS_INTERNAL_BOOKLET);
        }
    }
    if ((kind_ & 0x80600) != 0 && !IsMsFeatureSupported(FEAT_MS_PS_NEGATIVE_IMAGE))
        RemoveRowsOfType(FEAT_MS_PS_NEGATIVE_IMAGE);
}

std::uint8_t* MsDevmodeBase::DevmodeBytes(const char16_t* method) const
{
    if (devmode_ == nullptr)
        T2_THROW(InvalidArgumentNullPointer, method, u"the DEVMODE access holds no DEVMODE");
    return reinterpret_cast<std::uint8_t*>(devmode_);
}

std::size_t MsDevmodeBase::PublicSize() const
{
    if (devmode_ == nullptr)
        return 0;
    return LittleEndian::ReadU16(reinterpret_cast<const std::uint8_t*>(devmode_), length_, DevModeOffset::Size);
}

std::size_t MsDevmodeBase::DriverExtra() const
{
    if (devmode_ == nullptr)
        return 0;
    return LittleEndian::ReadU16(reinterpret_cast<const std::uint8_t*>(devmode_), length_, DevModeOffset::DriverExtra);
}

void MsDevmodeBase::InitializeFeatureTable()
{
    rows_.reserve(38);
    for (const MsFeatureTableEntry& row : MsDevmodeTables::FeatureTable()) {
        if (row.type == 0)
            break;
        if (IsDriverCapabilityMatch(row.capabilityMask))
            rows_.push_back(row);
    }
    for (MsFeatureTableEntry& row : rows_) {
        switch (row.type) {
            case FEAT_MS_ORIENTATION:
                row.valueTable =
                    postScriptCore_ ? MsDevmodeTables::OrientationPostScript() : MsDevmodeTables::OrientationUnidrv();
                break;
            case FEAT_MS_INTERNAL_SIDES_IMAGED:
                row.valueTable =
                    postScriptCore_ ? MsDevmodeTables::DuplexPostScript() : MsDevmodeTables::DuplexUnidrv();
                break;
            case FEAT_MS_RESOLUTION:
                if ((kind_ & kKindPostScript) != 0)
                    row.valueTable = MsDevmodeTables::ResolutionPostScript();
                else if ((kind_ & kKindPcl) != 0)
                    row.valueTable = MsDevmodeTables::ResolutionUnidrv();
                else if ((core_ & 0x8) != 0)
                    row.valueTable = MsDevmodeTables::ResolutionUnidrv();
                else if ((core_ & 0x4) != 0)
                    row.valueTable = MsDevmodeTables::ResolutionPostScript();
                else
                    row.valueTable = {};
                break;
            default:
                row.valueTable = MsDevmodeTables::ForType(row.type);
                break;
        }
    }
}

void MsDevmodeBase::RemoveRowsOfType(int type)
{
    std::erase_if(rows_, [type](const MsFeatureTableEntry& row) { return row.type == type; });
}
