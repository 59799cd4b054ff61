#include "features/LanFaxVerticalFeature.h"

#include "devmode/XDevmode.h"
#include "pdev/XOemPdev.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2util/Crc32.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"
#include "t2util/User.h"

#include <algorithm>

using namespace DataModelIds;

namespace {

constexpr const char16_t* kUserData = u"PrinterDriver";
constexpr std::uint64_t kCapabilityMask = 0x807C0;

// The data file's sections and keys.
constexpr const char16_t* kGeneral = u"General";
constexpr const char16_t* kVersion = u"Version";
constexpr const char16_t* kRecipientCount = u"Recipients";
constexpr const char16_t* kRecipients = u"Recipients";
constexpr const char16_t* kRecipientKey = u"Recipient_%d";
constexpr const char16_t* kCoverSheetNote = u"Cover Sheet Note";
constexpr const char16_t* kNoteSize = u"Size";
constexpr const char16_t* kNoteText = u"Text";
constexpr const char16_t* kConfirmationEmail = u"Confirmation Email";
constexpr const char16_t* kEmailLength = u"EmailLength";
constexpr const char16_t* kEmailRecipients = u"EmailRecipients";
// The first versions with anything to read, and with the confirmation e-mail.
constexpr int kFirstReadVersion = 5;
constexpr int kFirstEmailVersion = 6;

// The preference values under the per-printer key.
constexpr const char16_t* kPersistRecipients = u"PersistRecipients";
constexpr const char16_t* kPersistCoversheetNotes = u"PersistCoversheetNotes";
constexpr const char16_t* kPersistConfirmationEmail = u"PersistConfirmationEmail";

// The data file's recipient record: offsets and field sizes in characters.
struct FileField {
    std::size_t offset;
    std::size_t chars;
};
constexpr FileField kFileName{4, 32};
constexpr FileField kFileFaxNumber{68, 47};
constexpr FileField kFile381{162, 60};
constexpr FileField kFile382{282, 47};
constexpr FileField kFile383{376, 60};
constexpr std::size_t kFile384Offset = 496;
// What the family fix may leave of a fax number, in characters.
constexpr std::size_t kFixedFaxNumberChars = 46;

// UTF-16 text within a field of chars characters at offset (never past the buffer's end), up to
// its first null.
CXString ReadText(const std::uint8_t* data, std::size_t length, std::size_t offset, std::size_t chars)
{
    std::u16string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const std::size_t at = offset + 2 * i;
        if (!LittleEndian::Fits(length, at, 2))
            break;
        const char16_t c = LittleEndian::ReadU16(data, length, at);
        if (c == 0)
            break;
        text += c;
    }
    return CXString(std::move(text));
}

// The text into a field, cut to leave room for its null; the rest of the field stays zero.
void WriteText(std::uint8_t* data, std::size_t length, const FileField& field, const CXString& text)
{
    const std::u16string& chars = text.str();
    const std::size_t count = std::min(chars.size(), field.chars - 1);
    for (std::size_t i = 0; i < count; ++i)
        LittleEndian::WriteU16(data, length, field.offset + 2 * i, chars[i]);
}

// The text of a struct value of size bytes (with its null); empty when it cannot be read.
CXString ReadTextStruct(UTF8Ini& ini, const CXString& section, const CXString& key, int size, const CXString& file)
{
    if (size <= 0)
        return CXString();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!ini.GetPrivateProfileStructW(section, key, bytes.data(), bytes.size(), file))
        return CXString();
    return ReadText(bytes.data(), bytes.size(), 0, bytes.size() / 2);
}

bool IsSeparator(char16_t c)
{
    return c == u';';
}

}  // namespace

CXString CollapseSeparators(const CXString& list)
{
    std::u16string out;
    bool pending = false;
    for (const char16_t c : list.str()) {
        if (IsSeparator(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += u';';
        pending = false;
        out += c;
    }
    return CXString(std::move(out));
}

CXString NormalizeRecipientList(const CXString& list)
{
    std::u16string text = list.str();
    for (char16_t& c : text) {
        if (c == u',' || c == u' ')
            c = u';';
    }
    return CollapseSeparators(CXString(std::move(text)));
}

LanFaxFileRecipient LanFaxFileRecipient::FromBytes(const std::uint8_t* record)
{
    LanFaxFileRecipient recipient;
    recipient.name = ReadText(record, kSize, kFileName.offset, kFileName.chars);
    recipient.faxNumber = ReadText(record, kSize, kFileFaxNumber.offset, kFileFaxNumber.chars);
    recipient.text381 = ReadText(record, kSize, kFile381.offset, kFile381.chars);
    recipient.text382 = ReadText(record, kSize, kFile382.offset, kFile382.chars);
    recipient.text383 = ReadText(record, kSize, kFile383.offset, kFile383.chars);
    recipient.value384 = LittleEndian::ReadI32(record, kSize, kFile384Offset);
    return recipient;
}

ByteBuffer LanFaxFileRecipient::ToBytes() const
{
    std::vector<std::uint8_t> record(kSize, 0);
    WriteText(record.data(), kSize, kFileName, name);
    WriteText(record.data(), kSize, kFileFaxNumber, faxNumber);
    WriteText(record.data(), kSize, kFile381, text381);
    WriteText(record.data(), kSize, kFile382, text382);
    WriteText(record.data(), kSize, kFile383, text383);
    LittleEndian::WriteU32(record.data(), kSize, kFile384Offset, static_cast<std::uint32_t>(value384));
    return ByteBuffer(record.data(), record.size());
}

LanFaxVerticalFeature::LanFaxVerticalFeature() : jobType_(VAL_UNSPECIFIED) {}

LanFaxVerticalFeature::~LanFaxVerticalFeature() = default;

HRESULT LanFaxVerticalFeature::HandleEnablePDEV(PDEVOBJ, XDevmode& settings, DEVINFO* devInfo,
                                                IPrintOemDriverPS* driver, std::uint32_t kindLow,
                                                std::uint32_t kindHigh, std::int32_t controllerFamily)
{
    driver_ = driver;
    capability_ = (static_cast<std::uint64_t>(kindHigh) << 32) | kindLow;
    controllerFamily_ = controllerFamily;
    if (settings.IsAttached() && !settings.IsAttributeBytesListEmpty()) {
        jobType_ = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE);
        // The fax goes to the printer as it is, never as a journal the spooler plays back.
        if (jobType_ == VAL_JOB_TYPE_FAX && devInfo != nullptr)
            devInfo->flGraphicsCaps |= GCAPS_DONTJOURNAL;
    }
    prologArmed_ = false;
    prologWritten_ = false;
    return 0;
}

HRESULT LanFaxVerticalFeature::ReleaseBuffers(PDEVOBJ)
{
    prolog_.reset();
    clientRecipients_.reset();
    options_.reset();
    driver_ = nullptr;
    return 0;
}

HRESULT LanFaxVerticalFeature::CopyFrom(LanFaxVerticalFeature& other)
{
    prologArmed_ = false;
    prologWritten_ = false;
    prolog_ = std::move(other.prolog_);
    clientRecipients_ = std::move(other.clientRecipients_);
    options_ = std::move(other.options_);
    other.prolog_.reset();
    other.clientRecipients_.reset();
    other.options_.reset();
    confirmationEmail_ = other.confirmationEmail_;
    return 0;
}

void LanFaxVerticalFeature::SetProductData(HANDLE printer, ProductData* productData, bool first, bool second)
{
    productData_ = productData;
    if (productData != nullptr) {
        controllerFamily_ = productData->GetControllerFamily(true);
        productId_ = productData->GetPrinterProductUniqueId();
    }
    InitializeForPrinter(printer, first, second);
}

void LanFaxVerticalFeature::InitializeForPrinter(HANDLE printer, bool, bool)
{
    printer_ = printer;
    Printer device(printer);
    printerName_ = device.GetPrinterName();
    portName_ = device.GetPrinterPort();
    preferenceKey_ = PreferenceKey();
    capability_ = PrintDriver::GetDriverCapability(printer, kCapabilityMask);
    try {
        driverName_ = PrintDriver::GetDriverName(printer);
    } catch (const ExceptionPrintDriverFailure&) {
        // The name is kept for the record only; a printer whose driver cannot be asked still faxes.
        driverName_ = CXString();
    }
    MakeFaxDataFilePath(printerName_);
}

CXString LanFaxVerticalFeature::PreferenceKey() const
{
    return TalvoUtilities::ConvertPrinterNameToRegistryKey(printerName_) + CXString(u"\\") +
           TalvoUtilities::GetLanFaxPreferencesKey();
}

void LanFaxVerticalFeature::MakeFaxDataFilePath(const CXString& printerName)
{
    const std::u16string& name = printerName.str();
    // The CRC of the name's UTF-16LE bytes, without the terminator.
    std::vector<std::uint8_t> bytes(name.size() * 2);
    for (std::size_t i = 0; i < name.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, name[i]);
    const unsigned crc = Crc32::GetCrc(bytes.data(), bytes.size());
    const User user{CXString(kUserData)};
    try {
        faxDataFilePath_ = CXString::Formatted(u"%s\\Talvo\\tfd%u.fax", user.GetUserApplicationDirectory(), crc);
    } catch (const ExceptionUserFailure&) {
        faxDataFilePath_ = CXString::Formatted(u"%s\\tfd%u.fax", user.GetUserProfileDirectory(), crc);
    }
}

bool LanFaxVerticalFeature::GetPreferenceFlag(std::int32_t featureId, bool& value, bool defaultValue, bool perPrinter)
{
    value = defaultValue;
    const char16_t* name = nullptr;
    switch (featureId) {
        case FEAT_PERSIST_FAX_RECIPIENTS:
            name = kPersistRecipients;
            break;
        case FEAT_PERSIST_FAX_COVER_SHEET_NOTES:
            name = kPersistCoversheetNotes;
            break;
        case FEAT_PERSIST_FAX_CONFIRMATION_EMAIL:
            name = kPersistConfirmationEmail;
            break;
        default:
            return false;
    }
    const CXString key = perPrinter ? preferenceKey_ : TalvoUtilities::GetLanFaxPreferencesKey();
    try {
        value = User(CXString(kUserData)).GetUserDataBooleanFromRegistry(key, CXString(name), defaultValue);
    } catch (const ExceptionRegistryRequest& fault) {
        // A registry that cannot answer keeps the default: nothing persists that was not asked for.
        fault.DisplayExceptionMessage(__FILE__, __LINE__, u"LanFaxVerticalFeature::GetPreferenceFlag", false);
    }
    return true;
}

std::vector<LanFaxClientRecipient> LanFaxVerticalFeature::ReadClientRecipients(const ByteBuffer& buffer)
{
    std::vector<LanFaxClientRecipient> recipients;
    if (buffer.size() < kRecipientCountSize)
        return recipients;
    const std::uint8_t* data = buffer.data();
    const std::size_t length = buffer.size();
    // Only the records that are there: the count is the client's word, the length the buffer's.
    const std::uint64_t announced = LittleEndian::ReadU32(data, length, 0);
    const std::uint64_t present = (length - kRecipientCountSize) / kRecipientRecordSize;
    const std::uint64_t count = std::min(announced, present);
    recipients.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t record = kRecipientCountSize + static_cast<std::size_t>(i) * kRecipientRecordSize;
        LanFaxClientRecipient recipient;
        recipient.faxNumber = ReadText(data, length, record + LanFaxClientRecipient::kFaxNumberOffset,
                                       LanFaxClientRecipient::kFaxNumberChars);
        recipient.mailbox = ReadText(data, length, record + LanFaxClientRecipient::kMailboxOffset,
                                     LanFaxClientRecipient::kMailboxChars);
        recipients.push_back(std::move(recipient));
    }
    return recipients;
}

LanFaxClientOptions LanFaxVerticalFeature::ReadClientOptions(const ByteBuffer& buffer)
{
    LanFaxClientOptions options;
    const std::uint8_t* data = buffer.data();
    const std::size_t length = buffer.size();
    if (length < kClientOptionsFixedSize)
        return options;
    options.reportMode = LittleEndian::ReadU32(data, length, 0);
    options.resolution = LittleEndian::ReadU32(data, length, 4);
    options.transmissionType = LittleEndian::ReadU32(data, length, 8);
    options.delayedSend = LittleEndian::ReadU8(data, length, 12) != 0;
    options.diallingPrefix = ReadText(data, length, LanFaxClientOptions::kPrefixOffset, LanFaxClientOptions::kPrefixChars);
    options.account = ReadText(data, length, LanFaxClientOptions::kAccountOffset, LanFaxClientOptions::kAccountChars);
    options.sendTime = ReadText(data, length, LanFaxClientOptions::kSendTimeOffset,
                                (length - LanFaxClientOptions::kSendTimeOffset) / 2);
    return options;
}

std::vector<LanFaxClientRecipient> LanFaxVerticalFeature::GetClientRecipients() const
{
    return clientRecipients_ ? ReadClientRecipients(*clientRecipients_) : std::vector<LanFaxClientRecipient>();
}

std::uint32_t LanFaxVerticalFeature::GetClientRecipientCount() const
{
    if (!clientRecipients_ || clientRecipients_->size() < kRecipientCountSize)
        return 0;
    return LittleEndian::ReadU32(clientRecipients_->data(), clientRecipients_->size(), 0);
}

LanFaxClientOptions LanFaxVerticalFeature::GetClientOptions() const
{
    return options_ ? ReadClientOptions(*options_) : LanFaxClientOptions();
}

ULONG LanFaxVerticalFeature::HandleClientEscape(SURFOBJ* surface, XOemPdev&, ULONG code, ULONG cjIn, const void* pvIn,
                                                ULONG cjOut, void* pvOut)
{
    if (code != OEMESC_SET_FAX_RECIPIENTS && code != OEMESC_SET_CLIENT_PROLOG_DATA &&
        code != OEMESC_SET_FAX_EXTRA_DATA && code != OEMESC_SET_FAX_CONFIRMATION_EMAIL) {
        if (pvOut != nullptr && cjOut >= 4)
            LittleEndian::WriteU32(static_cast<std::uint8_t*>(pvOut), cjOut, 0, 0);
        return static_cast<ULONG>(E_NOTIMPL);
    }
    HRESULT result = E_FAIL;
    const bool outputShape = (cjOut == 0 && pvOut == nullptr) || (cjOut == 1 && pvOut != nullptr);
    if (cjIn > 0 && pvIn != nullptr && outputShape) {
        const auto* in = static_cast<const std::uint8_t*>(pvIn);
        switch (code) {
            case OEMESC_SET_FAX_RECIPIENTS: {
                // The count must hold, and so must every record it announces (in 64 bits, no count wraps).
                if (!clientRecipients_ && cjIn >= kRecipientCountSize) {
                    const std::uint64_t count = LittleEndian::ReadU32(in, cjIn, 0);
                    if (kRecipientCountSize + count * kRecipientRecordSize <= cjIn) {
                        clientRecipients_.emplace(in, cjIn);
                        result = S_OK;
                    }
                }
                break;
            }
            case OEMESC_SET_CLIENT_PROLOG_DATA:
                if (!prolog_) {
                    prolog_.emplace(in, cjIn);
                    // After the prolog point the bytes go at once; whether they could be is not the escape's answer.
                    if (prologArmed_)
                        WriteClientBuffer(surface != nullptr ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr);
                    result = S_OK;
                }
                break;
            case OEMESC_SET_FAX_CONFIRMATION_EMAIL: {
                ByteBuffer text(in, cjIn);
                text.appendByte(0);
                confirmationEmail_ = text.getAsStringValueFromAnsiBuffer();
                result = S_OK;
                break;
            }
            case OEMESC_SET_FAX_EXTRA_DATA:
                if (!options_ && cjIn >= kClientOptionsFixedSize) {
                    options_.emplace(in, cjIn);
                    result = S_OK;
                }
                break;
        }
    }
    if (pvOut != nullptr && cjOut == 1)
        *static_cast<std::uint8_t*>(pvOut) = result == S_OK ? 1 : 0;
    return static_cast<ULONG>(result);
}

HRESULT LanFaxVerticalFeature::Handle_PSINJECT_BEGINPROLOG(PDEVOBJ pdevobj, XOemPdev& pdev)
{
    prologArmed_ = true;
    if (prologWritten_)
        return S_OK;
    if (!prolog_) {
        // No prolog by now: one that comes after a later page's prolog is too late to be written.
        prologWritten_ = pdev.GetPageCount() > 1;
        return S_OK;
    }
    return WriteClientBuffer(pdevobj);
}

HRESULT LanFaxVerticalFeature::WriteClientBuffer(PDEVOBJ pdevobj)
{
    if (prologWritten_)
        return E_FAIL;
    if (!prolog_ || prolog_->empty()) {
        const XOemPdev* pdev = pdevobj != nullptr ? XOemPdev::FromPdevobj(pdevobj) : nullptr;
        prologWritten_ = pdev != nullptr && pdev->GetPageCount() > 1;
        return E_FAIL;
    }
    if (driver_ == nullptr)
        return E_FAIL;
    DWORD written = 0;
    const HRESULT result = driver_->DrvWriteSpoolBuf(pdevobj, prolog_->data(), static_cast<DWORD>(prolog_->size()),
                                                     &written);
    prolog_.reset();
    prologWritten_ = true;
    return result;
}

void LanFaxVerticalFeature::ReportDamagedFile(const CXString& what) const
{
    const char16_t* method = u"LanFaxVerticalFeature::ReadFaxDataFile";
    GetExceptionInvalidData(CXString::Formatted(u"fax data file \"%s\": %s; it counts as empty", faxDataFilePath_, what),
                            __FILE__, __LINE__, CXString(method), ExecutionContextStack::Current())
        .DisplayExceptionMessage(__FILE__, __LINE__, method, false);
}

void LanFaxVerticalFeature::FreeFileData()
{
    fileRecipients_.clear();
    fileRecipientsRead_ = false;
    coverSheetNote_ = CXString();
    confirmationEmail_ = CXString();
}

bool LanFaxVerticalFeature::ReadFaxDataFile(bool recipients, bool email, bool coverNote, bool familyFix)
{
    clientRecipients_.reset();
    FreeFileData();
    const CXString& file = faxDataFilePath_;
    UTF8Ini::FileState state = UTF8Ini::FileState::Missing;
    if (!file.IsEmpty()) {
        CXString fault;
        state = ini_.GetFileState(file, &fault);
        if (state == UTF8Ini::FileState::Unreadable) {
            ReportDamagedFile(fault);
            return false;
        }
    }
    const int version =
        state == UTF8Ini::FileState::Readable ? ini_.GetPrivateProfileIntW(kGeneral, kVersion, -1, file) : -1;
    if (version < kFirstReadVersion) {
        WriteFaxDataFile();
        FreeFileData();
        return false;
    }

    // Every count and length is checked before anything is read: the file is the user's to write.
    const int count = recipients ? ini_.GetPrivateProfileIntW(kGeneral, kRecipientCount, 0, file) : 0;
    if (count < 0 || count > kMaxFileRecipients) {
        ReportDamagedFile(CXString::Formatted(u"its recipient count %d is outside 0 to %d", count, kMaxFileRecipients));
        return false;
    }
    const int noteSize = coverNote ? ini_.GetPrivateProfileIntW(kCoverSheetNote, kNoteSize, 0, file) : 0;
    const int emailLength = email && version >= kFirstEmailVersion
                                ? ini_.GetPrivateProfileIntW(kConfirmationEmail, kEmailLength, 0, file)
                                : 0;
    for (const auto& [what, size] : {std::pair{u"cover sheet note", noteSize}, std::pair{u"e-mail text", emailLength}}) {
        if (size < 0 || size > kMaxFileTextBytes) {
            ReportDamagedFile(CXString::Formatted(u"its %s size %d is outside 0 to %d", what, size, kMaxFileTextBytes));
            return false;
        }
    }

    if (noteSize > 0)
        coverSheetNote_ = ReadTextStruct(ini_, kCoverSheetNote, kNoteText, noteSize, file);
    if (recipients) {
        fileRecipientsRead_ = true;
        std::vector<std::uint8_t> record(LanFaxFileRecipient::kSize);
        for (int k = 1; k <= count; ++k) {
            // A record that cannot be read, or has no name or number, is dropped and not counted.
            if (!ini_.GetPrivateProfileStructW(kRecipients, CXString::Formatted(kRecipientKey, k), record.data(),
                                               record.size(), file))
                continue;
            LanFaxFileRecipient recipient = LanFaxFileRecipient::FromBytes(record.data());
            if (recipient.name.IsEmpty() || recipient.faxNumber.IsEmpty())
                continue;
            if (controllerFamily_ == VAL_CONTROLLER_FAMILY_FERNEL && familyFix) {
                std::u16string number = recipient.faxNumber.str();
                std::replace(number.begin(), number.end(), u',', u'-');
                recipient.faxNumber = CXString(number.substr(0, kFixedFaxNumberChars));
            }
            fileRecipients_.push_back(std::move(recipient));
        }
    }
    if (emailLength > 0)
        confirmationEmail_ = ReadTextStruct(ini_, kConfirmationEmail, kEmailRecipients, emailLength, file);
    return true;
}

void LanFaxVerticalFeature::SetFaxFeatures(DataModelFeatureServices* services, bool coverNote, bool email)
{
    try {
        if (services != nullptr) {
            ListOfFeaturesRef root = services->GetRootListOfFeatures();
            ListOfFeaturesRef fax = root.GetListOfFeatures(FEAT_FAX);
            if (fax.IsSupported() && fax.IsSpecified()) {
                services->BeginMassSet();
                try {
                    const StringFeatureRef prefixRef = fax.GetStringFeature(FEAT_FAX_DIALING_PREFIX);
                    const CXString prefix = prefixRef.IsSupported() ? prefixRef.GetValue() : CXString();
                    if (fileRecipientsRead_) {
                        const ListOfValuesRef list = fax.GetListOfValues(FEAT_FAX_RECIPIENTS);
                        if (list.GetNumItems() > 0)
                            list.DeleteAllItems();
                        for (const LanFaxFileRecipient& recipient : fileRecipients_) {
                            const ListOfFeaturesRef item = list.CreateListOfFeatures();
                            item.GetStringFeature(FEAT_FAX_RECIPIENT_NAME).SetValue(recipient.name);
                            item.GetStringFeature(FEAT_FAX_RECIPIENT_NUMBER)
                                .SetValue(prefix.IsEmpty() ? recipient.faxNumber
                                                           : CXString::Formatted(u"%s-%s", prefix, recipient.faxNumber));
                            item.GetStringFeature(FEAT_FAX_RECIPIENT_DETAIL_1).SetValue(recipient.text381);
                            item.GetStringFeature(FEAT_FAX_RECIPIENT_DETAIL_2).SetValue(recipient.text382);
                            item.GetStringFeature(FEAT_FAX_RECIPIENT_DETAIL_3).SetValue(recipient.text383);
                            item.GetIntegerFeature(FEAT_FAX_RECIPIENT_ENTRY)
                                .SetValue(recipient.value384, recipient.value384 != 0);
                        }
                    }
                    if (coverNote)
                        fax.GetStringFeature(FeatureIdWithContext({FEAT_FAX_COVER_SHEET, FEAT_FAX_COVER_SHEET_NOTE}))
                            .SetValue(coverSheetNote_);
                    if (email && services->IsFeatureSupported(
                                     FeatureIdWithContext({FEAT_FAX, FEAT_FAX_CONFIRMATION_EMAIL}), false)) {
                        const CXString normalized = NormalizeRecipientList(confirmationEmail_);
                        fax.GetStringFeature(FEAT_FAX_CONFIRMATION_EMAIL)
                            .SetValue(confirmationEmail_.IsEmpty() ? confirmationEmail_ : normalized);
                    }
                } catch (...) {
                    services->EndMassSet();
                    throw;
                }
                services->EndMassSet();
            }
        }
    } catch (...) {
        FreeFileData();
        throw;
    }
    FreeFileData();
}

void LanFaxVerticalFeature::WriteFaxDataFile()
{
    const CXString& file = faxDataFilePath_;
    if (file.IsEmpty() || !OperatingSystem::IsFileExists(file))
        return;
    preferenceKey_ = PreferenceKey();
    bool persist = false;
    GetPreferenceFlag(FEAT_PERSIST_FAX_RECIPIENTS, persist, false, true);
    SetPersistRecipients(persist);
    GetPreferenceFlag(FEAT_PERSIST_FAX_COVER_SHEET_NOTES, persist, false, true);
    SetPersistCoversheetNotes(persist);
    GetPreferenceFlag(FEAT_PERSIST_FAX_CONFIRMATION_EMAIL, persist, false, true);
    SetPersistConfirmationEmail(persist);

    OperatingSystem::SetFileReadonlyHidden(file, false);
    if (!persistRecipients_ && !persistCoversheetNotes_ && !persistConfirmationEmail_) {
        OperatingSystem::DeleteFileW(file);
        return;
    }
    const char16_t empty[1] = {0};
    if (!persistRecipients_) {
        ini_.WritePrivateProfileIntW(kGeneral, kRecipientCount, 0, file);
        ini_.WritePrivateProfileStringW(kRecipients, nullptr, nullptr, file);
    }
    if (!persistCoversheetNotes_) {
        coverSheetNote_ = CXString();
        ini_.WritePrivateProfileIntW(kCoverSheetNote, kNoteSize, 2, file);
        ini_.WritePrivateProfileStructW(kCoverSheetNote, kNoteText, empty, 2, file);
    }
    if (!persistConfirmationEmail_) {
        confirmationEmail_ = CXString();
        ini_.WritePrivateProfileIntW(kConfirmationEmail, kEmailLength, 2, file);
        ini_.WritePrivateProfileStructW(kConfirmationEmail, kEmailRecipients, empty, 2, file);
    }
    OperatingSystem::SetFileReadonlyHidden(file, true);
}
