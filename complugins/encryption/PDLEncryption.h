// PDLEncryption: encrypts the page-description part of a job as it is written, block by block.
// The job's PJL header, up to and including the line feed that ends its "@PJL ENTER LANGUAGE"
// line, goes out in clear, so that the printer can read its settings; everything after it up to
// the next UEL (ESC "%-12345X") is one encrypted message of the utility library's OpenSSL (the
// layout of "openssl enc -aes-256-cbc -pbkdf2"), closed just before the UEL; the UEL and whatever
// follows it go out in clear. One object per PDEV (XOemPdev::GetPdlEncryption).
//
// A job's life in the object:
//   - its decisions: SetActive (encrypt or not), the key (SetPassPhrase from the job's passcode, or
//     the key set-up of the job ticket below), SetPassThrough (send unchanged);
//   - its blocks: HandleWritePrinter, for every block that goes to the printer or, in to-file
//     mode, into an encrypted copy of a spool file;
//   - its end: Flush, which writes what is still held back and makes the object ready for the next
//     job: header phase, nothing pending, encryption off, the shared pass phrase, no key. So every
//     job decides for itself; nothing of one job is written again in the next.
// A job that is to be encrypted and cannot be (its header never ends, its key was set up for a
// ticket that was never built, the cipher fails) fails: E_FAIL and one report, nothing more of it
// is written, and it never goes out in clear or under a key the printer cannot have.
//
// Key set-up by the job ticket, in this order (the key takes effect only with CommitKey):
//   GenerateGuidKey(key)     a new GUID; opens the job's key set-up
//   GetSalt(salt, true)      with full encryption headers: the salt for the ticket, then SetEmitSalt(false)
//   WrapKeyText(text)        the key text wrapped under the shared pass phrase, for the ticket; the
//                            text becomes the pass phrase the job is encrypted under
//   CommitKey()              once the ticket that carries the wrapped key has been built
// A set-up that is opened and not committed when the job's header ends fails the job.
//
// Calls come on the core driver's thread for the PDEV. Every write is serialised with the other
// processes that print to the same printer through a named mutex per printer.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DataModelFeatureServices;
class HorspoolMatch;
class OpenSSL;
class XMutex;

class PDLEncryption {
public:
    // The longest PJL header searched for its end; a longer one fails the job.
    static constexpr std::size_t kMaxHeaderLength = std::size_t{4} << 20;
    // The mutex wait: a try every 100 ms for 10 s.
    static constexpr DWORD kMutexRetryMs = 100;
    static constexpr DWORD kMutexTimeoutMs = 10000;

    PDLEncryption();
    ~PDLEncryption();
    PDLEncryption(const PDLEncryption&) = delete;
    PDLEncryption& operator=(const PDLEncryption&) = delete;

    // Takes over the state of the object of the PDEV being replaced (ResetPDEV), so that its job
    // goes on here: the decisions, the key (and the key being set up), the phase and the search
    // start, the pass-through flag, the printer name; the cipher and the pending bytes are shared
    // from then on. The searchers are made anew.
    void CopyFrom(const PDLEncryption& other);

    // The cipher of the key being set up, or else of the job's key, made on first use (a new salt
    // for each key); its emit-salt flag is set to the key's at every call.
    OpenSSL& GetCipher();

    // Whether the job is encrypted. Turning it off does not clear a failure of the job.
    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    // A pass-through job goes out unchanged, whatever was decided or set up for it. Set at the first
    // block of every job.
    void SetPassThrough(bool passThrough) { passThrough_ = passThrough; }
    bool IsPassThrough() const { return passThrough_; }

    // The pass phrase the job is encrypted under (of the key being set up, while one is). The empty
    // text is refused: the shared pass phrase stands in for it.
    void SetPassPhrase(const CXString& passPhrase);
    // Whether messages carry their salt ("Salted__" and the salt); true for each new key.
    void SetEmitSalt(bool emit);

    // Key set-up (see above). GenerateGuidKey: key becomes the UTF-16LE bytes of a new GUID's text
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its terminating zero (78 bytes), and a key set-up
    // opens; false (and nothing opened) when no GUID can be made.
    bool GenerateGuidKey(std::vector<BYTE>& key);
    // The salt of the key being set up, with its emit-salt flag set to emit.
    void GetSalt(ByteBuffer& salt, bool emit);
    // Turns encryption on and answers the key text encrypted under the shared pass phrase (one
    // OpenSSL message with the key's salt, which it carries when the key emits it). The key text
    // becomes the key's pass phrase. A failure answers no bytes, is reported and fails the job.
    ByteBuffer WrapKeyText(const CXString& keyText);
    // The machine-wide switch of full encryption headers: the REG_DWORD "EmitFullEncryptionHeaders"
    // under HKEY_LOCAL_MACHINE "Software\Talvo\PdlEncryption", true when not 0; false when the key
    // or the value is missing or of another type. With it the ticket carries the salt and the
    // stream does not (SetEmitSalt(false)).
    static bool AreFullEncryptionHeadersOn();
    // The key set up and wrapped becomes the job's key. False, with a report, when there is none,
    // or when the job's encrypted part has begun already (then the job fails).
    bool CommitKey();

    // Writes count bytes to the printer (WritePrinter) or, with WriteToFile, to a file (WriteFile),
    // all of them: a short write goes on with the rest. 0 bytes succeed at once. S_OK, with the
    // bytes added to total; E_FAIL when a write fails or makes no progress.
    HRESULT WriteToPrinter(HANDLE printer, const void* bytes, DWORD count, DWORD& total);
    HRESULT WriteToFile(HANDLE file, const void* bytes, DWORD count, DWORD& total);

    // One block of the job, to the printer handle, or with toFile to the file handle. Unchanged
    // when encryption is off or the job is in pass-through (written then grows by what went out);
    // else as above, bytes being held back while a keyword or UEL may be cut by the block's end
    // (written then becomes count). E_FAIL when the printer's mutex is not had within 10 s (the
    // block is dropped), a write fails, or the job fails. written may be null.
    HRESULT HandleWritePrinter(HANDLE handle, const void* bytes, DWORD count, DWORD* written, bool toFile);

    // The job's end, called by the write path when the job has been written and by the loops that
    // stream a spool file when its end is reached, with the handle and mode of the job's blocks.
    // Writes what the encrypted part still holds back, closed with the cipher's final block (or, when
    // the UEL is among it, as a block would), then readies the object for the next job (see above).
    // S_OK when everything went out; E_FAIL, with a report, when the job's header never ended (none
    // of it is sent), a write failed, the cipher failed, the job had failed before, or the mutex was
    // not had. Safe to call when nothing is pending or no job was written.
    HRESULT Flush(HANDLE handle, bool toFile);

private:
    enum class Phase { Header, Body, Trailer };

    // What a job is encrypted under.
    struct JobKey {
        CXString passPhrase;              // empty: the shared pass phrase
        std::shared_ptr<OpenSSL> cipher;  // made on first use
        bool emitSalt = true;
    };

    JobKey& CurrentKey_Helper();
    // Takes the printer's mutex; a failure is reported, naming the block of blockLength (or the
    // job's end) that is not written.
    bool TakeMutex_Helper(const char16_t* method, std::optional<DWORD> blockLength);
    HRESULT Write_Helper(HANDLE handle, const void* bytes, std::size_t count, DWORD& total, bool toFile);
    HRESULT WriteBlock_Helper(HANDLE handle, const std::uint8_t* bytes, DWORD count, DWORD* written, bool toFile);
    HRESULT WriteClear_Helper(HANDLE handle, const std::uint8_t* bytes, DWORD count, DWORD* written, bool toFile);
    HRESULT EncryptPending_Helper(HANDLE handle, bool toFile, bool end);
    std::int64_t FindHeaderEnd_Helper();
    bool IsLineStart_Helper(std::size_t offset) const;
    void NoteClearOutput_Helper(const std::uint8_t* bytes, std::size_t count);
    void RemovePending_Helper(std::size_t count);
    void RequireKey_Helper();
    void MakeSearchers_Helper();
    void FailJob_Helper();
    void ResetJob_Helper();

    std::int32_t searchStart_ = 0;
    bool active_ = false;
    Phase phase_ = Phase::Header;
    std::unique_ptr<HorspoolMatch> keywordSearch_;
    std::unique_ptr<HorspoolMatch> lineFeedSearch_;
    std::unique_ptr<HorspoolMatch> uelSearch_;
    std::shared_ptr<ByteBuffer> pending_;
    CXString printerName_;
    JobKey key_;
    std::optional<JobKey> preparedKey_;  // being set up by the ticket, not yet committed
    bool preparedKeyWrapped_ = false;
    bool passThrough_ = false;
    std::int32_t cipherMode_ = 1;
    bool jobFailed_ = false;
    bool lineStartBefore_ = true;  // the first pending byte starts a line
    // The printer's write mutex, opened for the printer name it was made for and taken per call.
    std::unique_ptr<XMutex> mutex_;
    CXString mutexPrinterName_;
};

// Whether the data model offers PDL encryption: it has the job passcode (960) and the job type (36),
// and the job type allows secure print (7891).
bool IsPdlEncryptionAvailable(DataModelFeatureServices& services);
