// The user's passcode database: the secure-print and saved-job passcodes kept, encrypted for the
// user (DataEncrypter), between jobs. One database ("PasscodeDatabase") serves all of the user's
// printers; a printer points at its entry by the index under its own sub-key. Passcodes that older
// driver versions kept per controller family are moved into the database the first time they are
// needed. Every change of the stored values is one change of the state store, made over the values
// as they are at that moment, so that jobs of the same user running at once lose nothing.
// Passcodes are never logged.
#pragma once

#include "passcodes/Passcodes.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstdint>
#include <vector>

class DataModelFeatureServices;

// One entry of the database.
struct PasscodeRecord {
    std::int32_t index = 0;
    CXString label;
    ByteBuffer encryptedPasscode;  // as DataEncrypter::EncryptString made it

    friend bool operator==(const PasscodeRecord&, const PasscodeRecord&) = default;
};

// How the user's passcodes are kept, as the manager knows it.
enum PasscodeManagementState : int {
    PASSCODE_STATE_UNKNOWN = 0,      // before the stored settings are read
    PASSCODE_STATE_NO_LEGACY = 1,    // no older value was found; this object looks no more
    PASSCODE_STATE_UNDECIDED = 2,    // "PasscodeManagement" absent or negative
    PASSCODE_STATE_SHARED = 3,       // one passcode for all printers
    PASSCODE_STATE_PER_PRINTER = 4,  // a passcode per printer
};

class PasscodeManager {
public:
    // Over the data model's settings services (kept; they must outlive the manager): its printer
    // (option FEAT_PRINTER_NAME, else the printer of the model's application services), its passcode
    // rules; then reads the database and the stored settings.
    explicit PasscodeManager(DataModelFeatureServices& services);
    ~PasscodeManager();
    PasscodeManager(const PasscodeManager&) = delete;
    PasscodeManager& operator=(const PasscodeManager&) = delete;

    // GetPasscode for FEAT_SECURE_PRINT_PASSCODE and for FEAT_SAVED_JOB_PASSCODE.
    CXString GetSecurePrintPasscode(int controllerFamily);
    CXString GetSavedJobPasscode(int controllerFamily);
    // The printer's plain passcode for the feature, or empty text: its own entry, else the shared
    // one, else an older passcode of the controller family, moved into the database. Only a
    // passcode that decrypts and keeps the printer's rules for the feature is handed out; a stored
    // one that does not is answered empty and left as it is. An older passcode is moved only while
    // the database holds no entry it would go into, so no read ever replaces a stored passcode.
    CXString GetPasscode(int feature, int controllerFamily);
    // The older encrypted passcode of the family for the feature when it decrypts and keeps the
    // rules; else empty bytes. The older values are read, never written.
    ByteBuffer ReadLegacyPasscode(int feature, int controllerFamily) const;
    // Adds (PASSCODE_STATE_PER_PRINTER: a new entry with the next index) or replaces (otherwise: the
    // first entry's passcode) the passcode and points the printer at it, in one change of the
    // stored values made over the database as it is stored now.
    void StorePasscode(const CXString& label, const ByteBuffer& encryptedPasscode, int mode);

    // Reads "PasscodeDatabase" into the entries; an absent, unreadable or damaged value counts as
    // an empty database.
    void LoadPasscodeDatabase();
    // Writes the entries to "PasscodeDatabase"; false, with the entries kept in memory, when the
    // store refuses.
    bool SavePasscodeDatabase();
    // Reads the printer's entry index and the management state.
    void ReadPasscodeSettings();

    int GetManagementState() const { return state_; }
    std::int32_t GetPrinterEntryIndex() const { return printerIndex_; }
    const std::vector<PasscodeRecord>& GetEntries() const { return entries_; }
    const CXString& GetPrinterName() const { return printerName_; }

    // The entries of a "PasscodeDatabase" value: u32 count, then per entry an i32 index, the label
    // (UTF-16 text) and the encrypted passcode, each as a length-prefixed byte stream. A value that
    // ends early, or whose count or lengths run past its end, throws ExceptionInvalidData naming the
    // entry and the offset; bytes after the last entry are ignored.
    static std::vector<PasscodeRecord> ParsePasscodeDatabase(const ByteBuffer& value);
    // The value of the entries, in their order.
    static ByteBuffer FormatPasscodeDatabase(const std::vector<PasscodeRecord>& entries);

private:
    void Initialize();
    // The plain text of an entry's passcode when it decrypts and keeps the rules for the feature.
    CXString ValidPasscodeOf(const PasscodeRecord& entry, int feature) const;
    // The answer of the entries as read: the printer's own entry when it has an index (true, the
    // passcode possibly empty), else the shared entry when it keeps the rules (true); false when
    // they give none.
    bool AnswerFromEntries(int feature, CXString& passcode) const;
    // Moves an older passcode into the database when, as stored now, it holds no entry for it;
    // false, with what is stored now read in, when another job has put one there meanwhile.
    bool MigrateLegacyPasscode(const ByteBuffer& encryptedPasscode);
    // The steps of a store over entries just read; false when the database could not be written.
    bool StoreInChange(const CXString& label, const ByteBuffer& encryptedPasscode, int mode);
    CXString PrinterSubKey() const;

    DataModelFeatureServices& services_;
    HANDLE printer_ = nullptr;
    PasscodeRules rules_;
    CXString printerName_;
    int state_ = PASSCODE_STATE_UNKNOWN;
    std::int32_t printerIndex_ = -1;
    std::vector<PasscodeRecord> entries_;
};

// The label when it is not empty; else the text "Passcode " (text resource
// TEXT_PASSCODE_LABEL) followed by the index in decimal.
CXString MakePasscodeLabel(const CXString& label, std::int32_t index);
