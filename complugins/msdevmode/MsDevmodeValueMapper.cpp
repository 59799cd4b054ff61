#include "msdevmode/MsDevmodeValueMapper.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsDevmodeTables.h"
#include "msdevmode/PaperFixup.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/MediaHandler.h"
#include "t2core/PageSize.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr const char16_t* kPaperMethod = u"MsDevmodeValueMapper::SetMsPaperSizeFeaturesCurrentValues";
constexpr std::size_t kFormNameBytes = CCHFORMNAME * sizeof(char16_t);

// The held DEVMODE's bytes; a mapper without DEVMODE cannot write paper fields.
std::uint8_t* DevmodeBytes(const MsDevmodeBase& access, const char16_t* method)
{
    if (access.GetDevmode() == nullptr)
        T2_THROW(InvalidArgumentNullPointer, method, u"the DEVMODE access holds no DEVMODE");
    return reinterpret_cast<std::uint8_t*>(access.GetDevmode());
}

void ClearFormName(std::uint8_t* bytes, std::size_t length)
{
    for (std::size_t offset = 0; offset < kFormNameBytes; offset += sizeof(char16_t))
        LittleEndian::WriteU16(bytes, length, DevModeOffset::FormName + offset, 0);
}

// Zeroes the field and copies at most 31 characters of name into it.
void WriteFormName(std::uint8_t* bytes, std::size_t length, const CXString& name)
{
    ClearFormName(bytes, length);
    const std::size_t count = std::min(name.GetLength(), MsDevmodeValueMapper::kMaxFormNameLength);
    for (std::size_t i = 0; i < count; ++i)
        LittleEndian::WriteU16(bytes, length, DevModeOffset::FormName + i * sizeof(char16_t), name.str()[i]);
}

// A length of a page size in the DEVMODE's tenths of a millimetre; one that does not fit the 16-bit
// field throws, since a truncated size would name another paper.
std::int16_t TenthsOfMillimetre(const Dimension& value, const char16_t* what, int pageSizeValue)
{
    const int tenths = value.GetIntValue(Dimension::TenthMillimeter);
    if (tenths < 0 || tenths > std::numeric_limits<std::int16_t>::max())
        T2_THROW(InvalidPaperSizeData, u"MsDevmodeValueMapper::SetMsPublicAndPrivateDmSettingsFromDataModel",
                 u"page size %d: %s %d (tenths of a millimetre) does not fit the DEVMODE", pageSizeValue, what, tenths);
    return static_cast<std::int16_t>(tenths);
}

}  // namespace

MsDevmodeValueMapper::MsDevmodeValueMapper(MsDevmodeBase* access, XDevmode* settings,
                                           ApplicationFeatureServices* services)
    : access_(access), settings_(settings), services_(services)
{
    if (access_ == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"MsDevmodeValueMapper::MsDevmodeValueMapper",
                 u"the DEVMODE access object is null");
}

MsDevmodeValueMapper::~MsDevmodeValueMapper() = default;

int MsDevmodeValueMapper::GetMsOptionFeatureDefaultDmValue(int type, bool& found)
{
    return access_->GetMsOptionFeatureDefaultDmValue(type, found);
}

int MsDevmodeValueMapper::GetMsOptionFeatureDefaultValueEnum(int type, bool& found)
{
    return access_->GetMsOptionFeatureDefaultValueEnum(type, found);
}

int MsDevmodeValueMapper::GetMsOptionFeatureDefaultValue(int type, int mode, bool& found)
{
    return access_->GetMsOptionFeatureDefaultValue(type, mode, found);
}

int MsDevmodeValueMapper::GetMsOptionFeatureValue(int type)
{
    return access_->GetMsFeatureValue(type, MsDevmodeBase::kValueEnum);
}

int MsDevmodeValueMapper::GetMsIntegerFeatureValue(int type)
{
    return access_->GetMsFeatureValue(type, MsDevmodeBase::kValueEnum);
}

void MsDevmodeValueMapper::SetMsPaperSizeFeatures(int kind, std::int16_t paperSize, std::int16_t width,
                                                  std::int16_t length, const CXString& formName)
{
    const CXString name = formName;
    SetMsPaperSizeFeaturesCurrentValues(kind, paperSize, width, length, name, true);
}

void MsDevmodeValueMapper::SetMsPaperSizeFeaturesCurrentValues(int kind, std::int16_t paperSize, std::int16_t width,
                                                               std::int16_t length, const CXString& formName,
                                                               bool normalise)
{
    const bool valid = paperSize == 0 ? (width != 0 && length != 0) : ((width == 0) == (length == 0));
    if (!valid)
        T2_THROW(InvalidPaperSizeData, kPaperMethod,
                 u"DEVMODE paper: paper size %d with width %d and length %d; paper size 0 needs both dimensions, "
                 u"another size both or neither",
                 paperSize, width, length);
    if (formName.GetLength() > kMaxFormNameLength)
        T2_THROW(InvalidFormName, kPaperMethod,
                 u"DEVMODE paper: form name \"%s\" has %zu characters, more than the %zu "
                 u"dmFormName holds",
                 formName, formName.GetLength(), kMaxFormNameLength);

    std::uint8_t* bytes = DevmodeBytes(*access_, kPaperMethod);
    const std::size_t size = access_->GetDevmodeLength();
    DWORD fields = LittleEndian::ReadU32(bytes, size, DevModeOffset::Fields);

    if (IsCustomPaperSizeDevmode(access_->GetDevmode(), size) || kind == PAGE_SIZE_TYPE_CUSTOM) {
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperSize, static_cast<std::uint16_t>(kPaperSizeUser));
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperWidth, static_cast<std::uint16_t>(width));
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperLength, static_cast<std::uint16_t>(length));
        ClearFormName(bytes, size);
        fields = (fields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~(DM_FORMNAME | DM_PAPERSIZE);
    } else {
        const auto oldPaperSize =
            static_cast<std::int16_t>(LittleEndian::ReadU16(bytes, size, DevModeOffset::PaperSize));
        const bool changed = oldPaperSize != paperSize;
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperSize, static_cast<std::uint16_t>(paperSize));
        fields |= DM_PAPERSIZE;
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperLength, static_cast<std::uint16_t>(length));
        LittleEndian::WriteU16(bytes, size, DevModeOffset::PaperWidth, static_cast<std::uint16_t>(width));
        if (kind == PAGE_SIZE_TYPE_USER_CUSTOM)
            fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        else if (changed)
            fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        // The name goes with the size: a new name for the same size is not taken.
        if (changed) {
            if (kind == PAGE_SIZE_TYPE_USER_CUSTOM) {
                ClearFormName(bytes, size);
                fields &= ~DM_FORMNAME;
            } else {
                WriteFormName(bytes, size, formName);
                fields |= DM_FORMNAME;
            }
        }
    }
    LittleEndian::WriteU32(bytes, size, DevModeOffset::Fields, fields);

    if (normalise)
        NormalizePublicDmPaperSize();
}

void MsDevmodeValueMapper::SetMsOptionFeatureValue(int type, int valueEnum)
{
    access_->SetMsFeatureValue(type, valueEnum, MsDevmodeBase::kValueEnum);
    ApplyColorModeCoupling(type, valueEnum);
}

void MsDevmodeValueMapper::SetMsIntegerFeatureValue(int type, int value)
{
    access_->SetMsFeatureValue(type, value, MsDevmodeBase::kValueEnum);
    ApplyColorModeCoupling(type, value);
}

void MsDevmodeValueMapper::SetApplicationFeatureServicesBase(ApplicationFeatureServices* services)
{
    services_ = services;
}

bool MsDevmodeValueMapper::SetDevmode(DEVMODEW* devmode, std::size_t length)
{
    access_->SetDevmode(devmode, length);
    // The reader moves before the services refresh: their forms sync reads through it, and the old
    // DEVMODE may be gone.
    const bool attached = settings_ != nullptr && settings_->Attach(devmode, length, true);
    if (services_ != nullptr) {
        services_->RetargetDevmode(devmode);
        services_->Refresh();
    }
    return attached;
}

void MsDevmodeValueMapper::NoOperation() {}

void MsDevmodeValueMapper::SetMsPublicAndPrivateDmSettingsFromDataModel(DataModelFeatureServices& services, int kind,
                                                                        bool useDefaults)
{
    const ListOfFeaturesRef root = services.GetRootListOfFeatures();

    if (kind >= 0 && kind <= 3) {
        // A copy: the writes below must not depend on the access object's vector staying put.
        const std::vector<MsFeatureTableEntry> rows = access_->GetFeatureTable();
        for (const MsFeatureTableEntry& row : rows) {
            if (row.generic == 0)
                continue;
            if ((kind == 1 && row.isPublic == 0) || (kind == 2 && row.isPublic != 0))
                continue;
            const FeatureId feature(row.type);
            if (MsDevmodeTables::IsIntegerType(row.type)) {
                const IntegerFeatureRef integer = root.GetIntegerFeature(feature);
                const std::int32_t value =
                    (integer.IsSpecified() || !useDefaults) ? integer.GetValue() : integer.GetDefaultValue();
                SetMsIntegerFeatureValue(row.type, value);
            } else {
                const OptionFeatureRef option = root.GetOptionFeature(feature);
                ValueId value = option.GetValue();
                if (value.IsUnspecified() && useDefaults)
                    value = option.GetDefaultValue();
                SetMsOptionFeatureValue(row.type, value.GetNumber());
            }
        }
    }

    if (kind != 2 && !services.IsFeatureSupported(FeatureIdWithContext(FeatureId(FEAT_MEDIA_SOURCE)), true)) {
        const ValueId tray = root.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY}).GetValue();
        int bin = kBinAutoSelect;
        if (!tray.IsUnspecified() && tray.GetValueEnum() != VAL_TRAY_AUTO_SELECT)
            bin = services.GetMediaHandler().GetMsTrayId(tray, false);
        if (bin == 0)
            bin = kBinAutoSelect;
        SetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, bin);
    }

    if (kind != 1 && access_->IsMsFeatureInTable(FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE) &&
        services.IsFeatureSupported(FeatureIdWithContext(FeatureId(FEAT_EDGE_TO_EDGE)), true)) {
        const bool noMargins =
            root.GetOptionFeature(FeatureId(FEAT_EDGE_TO_EDGE)).GetValue().GetValueEnum() == VAL_MARGINS_NONE;
        SetMsOptionFeatureValue(FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE,
                                noMargins ? VAL_EDGE_TO_EDGE_ON : VAL_EDGE_TO_EDGE_OFF);
    }

    if (kind != 2) {
        const ValueId sides =
            services.GetOptionFeatureByContext(FeatureIdWithContext(FeatureId(FEAT_SIDES_IMAGED))).GetValue();
        if (!sides.IsUnspecified())
            SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, sides.GetNumber());
    }

    if (kind == 0 || kind == 1) {
        const ValueId pageSize =
            root.GetOptionFeature(FeatureIdWithContext{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE}).GetValue();
        if (!pageSize.IsUnspecified() && pageSize.GetValueEnum() != VAL_PAGE_SIZE_CUSTOM) {
            const PageSize size = services.GetMediaHandler().GetPageSize(pageSize);
            const int msId = size.GetMsId();
            if (msId < std::numeric_limits<std::int16_t>::min() || msId > std::numeric_limits<std::int16_t>::max())
                T2_THROW(InvalidPaperSizeData, u"MsDevmodeValueMapper::SetMsPublicAndPrivateDmSettingsFromDataModel",
                         u"page size %d: paper number %d does not fit the DEVMODE", pageSize.GetNumber(), msId);
            SetMsPaperSizeFeatures(size.GetPageSizeType(), static_cast<std::int16_t>(msId),
                                   TenthsOfMillimetre(size.GetWidth(), u"width", pageSize.GetNumber()),
                                   TenthsOfMillimetre(size.GetLength(), u"length", pageSize.GetNumber()),
                                   GetDevmodeFormName());
        }
    }
}

bool MsDevmodeValueMapper::IsMsFeatureSupported(int type)
{
    return access_->IsMsFeatureSupported(type);
}

void MsDevmodeValueMapper::ApplyColorModeCoupling(int type, int valueEnum)
{
    if (type == FEAT_MS_COLOR_MODE && access_->IsMsFeatureInTable(FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE)) {
        const ProductData* product = services_ != nullptr ? services_->GetProductData() : nullptr;
        if (product != nullptr && product->DoesDriverSupportPCL5CustomHalftoning() && settings_ != nullptr &&
            settings_->GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(FEAT_DRAFT_MODE)) == VAL_DRAFT_MODE_ON)
            valueEnum = VAL_COLOR_MODE_CUSTOM_MONO;
        access_->SetMsFeatureValue(FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE, valueEnum, MsDevmodeBase::kValueEnum);
    } else if (type == FEAT_MS_INTERNAL_UNI_COLOR_PRINTING_MODE && access_->IsMsFeatureInTable(FEAT_MS_COLOR_MODE)) {
        if (valueEnum == VAL_COLOR_MODE_CUSTOM_MONO)
            valueEnum = VAL_COLOR_MODE_MONOCHROME;
        access_->SetMsFeatureValue(FEAT_MS_COLOR_MODE, valueEnum, MsDevmodeBase::kValueEnum);
    }
}

int MsDevmodeValueMapper::GetValuEnumFromMsInputBinId(int bin)
{
    if (services_ != nullptr) {
        const ValueId tray = services_->GetTrayValueId(bin);
        if (tray.GetNumber() != 0)
            return tray.GetNumber();
    }
    T2_THROW(MicrosoftDevmodeValueMappingFailed, u"MsDevmodeValueMapper::GetValuEnumFromMsInputBinId",
             u"Windows bin %d has no tray value", bin);
}

bool MsDevmodeValueMapper::NormalizePublicDmPaperSize()
{
    XDevmode reader(access_->GetDevmode(), access_->GetDevmodeLength(), true);
    return reader.NormalizePublicDmPaperSize(access_->GetPrinter(), access_->GetDevmode(), access_->GetDevmodeLength(),
                                             services_);
}

CXString MsDevmodeValueMapper::GetDevmodeFormName() const
{
    const std::uint8_t* bytes = DevmodeBytes(*access_, u"MsDevmodeValueMapper::GetDevmodeFormName");
    const std::size_t size = access_->GetDevmodeLength();
    std::u16string name;
    for (std::size_t i = 0; i < CCHFORMNAME; ++i) {
        const char16_t c = LittleEndian::ReadU16(bytes, size, DevModeOffset::FormName + i * sizeof(char16_t));
        if (c == 0)
            break;
        name.push_back(c);
    }
    return CXString(std::move(name));
}
