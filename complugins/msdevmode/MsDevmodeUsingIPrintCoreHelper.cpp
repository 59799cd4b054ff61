#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"

#include "devmode/OemDevmode.h"

#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

using namespace DataModelIds;

namespace {

constexpr DWORD kPaperFieldBits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr int kModeCoreCurrentDevmode = 3;

// Restores the paper fields however the bracketed call ends.
class PaperFieldsScope {
public:
    explicit PaperFieldsScope(MsDevmodeUsingIPrintCoreHelper& access) : access_(access) { access_.SavePaperFields(); }
    ~PaperFieldsScope() { access_.RestorePaperFields(); }
    PaperFieldsScope(const PaperFieldsScope&) = delete;
    PaperFieldsScope& operator=(const PaperFieldsScope&) = delete;

private:
    MsDevmodeUsingIPrintCoreHelper& access_;
};

}  // namespace

MsDevmodeUsingIPrintCoreHelper::MsDevmodeUsingIPrintCoreHelper(HANDLE printer, IPrintCoreHelper* helper,
                                                               DEVMODEW* helperDevmode, DEVMODEW* devmode,
                                                               std::size_t length, int mode)
    : MsDevmodeBase(printer, devmode, length), helper_(helper), helperDevmode_(helperDevmode), mode_(mode)
{
    // The helper is told the DEVMODE's size from its own fields; only the checked DEVMODE may go.
    if (helperDevmode != nullptr && helperDevmode != devmode)
        T2_THROW(InvalidArgument, u"MsDevmodeUsingIPrintCoreHelper::MsDevmodeUsingIPrintCoreHelper",
                 u"the helper's DEVMODE is neither null nor the DEVMODE whose length was given");
    PruneFeatureTable();
}

MsDevmodeUsingIPrintCoreHelper::~MsDevmodeUsingIPrintCoreHelper() = default;

bool MsDevmodeUsingIPrintCoreHelper::SetDevmode(DEVMODEW* devmode, std::size_t length)
{
    const bool terminated = MsDevmodeBase::SetDevmode(devmode, length);
    if (helperDevmode_ != nullptr)
        helperDevmode_ = devmode;
    return terminated;
}

const char* MsDevmodeUsingIPrintCoreHelper::GetCoreHelperFeatureKeyword(int type) const
{
    for (const MsFeatureTableEntry& row : GetFeatureTable()) {
        if (row.type != type)
            continue;
        if (type == FEAT_MS_ORIENTATION && (GetCoreBits() & 0x4) != 0)
            return "PageOrientation";
        return row.coreKeyword;
    }
    return nullptr;
}

void MsDevmodeUsingIPrintCoreHelper::SavePaperFields()
{
    if (GetDevmode() == nullptr)
        return;
    if (saveDepth_++ != 0)
        return;
    const std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeUsingIPrintCoreHelper::SavePaperFields");
    const std::size_t length = GetDevmodeLength();
    savedPaperSize_ = LittleEndian::ReadI16(bytes, length, DevModeOffset::PaperSize);
    savedPaperWidth_ = LittleEndian::ReadI16(bytes, length, DevModeOffset::PaperWidth);
    savedPaperLength_ = LittleEndian::ReadI16(bytes, length, DevModeOffset::PaperLength);
    // At most 31 characters and a terminator, whatever the field holds.
    std::size_t i = 0;
    for (; i + 1 < CCHFORMNAME; ++i) {
        const char16_t c = LittleEndian::ReadU16(bytes, length, DevModeOffset::FormName + 2 * i);
        if (c == 0)
            break;
        savedFormName_[i] = c;
    }
    for (; i < CCHFORMNAME; ++i)
        savedFormName_[i] = 0;
    savedFieldBits_ = LittleEndian::ReadU32(bytes, length, DevModeOffset::Fields) & kPaperFieldBits;
}

void MsDevmodeUsingIPrintCoreHelper::RestorePaperFields()
{
    // Without a save there is nothing to put back.
    if (GetDevmode() == nullptr || saveDepth_ == 0)
        return;
    std::uint8_t* bytes = DevmodeBytes(u"MsDevmodeUsingIPrintCoreHelper::RestorePaperFields");
    const std::size_t length = GetDevmodeLength();
    for (std::size_t i = 0; i < CCHFORMNAME; ++i)
        LittleEndian::WriteU16(bytes, length, DevModeOffset::FormName + 2 * i, savedFormName_[i]);
    LittleEndian::WriteU16(bytes, length, DevModeOffset::PaperSize, static_cast<std::uint16_t>(savedPaperSize_));
    LittleEndian::WriteU16(bytes, length, DevModeOffset::PaperWidth, static_cast<std::uint16_t>(savedPaperWidth_));
    LittleEndian::WriteU16(bytes, length, DevModeOffset::PaperLength, static_cast<std::uint16_t>(savedPaperLength_));
    const DWORD fields = LittleEndian::ReadU32(bytes, length, DevModeOffset::Fields);
    LittleEndian::WriteU32(bytes, length, DevModeOffset::Fields, (fields & ~kPaperFieldBits) | savedFieldBits_);
    --saveDepth_;
}

const char* MsDevmodeUsingIPrintCoreHelper::AskCore(const char* keyword)
{
    PCSTR option = nullptr;
    HRESULT hr = E_FAIL;
    {
        PaperFieldsScope paper(*this);
        hr = helper_->GetOption(helperDevmode_, static_cast<DWORD>(::GetDevmodeTotalSize(helperDevmode_, GetDevmodeLength())), keyword, &option);
    }
    if (FAILED(hr) || option == nullptr || option[0] == '\0')
        return nullptr;
    return option;
}

int MsDevmodeUsingIPrintCoreHelper::GetMsFeatureValue(int type, int mode)
{
    bool found = false;
    if (mode_ == kModeCoreCurrentDevmode && IsPublicFeatureType(type))
        return GetPublicDmFeatureValue_Helper(type, mode, found);
    const char* keyword = GetCoreHelperFeatureKeyword(type);
    if (keyword == nullptr || keyword[0] == '\0')
        return GetPublicDmFeatureValue_Helper(type, mode, found);
    if (helper_ == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"MsDevmodeUsingIPrintCoreHelper::GetMsFeatureValue",
                 u"%s, core keyword \"%hs\": no IPrintCoreHelper was given to ask", DescribeFeature(type), keyword);
    const char* option = AskCore(keyword);
    if (option != nullptr)
        return GetFeatureValueFromIPrintCoreHelperValue_Helper(type, option, mode);
    return GetMsOptionFeatureDefaultValue(type, mode, found);
}

void MsDevmodeUsingIPrintCoreHelper::SetMsFeatureValue(int type, int value, int mode)
{
    constexpr const char16_t* method = u"MsDevmodeUsingIPrintCoreHelper::SetMsFeatureValue";
    const char* keyword = GetCoreHelperFeatureKeyword(type);
    if (keyword == nullptr || keyword[0] == '\0') {
        SetPublicDmFeatureValue_Helper(type, value, mode);
        return;
    }
    if (helper_ == nullptr)
        T2_THROW(InvalidArgumentNullPointer, method,
                 u"%s, core keyword \"%hs\": no IPrintCoreHelper was given to write it", DescribeFeature(type),
                 keyword);
    // N-up and booklet share "%PagePerSheet": writing the one that is already current would undo
    // the other (1-up over a booklet).
    if ((type == FEAT_MS_INTERNAL_NUP || type == FEAT_MS_INTERNAL_BOOKLET) && GetMsFeatureValue(type, mode) == value)
        return;
    const PRINT_FEATURE_OPTION pair = {keyword, GetIPrintCoreHelperValueFromFeatureValue_Helper(type, value, mode)};
    DWORD written = 0;
    DWORD result = 0;
    HRESULT hr = E_FAIL;
    {
        PaperFieldsScope paper(*this);
        hr =
            helper_->SetOptions(helperDevmode_, static_cast<DWORD>(::GetDevmodeTotalSize(helperDevmode_, GetDevmodeLength())), TRUE, &pair, 1, &written, &result);
    }
    if (written == 1 && (SUCCEEDED(hr) || hr == E_UNEXPECTED))
        return;
    // The core may refuse a TrueType download format it does not offer; the job prints all the same.
    if (type == FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION || type == FEAT_MS_UNI_TRUE_TYPE_DOWNLOAD_OPTION)
        return;
    T2_THROW(IPrintCoreHelperWriteFailure, method,
             u"IPrintCoreHelper::SetOptions, %s: \"%hs\" := \"%hs\" wrote %u of 1 pair and answered 0x%08X",
             DescribeFeature(type), pair.pszFeature, pair.pszOption, static_cast<unsigned>(written),
             static_cast<unsigned>(hr));
}

bool MsDevmodeUsingIPrintCoreHelper::IsMsFeatureSupported(int type)
{
    const char* keyword = nullptr;
    bool inVector = false;
    for (const MsFeatureTableEntry& row : GetFeatureTable()) {
        if (row.type == type) {
            keyword = row.coreKeyword;
            inVector = true;
            break;
        }
    }
    // A row thinned away still names the keyword the core would have.
    if (!inVector) {
        for (const MsFeatureTableEntry& row : MsDevmodeTables::FeatureTable()) {
            if (row.type == type && IsDriverCapabilityMatch(row.capabilityMask)) {
                keyword = row.coreKeyword;
                break;
            }
        }
    }
    if (keyword == nullptr || keyword[0] == '\0')
        return true;
    if (helper_ == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"MsDevmodeUsingIPrintCoreHelper::IsMsFeatureSupported",
                 u"%s, core keyword \"%hs\": no IPrintCoreHelper was given to ask", DescribeFeature(type), keyword);
    return AskCore(keyword) != nullptr;
}
