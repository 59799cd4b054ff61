#include "encryption/PDLEncryption.h"

#include "platform/Files.h"
#include "platform/Spooler.h"

PDLEncryption::PDLEncryption() = default;

PDLEncryption::~PDLEncryption() = default;

void PDLEncryption::CopyFrom(const PDLEncryption& other)
{
    passPhrase_ = other.passPhrase_;
    active_ = other.active_;
    passThrough_ = other.passThrough_;
}

HRESULT PDLEncryption::HandleWritePrinter(HANDLE handle, const void* bytes, DWORD count, DWORD* written, bool toFile)
{
    // Until the cipher lands every block goes out as it comes. A short write is a failure: the
    // rest of the block would be lost.
    if (count == 0)
        return S_OK;
    if (bytes == nullptr)
        return E_FAIL;
    DWORD done = 0;
    const BOOL ok = toFile ? WriteFile(handle, bytes, count, &done, nullptr)
                           : WritePrinter(handle, const_cast<void*>(bytes), count, &done);
    if (written != nullptr)
        *written += done;
    return ok && done == count ? S_OK : E_FAIL;
}
