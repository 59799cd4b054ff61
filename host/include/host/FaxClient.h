// FaxClient: what the LAN-fax client component gives a fax job, played for renps-print and the
// tests. The recipients and the cover-sheet note of a job's settings file ("FAX_RECIPIENT = name;
// number[; mailbox]", "FAX_COVER_SHEET_NOTE = text", docs/job-settings.md) go, as the client hands
// them over, into the user's fax data file of the printer (an INI file in UTF-8) before the job,
// and to the plug-in by its private escapes (recipients, and the fax options with the client's
// defaults) once the document has started.
//
// The records are written here by their layout, not with the plug-in's code, so that a test checks
// the plug-in against the layout.
#pragma once

#include "host/DeviceContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct FaxRecipient {
    std::u16string name;     // at most kNameChars characters
    std::u16string number;   // 1 to kNumberChars characters
    std::u16string mailbox;  // at most kMailboxChars characters; empty: none
};

struct FaxClientData {
    std::vector<FaxRecipient> recipients;
    std::optional<std::u16string> coverSheetNote;

    bool IsEmpty() const { return recipients.empty() && !coverSheetNote; }
};

class FaxClient {
public:
    static constexpr std::size_t kNameChars = 31;
    static constexpr std::size_t kNumberChars = 46;
    static constexpr std::size_t kMailboxChars = 3;
    static constexpr std::size_t kNoteChars = 1024;
    static constexpr std::size_t kMostRecipients = 1000;

    // The private escapes of the client.
    static constexpr ULONG kSetRecipients = 0xF43575CC;
    static constexpr ULONG kSetOptions = 0xF43575CF;

    // Whether a settings line's name is one of the fax client's (the settings parser leaves those).
    static bool IsFaxSetting(std::string_view name);
    // The fax lines of a settings text. A malformed line, a field too long, a note given twice or
    // more than kMostRecipients recipients throw InputError naming the source and the line.
    static FaxClientData Parse(const std::string& text, const std::string& sourceName);

    // The user's fax data file of the printer, as the plug-in looks for it.
    static std::u16string DataFilePath(const std::u16string& printerName);
    // Writes the data file (version 6) with the recipients and the note, over any file there; throws
    // HostError when it cannot be written.
    static void WriteDataFile(const std::u16string& printerName, const FaxClientData& data);
    // Hands the recipients and the default options to the plug-in; false when it refused the
    // recipients. The options are taken once per PDEV: a later document's are refused and the
    // first ones stay.
    static bool SendEscapes(DeviceContext& dc, const FaxClientData& data);

    // The escapes' inputs, by the records' layouts.
    static std::vector<std::uint8_t> RecipientsInput(const std::vector<FaxRecipient>& recipients);
    static std::vector<std::uint8_t> DefaultOptionsInput();
};

}  // namespace host
