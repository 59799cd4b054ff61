#include "encryption/PDLEncryption.h"

PDLEncryption::PDLEncryption() = default;

PDLEncryption::~PDLEncryption() = default;

void PDLEncryption::CopyFrom(const PDLEncryption& other)
{
    passPhrase_ = other.passPhrase_;
    active_ = other.active_;
    passThrough_ = other.passThrough_;
}

HRESULT PDLEncryption::HandleWritePrinter(HANDLE, const void*, DWORD, DWORD*, bool)
{
    // The write to the spooler joins here.
    return E_NOTIMPL;
}
