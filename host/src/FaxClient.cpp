#include "host/FaxClient.h"

#include "host/OutsideInput.h"

#include "platform/Files.h"
#include "t2util/CXString.h"
#include "t2util/Crc32.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"
#include "t2util/TalvoException.h"
#include "t2util/UTF8Ini.h"
#include "t2util/User.h"

#include <string_view>

namespace host {

namespace {

constexpr std::string_view kRecipientSetting = "FAX_RECIPIENT";
constexpr std::string_view kNoteSetting = "FAX_COVER_SHEET_NOTE";

// The records: the escape's recipient (102 bytes), the options' fixed part, the file's recipient.
constexpr std::size_t kClientRecipientSize = 102;
constexpr std::size_t kClientMailboxOffset = 94;
constexpr std::size_t kOptionsSize = 60;  // the fixed part and an empty send time
constexpr std::size_t kFileRecipientSize = 504;
constexpr std::size_t kFileNameOffset = 4;
constexpr std::size_t kFileNumberOffset = 68;
constexpr int kFileVersion = 6;

// The client's defaults: no report, fine resolution, automatic transmission, sent at once.
constexpr std::uint32_t kReportOff = 8220;
constexpr std::uint32_t kResolutionFine = 8111;
constexpr std::uint32_t kTransmissionAutomatic = 8101;

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::u16string Field(std::string_view text, std::size_t most, const char* what, const std::string& where)
{
    if (!IsUtf8(std::string(text)))
        throw InputError(where + "the " + what + " is not UTF-8");
    const std::u16string field = CXString::FromMultiByte(text, 65001).str();
    if (field.size() > most)
        throw InputError(where + "the " + what + " holds " + std::to_string(field.size()) +
                         " characters, more than the " + std::to_string(most) + " it may");
    return field;
}

void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), offset + 2 * i, text[i]);
}

std::vector<std::uint8_t> TextWithNull(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes(2 * (text.size() + 1), 0);
    PutText(bytes, 0, text);
    return bytes;
}

}  // namespace

bool FaxClient::IsFaxSetting(std::string_view name)
{
    return name == kRecipientSetting || name == kNoteSetting;
}

FaxClientData FaxClient::Parse(const std::string& text, const std::string& sourceName)
{
    FaxClientData data;
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(std::string_view(text.data() + start, end - start));
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        const std::string where = Printable(sourceName) + ":" + std::to_string(number) + ": " + std::string(name) + ": ";
        if (name == kNoteSetting) {
            if (data.coverSheetNote)
                throw InputError(where + "the note is given twice");
            std::string_view note = value;
            if (note.size() >= 2 && note.front() == '"' && note.back() == '"')
                note = note.substr(1, note.size() - 2);
            data.coverSheetNote = Field(note, kNoteChars, "note", where);
        } else if (name == kRecipientSetting) {
            // "name; number" or "name; number; mailbox".
            std::vector<std::string_view> parts;
            std::size_t from = 0;
            for (;;) {
                const std::size_t semicolon = value.find(';', from);
                parts.push_back(Trim(value.substr(from, semicolon == std::string_view::npos ? value.npos
                                                                                             : semicolon - from)));
                if (semicolon == std::string_view::npos)
                    break;
                from = semicolon + 1;
            }
            if (parts.size() < 2 || parts.size() > 3 || parts[1].empty())
                throw InputError(where + "expected \"name; number\" or \"name; number; mailbox\", found " +
                                 Quoted(value));
            if (data.recipients.size() == kMostRecipients)
                throw InputError(where + "more than " + std::to_string(kMostRecipients) + " recipients");
            FaxRecipient recipient;
            recipient.name = Field(parts[0], kNameChars, "name", where);
            recipient.number = Field(parts[1], kNumberChars, "number", where);
            if (parts.size() == 3)
                recipient.mailbox = Field(parts[2], kMailboxChars, "mailbox", where);
            data.recipients.push_back(std::move(recipient));
        }
    }
    return data;
}

std::u16string FaxClient::DataFilePath(const std::u16string& printerName)
{
    std::vector<std::uint8_t> bytes(printerName.size() * 2);
    PutText(bytes, 0, printerName);
    const unsigned crc = Crc32::GetCrc(bytes.data(), bytes.size());
    const User user{CXString(u"PrinterDriver")};
    try {
        return CXString::Formatted(u"%s\\Talvo\\tfd%u.fax", user.GetUserApplicationDirectory(), crc).str();
    } catch (const ExceptionUserFailure&) {
        return CXString::Formatted(u"%s\\tfd%u.fax", user.GetUserProfileDirectory(), crc).str();
    }
}

void FaxClient::WriteDataFile(const std::u16string& printerName, const FaxClientData& data)
{
    const CXString file(DataFilePath(printerName));
    const std::u16string& path = file.str();
    OperatingSystem::CreateDirectoryW(CXString(path.substr(0, path.find_last_of(u'\\'))));
    // The last job's file, kept read-only by the plug-in, gives way to this job's.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
    UTF8Ini ini;
    bool written = ini.WritePrivateProfileIntW(u"General", u"Version", kFileVersion, file) &&
                   ini.WritePrivateProfileIntW(u"General", u"Recipients", static_cast<int>(data.recipients.size()), file);
    for (std::size_t k = 0; written && k < data.recipients.size(); ++k) {
        std::vector<std::uint8_t> record(kFileRecipientSize, 0);
        PutText(record, kFileNameOffset, data.recipients[k].name);
        PutText(record, kFileNumberOffset, data.recipients[k].number);
        written = ini.WritePrivateProfileStructW(u"Recipients", CXString::Formatted(u"Recipient_%d", int(k + 1)),
                                                 record.data(), record.size(), file);
    }
    const std::vector<std::uint8_t> note = TextWithNull(data.coverSheetNote.value_or(u""));
    written = written && ini.WritePrivateProfileIntW(u"Cover Sheet Note", u"Size", static_cast<int>(note.size()), file) &&
              ini.WritePrivateProfileStructW(u"Cover Sheet Note", u"Text", note.data(), note.size(), file);
    if (!written)
        throw HostError("cannot write the fax data file " + Quoted(file.ToUtf8()));
}

std::vector<std::uint8_t> FaxClient::RecipientsInput(const std::vector<FaxRecipient>& recipients)
{
    std::vector<std::uint8_t> bytes(4 + recipients.size() * kClientRecipientSize, 0);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, static_cast<std::uint32_t>(recipients.size()));
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        const std::size_t record = 4 + i * kClientRecipientSize;
        PutText(bytes, record, recipients[i].number.substr(0, kNumberChars));
        PutText(bytes, record + kClientMailboxOffset, recipients[i].mailbox.substr(0, kMailboxChars));
    }
    return bytes;
}

std::vector<std::uint8_t> FaxClient::DefaultOptionsInput()
{
    std::vector<std::uint8_t> bytes(kOptionsSize, 0);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, kReportOff);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 4, kResolutionFine);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 8, kTransmissionAutomatic);
    return bytes;
}

bool FaxClient::SendEscapes(DeviceContext& dc, const FaxClientData& data)
{
    if (data.recipients.empty())
        return true;
    std::vector<std::uint8_t> taken(1, 0);
    const bool recipients = dc.Escape(kSetRecipients, RecipientsInput(data.recipients), &taken) == 0 && taken[0] == 1;
    // A PDEV keeps the options of its first document for the later ones: a refusal is no fault.
    dc.Escape(kSetOptions, DefaultOptionsInput(), &taken);
    return recipients;
}

}  // namespace host
