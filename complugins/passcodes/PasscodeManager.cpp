#include "passcodes/PasscodeManager.h"

#include "platform/State.h"
#include "t2core/ApplicationFeatureServicesBase.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/MediaHandler.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/Number.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"
#include "t2util/TextResourceLoader.h"
#include "t2util/User.h"

#include <limits>
#include <utility>

using namespace DataModelIds;

namespace {

const CXString kApplication(u"PrinterDriver");
const CXString kSubKey(u"UserPreferenceVerticalFeature");
const CXString kDatabaseValue(u"PasscodeDatabase");
const CXString kManagementValue(u"PasscodeManagement");
const CXString kNextIndexValue(u"PasscodeNextAvailableIndex");
const CXString kPrinterIndexValue(u"PasscodeDatabaseIndex");

constexpr LONG kNoIndex = -1;
constexpr LONG kSharedIndex = 0;
constexpr LONG kFirstPrinterIndex = 1;
constexpr LONG kManagementShared = 0;
constexpr LONG kManagementPerPrinter = 1;
constexpr LONG kManagementAbsent = -1;

// The smallest entry: its index and the lengths of an empty label and an empty passcode.
constexpr std::size_t kMinimumEntrySize = 4 + 4 + 4;

// The values older driver versions kept, per controller family.
struct LegacyValues {
    int family;
    const char16_t* savedJob;
    const char16_t* passcode;
};
constexpr LegacyValues kLegacyValues[] = {
    {VAL_CONTROLLER_FAMILY_QUARNO, u"SavedJobPasscodeQu", u"PasscodeQu"},
    {VAL_CONTROLLER_FAMILY_MO, u"SavedJobPasscodeMo", u"PasscodeMo"},
    {VAL_CONTROLLER_FAMILY_LOX, u"SavedJobPasscodeLox", u"PasscodeLox"},
    {VAL_CONTROLLER_FAMILY_FERNEL, u"SavedJobPasscodeFernel", u"PasscodeFernel"},
    {VAL_CONTROLLER_FAMILY_CORVALEN, u"SavedJobPasscodeCorv", u"PasscodeCorv"},
    {VAL_CONTROLLER_FAMILY_CORVALEN_B, u"SavedJobPasscodeCorv", u"PasscodeCorv"},
};

const LegacyValues* LegacyValuesOf(int family)
{
    for (const LegacyValues& values : kLegacyValues) {
        if (values.family == family)
            return &values;
    }
    return nullptr;
}

// A byte value of the user's, empty when it is absent or cannot be read.
ByteBuffer ReadBytesOrEmpty(const User& user, const CXString& valueName)
{
    try {
        return user.GetUserDataBytesFromRegistry(kSubKey, valueName);
    } catch (const ExceptionRegistryRequest&) {
        return {};
    }
}

void StoreLong(const User& user, const CXString& subKey, const CXString& valueName, LONG value)
{
    if (!user.StoreUserDataLongInRegistry(subKey, valueName, true, value, true))
        T2_THROW(RegistryRequest, u"PasscodeManager::StorePasscode", u"\"%s\" of \"%s\" cannot be stored", valueName,
                 subKey);
}

// The text of an encrypted passcode; empty when it does not decrypt.
CXString DecryptOrEmpty(const ByteBuffer& encrypted)
{
    try {
        return DataEncrypter::DecryptString(encrypted);
    } catch (const TalvoException&) {
        return {};
    }
}

// The printer of the data model: the one its application services serve; null without them.
HANDLE PrinterOf(DataModelFeatureServices& services)
{
    const ApplicationFeatureServicesBase* application = services.GetMediaHandler().GetApplicationFeatureServicesBase();
    return application != nullptr ? application->GetPrinterHandle() : nullptr;
}

// The printer's name: the text of the model's printer-name value; where the model has none, the
// spooler's name of the printer, so that each printer keeps an index of its own.
CXString PrinterNameOf(DataModelFeatureServices& services, HANDLE printer)
{
    CXString name;
    const OptionFeatureRef option = services.GetRootListOfFeatures().GetOptionFeature(FeatureId(FEAT_PRINTER_NAME));
    if (option.IsSupported())
        name = option.GetValue().GetDisplayString();
    if (name.IsEmpty() && Printer::TestPrinterHandle(printer))
        Printer::GetPrinterName(printer, name);
    return name;
}

}  // namespace

PasscodeManager::PasscodeManager(DataModelFeatureServices& services)
    : services_(services),
      printer_(PrinterOf(services)),
      rules_(services),
      printerName_(PrinterNameOf(services, printer_))
{
    Initialize();
}

PasscodeManager::~PasscodeManager() = default;

void PasscodeManager::Initialize()
{
    LoadPasscodeDatabase();
    ReadPasscodeSettings();
}

CXString PasscodeManager::GetSecurePrintPasscode(int controllerFamily)
{
    return GetPasscode(FEAT_SECURE_PRINT_PASSCODE, controllerFamily);
}

CXString PasscodeManager::GetSavedJobPasscode(int controllerFamily)
{
    return GetPasscode(FEAT_SAVED_JOB_PASSCODE, controllerFamily);
}

CXString PasscodeManager::ValidPasscodeOf(const PasscodeRecord& entry, int feature) const
{
    const CXString passcode = DecryptOrEmpty(entry.encryptedPasscode);
    return rules_.Validate(feature, passcode) ? passcode : CXString();
}

bool PasscodeManager::AnswerFromEntries(int feature, CXString& passcode) const
{
    passcode.Empty();
    if (printerIndex_ >= 0) {
        // The printer's own entry decides, even when there is none of that index.
        for (const PasscodeRecord& entry : entries_) {
            if (entry.index == printerIndex_) {
                passcode = ValidPasscodeOf(entry, feature);
                break;
            }
        }
        return true;
    }
    if (!entries_.empty() && state_ == PASSCODE_STATE_SHARED) {
        passcode = ValidPasscodeOf(entries_.front(), feature);
        return !passcode.IsEmpty();
    }
    return false;
}

CXString PasscodeManager::GetPasscode(int feature, int controllerFamily)
{
    CXString passcode;
    if (AnswerFromEntries(feature, passcode))
        return passcode;
    if (state_ == PASSCODE_STATE_NO_LEGACY)
        return {};
    // An older passcode goes into the shared entry or into a new entry of this printer's; a shared
    // entry that is there already (valid for another printer, say) is the user's and stays.
    if (state_ != PASSCODE_STATE_PER_PRINTER && !entries_.empty())
        return {};
    const ByteBuffer legacy = ReadLegacyPasscode(feature, controllerFamily);
    if (legacy.empty()) {
        state_ = PASSCODE_STATE_NO_LEGACY;
        return {};
    }
    if (!MigrateLegacyPasscode(legacy)) {
        // Another job has stored a passcode meanwhile: that one answers.
        AnswerFromEntries(feature, passcode);
        return passcode;
    }
    return DecryptOrEmpty(legacy);
}

ByteBuffer PasscodeManager::ReadLegacyPasscode(int feature, int controllerFamily) const
{
    const LegacyValues* values = LegacyValuesOf(controllerFamily);
    if (values == nullptr)
        return {};
    const User user(kApplication);
    ByteBuffer bytes;
    if (feature == FEAT_SAVED_JOB_PASSCODE)
        bytes = ReadBytesOrEmpty(user, values->savedJob);
    if (feature != FEAT_SAVED_JOB_PASSCODE || bytes.getDword() == 0)
        bytes = ReadBytesOrEmpty(user, values->passcode);
    if (bytes.getDword() == 0)
        return {};
    // A value that does not decrypt is not the user's passcode; it is not moved.
    try {
        const CXString passcode = DataEncrypter::DecryptString(bytes);
        return rules_.Validate(feature, passcode) ? bytes : ByteBuffer();
    } catch (const ExceptionDataEncrypterFailure&) {
        return {};
    }
}

bool PasscodeManager::MigrateLegacyPasscode(const ByteBuffer& encryptedPasscode)
{
    platform::StateChange change;
    LoadPasscodeDatabase();
    ReadPasscodeSettings();
    if (printerIndex_ >= 0 || (state_ != PASSCODE_STATE_PER_PRINTER && !entries_.empty()))
        return false;
    const int mode = state_ == PASSCODE_STATE_PER_PRINTER ? PASSCODE_STATE_PER_PRINTER : PASSCODE_STATE_SHARED;
    // A database that cannot be written leaves the stored values as they were; the passcode still
    // serves this job.
    if (StoreInChange(CXString(), encryptedPasscode, mode))
        change.Commit();
    return true;
}

void PasscodeManager::StorePasscode(const CXString& label, const ByteBuffer& encryptedPasscode, int mode)
{
    platform::StateChange change;
    LoadPasscodeDatabase();
    if (StoreInChange(label, encryptedPasscode, mode))
        change.Commit();
}

bool PasscodeManager::StoreInChange(const CXString& label, const ByteBuffer& encryptedPasscode, int mode)
{
    const User user(kApplication);
    if (mode == PASSCODE_STATE_PER_PRINTER) {
        const LONG index = user.IncrementUserDataLongInRegistry(kSubKey, kNextIndexValue, kFirstPrinterIndex,
                                                                kFirstPrinterIndex, std::numeric_limits<LONG>::max());
        entries_.push_back({index, MakePasscodeLabel(label, index), encryptedPasscode});
        StoreLong(user, kSubKey, kManagementValue, kManagementPerPrinter);
        state_ = PASSCODE_STATE_PER_PRINTER;
        printerIndex_ = index;
        for (PasscodeRecord& entry : entries_) {
            if (entry.index == kSharedIndex) {
                entry.label = MakePasscodeLabel(entry.label, kSharedIndex);
                break;
            }
        }
    } else {
        if (!entries_.empty())
            entries_.front().encryptedPasscode = encryptedPasscode;
        else
            entries_.push_back({kSharedIndex, label, encryptedPasscode});
        StoreLong(user, kSubKey, kManagementValue, kManagementShared);
        printerIndex_ = kSharedIndex;
        state_ = PASSCODE_STATE_SHARED;
    }
    StoreLong(user, PrinterSubKey(), kPrinterIndexValue, printerIndex_);
    return SavePasscodeDatabase();
}

void PasscodeManager::LoadPasscodeDatabase()
{
    entries_.clear();
    const ByteBuffer value = ReadBytesOrEmpty(User(kApplication), kDatabaseValue);
    if (value.empty())
        return;
    try {
        entries_ = ParsePasscodeDatabase(value);
    } catch (const ExceptionInvalidData&) {
        // A damaged value holds no entry that can be trusted.
        entries_.clear();
    }
}

bool PasscodeManager::SavePasscodeDatabase()
{
    try {
        User(kApplication).StoreUserDataBytesInRegistry(kSubKey, kDatabaseValue, FormatPasscodeDatabase(entries_));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void PasscodeManager::ReadPasscodeSettings()
{
    const User user(kApplication);
    printerIndex_ = user.GetUserDataLongFromRegistry(PrinterSubKey(), kPrinterIndexValue, kNoIndex, false);
    const LONG management = user.GetUserDataLongFromRegistry(kSubKey, kManagementValue, kManagementAbsent, false);
    state_ = management >= kManagementPerPrinter ? PASSCODE_STATE_PER_PRINTER
             : management == kManagementShared   ? PASSCODE_STATE_SHARED
                                                 : PASSCODE_STATE_UNDECIDED;
}

CXString PasscodeManager::PrinterSubKey() const
{
    return TalvoUtilities::ConvertPrinterNameToRegistryKey(printerName_);
}

std::vector<PasscodeRecord> PasscodeManager::ParsePasscodeDatabase(const ByteBuffer& value)
{
    const std::uint8_t* data = value.data();
    const std::size_t length = value.size();
    std::size_t offset = 0;
    if (length < 4)
        T2_THROW(InvalidData, u"PasscodeManager::ParsePasscodeDatabase",
                 u"\"PasscodeDatabase\" (offset 0): %zu bytes hold no count", length);
    const std::uint32_t count = LittleEndian::ReadU32(data, length, offset);
    offset += 4;
    // Each entry takes at least kMinimumEntrySize bytes, so a count the value cannot hold is known
    // before anything is reserved.
    if (count > (length - offset) / kMinimumEntrySize)
        T2_THROW(InvalidData, u"PasscodeManager::ParsePasscodeDatabase",
                 u"\"PasscodeDatabase\" (offset 0): %u entries do not fit in %zu bytes", count, length);
    std::vector<PasscodeRecord> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t start = offset;
        try {
            PasscodeRecord entry;
            entry.index = LittleEndian::ReadI32(data, length, offset);
            offset += 4;
            entry.label = ByteBuffer::ReadFrom(data, length, offset).getAsStringValue();
            entry.encryptedPasscode = ByteBuffer::ReadFrom(data, length, offset);
            entries.push_back(std::move(entry));
        } catch (const ExceptionInvalidData&) {
            T2_THROW(InvalidData, u"PasscodeManager::ParsePasscodeDatabase",
                     u"\"PasscodeDatabase\" (entry %u, offset %zu): the entry runs past the end of %zu bytes", i, start,
                     length);
        }
    }
    return entries;
}

ByteBuffer PasscodeManager::FormatPasscodeDatabase(const std::vector<PasscodeRecord>& entries)
{
    ByteBuffer value;
    value.append(ByteBuffer::createFromLongValue(static_cast<std::int32_t>(entries.size())));
    for (const PasscodeRecord& entry : entries) {
        value.append(ByteBuffer::createFromLongValue(entry.index));
        ByteBuffer::createFromStringValue(entry.label).WriteTo(value);
        entry.encryptedPasscode.WriteTo(value);
    }
    return value;
}

CXString MakePasscodeLabel(const CXString& label, std::int32_t index)
{
    if (!label.IsEmpty())
        return label;
    CXString made = TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_PASSCODE_LABEL);
    made += Number::ToText(index, 0);
    return made;
}
