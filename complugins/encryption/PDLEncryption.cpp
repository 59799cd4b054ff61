#include "encryption/PDLEncryption.h"

#include "platform/Files.h"
#include "platform/Guid.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2util/BuiltInSecrets.h"
#include "t2util/DataModelIds.h"
#include "t2util/HorspoolMatch.h"
#include "t2util/OpenSSL.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"
#include "t2util/XMutex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kKeyword[] = "@PJL ENTER LANGUAGE";
constexpr std::size_t kKeywordLength = sizeof kKeyword - 1;
constexpr char kUel[] = "\x1b%-12345X";
constexpr std::size_t kUelLength = sizeof kUel - 1;
static_assert(kKeywordLength == 19 && kUelLength == 9);

constexpr char16_t kMutexPurpose[] = u"PDLEncryption_HandleWritePrinter";

// Reports a failure that is not thrown: the callers of the key set-up get their answer in the
// result, and the report says why.
void Report(const char16_t* method, const CXString& message)
{
    GetExceptionDataEncrypterFailure(message, __FILE__, __LINE__, CXString(method), ExecutionContextStack::Current())
        .DisplayExceptionMessage(__FILE__, __LINE__, method, false);
}

// Lets go of a mutex when the call returns.
class MutexRelease {
public:
    explicit MutexRelease(XMutex& mutex) : mutex_(mutex) {}
    ~MutexRelease() { mutex_.Release(); }
    MutexRelease(const MutexRelease&) = delete;
    MutexRelease& operator=(const MutexRelease&) = delete;

private:
    XMutex& mutex_;
};

}  // namespace

PDLEncryption::PDLEncryption() = default;

PDLEncryption::~PDLEncryption() = default;

void PDLEncryption::CopyFrom(const PDLEncryption& other)
{
    active_ = other.active_;
    cipherMode_ = other.cipherMode_;
    phase_ = other.phase_;
    searchStart_ = other.searchStart_;
    passThrough_ = other.passThrough_;
    printerName_ = other.printerName_;
    // The key with its cipher and its emit-salt flag: a salt the ticket has given must stay out
    // of the stream that this object goes on with.
    key_ = other.key_;
    preparedKey_ = other.preparedKey_;
    preparedKeyWrapped_ = other.preparedKeyWrapped_;
    pending_ = other.pending_;
    jobFailed_ = other.jobFailed_;
    lineStartBefore_ = other.lineStartBefore_;
}

PDLEncryption::JobKey& PDLEncryption::CurrentKey_Helper()
{
    return preparedKey_ ? *preparedKey_ : key_;
}

OpenSSL& PDLEncryption::GetCipher()
{
    JobKey& key = CurrentKey_Helper();
    if (!key.cipher)
        key.cipher = std::make_shared<OpenSSL>(true, true, cipherMode_);
    key.cipher->SetEmitSaltWithEncryptedData(key.emitSalt);
    return *key.cipher;
}

void PDLEncryption::SetPassPhrase(const CXString& passPhrase)
{
    // An empty pass phrase stands for the shared one, which is read when the job's encrypted part begins.
    CurrentKey_Helper().passPhrase = passPhrase;
}

void PDLEncryption::SetEmitSalt(bool emit)
{
    CurrentKey_Helper().emitSalt = emit;
}

bool PDLEncryption::GenerateGuidKey(std::vector<BYTE>& key)
{
    key.clear();
    key.resize(520);
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid)))
        return false;
    WCHAR text[260];
    const int characters = StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    if (characters <= 0)
        return false;
    // The characters counted include the terminating zero.
    for (int i = 0; i < characters; ++i) {
        key[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
        key[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    key.resize(2 * static_cast<std::size_t>(characters));

    preparedKey_.emplace();
    preparedKey_->passPhrase = CXString(text);
    preparedKeyWrapped_ = false;
    return true;
}

void PDLEncryption::GetSalt(ByteBuffer& salt, bool emit)
{
    OpenSSL& cipher = GetCipher();
    cipher.SetEmitSaltWithEncryptedData(emit);
    salt = cipher.GetSaltValueUsedForEncryption();
}

ByteBuffer PDLEncryption::WrapKeyText(const CXString& keyText)
{
    constexpr const char16_t* kMethod = u"PDLEncryption::WrapKeyText";
    active_ = true;
    if (!preparedKey_)
        preparedKey_.emplace();
    preparedKeyWrapped_ = false;
    ByteBuffer wrapped;
    if (keyText.IsEmpty()) {
        Report(kMethod, u"the job's key is empty; the job is not sent");
    } else {
        preparedKey_->passPhrase = keyText;
        wrapped = GetCipher().EncryptString(BuiltInSecrets::GetSharedPassPhrase(), keyText);
        if (wrapped.empty())
            Report(kMethod, u"the job's key could not be wrapped for its ticket; the job is not sent");
    }
    if (wrapped.empty()) {
        jobFailed_ = true;
        return wrapped;
    }
    preparedKeyWrapped_ = true;
    return wrapped;
}

bool PDLEncryption::AreFullEncryptionHeadersOn()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PdlEncryption", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const bool read = RegQueryValueExW(key, u"EmitFullEncryptionHeaders", nullptr, &type, data, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read && type == REG_DWORD && size == sizeof data && (data[0] | data[1] | data[2] | data[3]) != 0;
}

bool PDLEncryption::CommitKey()
{
    constexpr const char16_t* kMethod = u"PDLEncryption::CommitKey";
    if (!preparedKey_ || !preparedKeyWrapped_) {
        Report(kMethod, u"no key was set up and wrapped for the job's ticket");
        if (active_)
            jobFailed_ = true;
        return false;
    }
    if (phase_ != Phase::Header) {
        Report(kMethod, u"the job's encrypted part began before its key was committed; the job is not sent");
        jobFailed_ = true;
        return false;
    }
    key_ = std::move(*preparedKey_);
    preparedKey_.reset();
    preparedKeyWrapped_ = false;
    return true;
}

HRESULT PDLEncryption::WriteToPrinter(HANDLE printer, const void* bytes, DWORD count, DWORD& total)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        DWORD done = 0;
        if (!WritePrinter(printer, const_cast<std::uint8_t*>(next), count, &done) || done == 0 || done > count)
            return E_FAIL;
        total += done;
        next += done;
        count -= done;
    }
    return S_OK;
}

HRESULT PDLEncryption::WriteToFile(HANDLE file, const void* bytes, DWORD count, DWORD& total)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(file, next, count, &done, nullptr) || done == 0 || done > count)
            return E_FAIL;
        total += done;
        next += done;
        count -= done;
    }
    return S_OK;
}

HRESULT PDLEncryption::Write_Helper(HANDLE handle, const void* bytes, std::size_t count, DWORD& total, bool toFile)
{
    // Pieces are never longer than the blocks they came in with the bytes held back, but stay
    // within what one call takes.
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
        const HRESULT result =
            toFile ? WriteToFile(handle, next, part, total) : WriteToPrinter(handle, next, part, total);
        if (FAILED(result))
            return result;
        next += part;
        count -= part;
    }
    return S_OK;
}

void PDLEncryption::MakeSearchers_Helper()
{
    if (!keywordSearch_)
        keywordSearch_ = std::make_unique<HorspoolMatch>(kKeyword, kKeywordLength);
    if (!lineFeedSearch_)
        lineFeedSearch_ = std::make_unique<HorspoolMatch>("\n", 1);
    if (!uelSearch_)
        uelSearch_ = std::make_unique<HorspoolMatch>(kUel, kUelLength);
    if (!pending_)
        pending_ = std::make_shared<ByteBuffer>();
}

void PDLEncryption::RemovePending_Helper(std::size_t count)
{
    ByteBuffer& pending = *pending_;
    if (count >= pending.size()) {
        pending.clear();
        return;
    }
    pending = ByteBuffer(pending.data() + count, pending.size() - count);
}

bool PDLEncryption::IsLineStart_Helper(std::size_t offset) const
{
    if (offset == 0)
        return lineStartBefore_;
    const std::uint8_t* bytes = pending_->data();
    return bytes[offset - 1] == '\n' ||
           (offset >= kUelLength && std::memcmp(bytes + offset - kUelLength, kUel, kUelLength) == 0);
}

void PDLEncryption::NoteClearOutput_Helper(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    lineStartBefore_ = bytes[count - 1] == '\n' ||
                       (count >= kUelLength && std::memcmp(bytes + count - kUelLength, kUel, kUelLength) == 0);
}

std::int64_t PDLEncryption::FindHeaderEnd_Helper()
{
    // The keyword counts only at the start of a line, so that a job or document name that holds
    // it in an earlier PJL line cannot end the clear header early.
    std::size_t from = static_cast<std::size_t>(searchStart_);
    for (;;) {
        const std::int64_t keyword = keywordSearch_->Search(*pending_, from);
        if (keyword < 0) {
            const std::size_t size = pending_->size();
            searchStart_ = static_cast<std::int32_t>(size > kKeywordLength ? size - kKeywordLength : 0);
            return -1;
        }
        if (!IsLineStart_Helper(static_cast<std::size_t>(keyword))) {
            from = static_cast<std::size_t>(keyword) + 1;
            continue;
        }
        const std::int64_t lineFeed = lineFeedSearch_->Search(*pending_, static_cast<std::size_t>(keyword));
        if (lineFeed < 0)
            searchStart_ = static_cast<std::int32_t>(keyword);
        return lineFeed;
    }
}

void PDLEncryption::RequireKey_Helper()
{
    if (preparedKey_)
        T2_THROW(DataEncrypterFailure, u"PDLEncryption::HandleWritePrinter",
                 u"the job's key was set up for its ticket but never committed (the ticket was not built); the "
                 u"job is not sent");
    if (key_.passPhrase.IsEmpty())
        key_.passPhrase = BuiltInSecrets::GetSharedPassPhrase();
}

HRESULT PDLEncryption::EncryptPending_Helper(HANDLE handle, bool toFile, bool end)
{
    ByteBuffer& pending = *pending_;
    const std::int64_t uel = uelSearch_->Search(pending, 0);
    const bool final = uel >= 0 || end;
    // Without a UEL the last 9 bytes wait: they may be the start of one cut by the block's end.
    std::size_t piece = 0;
    if (uel >= 0)
        piece = static_cast<std::size_t>(uel);
    else if (end)
        piece = pending.size();
    else if (pending.size() > kUelLength)
        piece = pending.size() - kUelLength;

    HRESULT result = S_OK;
    DWORD total = 0;
    if (piece > 0 || final) {
        if (!key_.cipher)
            key_.cipher = std::make_shared<OpenSSL>(true, true, cipherMode_);
        key_.cipher->SetEmitSaltWithEncryptedData(key_.emitSalt);
        ByteBuffer out;
        if (!key_.cipher->EncryptByteBuffer(pending.data(), piece, out, key_.passPhrase, final))
            T2_THROW(DataEncrypterFailure, u"PDLEncryption::HandleWritePrinter",
                     u"the cipher failed on %zu bytes of the job's encrypted part; the job is not sent", piece);
        if (!out.empty())
            result = Write_Helper(handle, out.data(), out.size(), total, toFile);
        RemovePending_Helper(piece);
    }
    if (uel >= 0) {
        // The UEL and whatever came after it in the blocks received, in clear; from here to the
        // job's end everything goes out as it comes.
        const HRESULT tail = Write_Helper(handle, pending.data(), pending.size(), total, toFile);
        if (FAILED(tail))
            result = tail;
        pending.clear();
        phase_ = Phase::Trailer;
    }
    return result;
}

HRESULT PDLEncryption::WriteClear_Helper(HANDLE handle, const std::uint8_t* bytes, DWORD count, DWORD* written,
                                         bool toFile)
{
    if (phase_ == Phase::Body)
        T2_THROW(DataEncrypterFailure, u"PDLEncryption::HandleWritePrinter",
                 u"encryption was turned off in the middle of the job's encrypted part; the job is not sent");
    DWORD ignored = 0;
    // What the header search held when encryption was turned off goes first, as it came.
    if (pending_ && !pending_->empty()) {
        const HRESULT held = Write_Helper(handle, pending_->data(), pending_->size(), ignored, toFile);
        NoteClearOutput_Helper(pending_->data(), pending_->size());
        pending_->clear();
        searchStart_ = 0;
        if (FAILED(held))
            return held;
    }
    DWORD& total = written != nullptr ? *written : ignored;
    const HRESULT result =
        toFile ? WriteToFile(handle, bytes, count, total) : WriteToPrinter(handle, bytes, count, total);
    NoteClearOutput_Helper(bytes, count);
    return result;
}

HRESULT PDLEncryption::WriteBlock_Helper(HANDLE handle, const std::uint8_t* bytes, DWORD count, DWORD* written,
                                         bool toFile)
{
    if (jobFailed_)
        return E_FAIL;
    if (bytes == nullptr && count > 0)
        T2_THROW(InvalidArgumentNullPointer, u"PDLEncryption::HandleWritePrinter", u"bytes is null but count is %u",
                 count);
    if (!active_ || passThrough_)
        return WriteClear_Helper(handle, bytes, count, written, toFile);

    MakeSearchers_Helper();
    HRESULT result = S_OK;
    DWORD total = 0;
    if (phase_ == Phase::Trailer) {
        result = Write_Helper(handle, bytes, count, total, toFile);
    } else {
        pending_->append(bytes, count);
        if (phase_ == Phase::Header) {
            const std::int64_t lineFeed = FindHeaderEnd_Helper();
            if (lineFeed < 0) {
                if (pending_->size() > kMaxHeaderLength)
                    T2_THROW(InvalidData, u"PDLEncryption::HandleWritePrinter",
                             u"the job's PJL header has no \"@PJL ENTER LANGUAGE\" line ended by a line feed within "
                             u"%zu bytes; the job is not sent",
                             kMaxHeaderLength);
            } else {
                RequireKey_Helper();
                const auto headerLength = static_cast<std::size_t>(lineFeed) + 1;
                result = Write_Helper(handle, pending_->data(), headerLength, total, toFile);
                RemovePending_Helper(headerLength);
                phase_ = Phase::Body;
            }
        }
        if (phase_ == Phase::Body) {
            const HRESULT body = EncryptPending_Helper(handle, toFile, false);
            if (FAILED(body))
                result = body;
        }
    }
    if (SUCCEEDED(result) && written != nullptr)
        *written = count;
    return result;
}

void PDLEncryption::FailJob_Helper()
{
    // Nothing more of a job that was being encrypted may go out: not in clear, not under a key
    // whose stream state is no longer known.
    if ((active_ && !passThrough_) || phase_ == Phase::Body)
        jobFailed_ = true;
}

bool PDLEncryption::TakeMutex_Helper(const char16_t* method, std::optional<DWORD> blockLength)
{
    // The mutex is opened once for each printer name and taken for every call.
    if (!mutex_ || mutexPrinterName_ != printerName_) {
        mutex_.reset();
        mutex_ = std::make_unique<XMutex>(TalvoUtilities::GetUniqueMutexName(printerName_, kMutexPurpose));
        mutexPrinterName_ = printerName_;
    }
    if (mutex_->WaitWithRetry(kMutexRetryMs, kMutexTimeoutMs))
        return true;
    const CXString what = blockLength ? CXString::Formatted(u"a block of %u bytes is not written", *blockLength)
                                      : CXString(u"the end of the job is not written");
    Report(method, CXString::Formatted(u"the write mutex of printer \"%s\" was not had within %u ms; %s", printerName_,
                                       kMutexTimeoutMs, what));
    return false;
}

HRESULT PDLEncryption::HandleWritePrinter(HANDLE handle, const void* bytes, DWORD count, DWORD* written, bool toFile)
{
    constexpr const char16_t* kMethod = u"PDLEncryption::HandleWritePrinter";
    try {
        if (printerName_.IsEmpty())
            Printer::GetPrinterName(handle, printerName_);
        if (!TakeMutex_Helper(kMethod, count))
            return E_FAIL;
        const MutexRelease release(*mutex_);
        return WriteBlock_Helper(handle, static_cast<const std::uint8_t*>(bytes), count, written, toFile);
    } catch (const std::exception& failure) {
        TalvoException::DisplayExceptionMessage(failure, __FILE__, __LINE__, kMethod, false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(__FILE__, __LINE__, kMethod, false);
    }
    FailJob_Helper();
    return E_FAIL;
}

HRESULT PDLEncryption::Flush(HANDLE handle, bool toFile)
{
    constexpr const char16_t* kMethod = u"PDLEncryption::Flush";
    HRESULT result = E_FAIL;
    try {
        if (printerName_.IsEmpty())
            Printer::GetPrinterName(handle, printerName_);
        const bool held = TakeMutex_Helper(kMethod, std::nullopt);
        std::optional<MutexRelease> release;
        if (held)
            release.emplace(*mutex_);
        if (!held) {
            result = E_FAIL;
        } else if (jobFailed_) {
            result = E_FAIL;
        } else if (!active_ || passThrough_) {
            result = WriteClear_Helper(handle, nullptr, 0, nullptr, toFile);
        } else if (phase_ == Phase::Header) {
            if (pending_ && !pending_->empty())
                T2_THROW(InvalidData, kMethod,
                         u"the job's PJL header has no \"@PJL ENTER LANGUAGE\" line ended by a line feed; its %zu "
                         u"bytes are not sent",
                         pending_->size());
            result = S_OK;
        } else if (phase_ == Phase::Body) {
            result = EncryptPending_Helper(handle, toFile, true);
        } else {
            result = S_OK;
        }
    } catch (const std::exception& failure) {
        TalvoException::DisplayExceptionMessage(failure, __FILE__, __LINE__, kMethod, false);
        result = E_FAIL;
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(__FILE__, __LINE__, kMethod, false);
        result = E_FAIL;
    }
    ResetJob_Helper();
    return result;
}

void PDLEncryption::ResetJob_Helper()
{
    searchStart_ = 0;
    active_ = false;
    phase_ = Phase::Header;
    // A new buffer: an object that shared the old one keeps it.
    pending_ = std::make_shared<ByteBuffer>();
    key_ = JobKey();
    preparedKey_.reset();
    preparedKeyWrapped_ = false;
    jobFailed_ = false;
    lineStartBefore_ = true;
}

bool IsPdlEncryptionAvailable(DataModelFeatureServices& services)
{
    const FeatureIdWithContext passcode{FeatureId(DataModelIds::FEAT_JOB_PASSCODE)};
    const FeatureIdWithContext jobType{FeatureId(DataModelIds::FEAT_JOB_TYPE)};
    return services.IsFeatureSupported(passcode, false) && services.IsFeatureSupported(jobType, false) &&
           services.GetFeatureValues(jobType).Contains(ValueId(DataModelIds::VAL_JOB_TYPE_SECURE));
}
