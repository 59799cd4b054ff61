// PDLEncryption: encrypts the page-description part of a job as it is written, leaving the PJL
// header in clear. One object per PDEV, made on first use. The cipher, the header search and the
// encrypted write come with the encryption's own work; until then the object keeps its pass phrase
// and flags and every block is written as it comes.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"

class PDLEncryption {
public:
    PDLEncryption();
    ~PDLEncryption();
    PDLEncryption(const PDLEncryption&) = delete;
    PDLEncryption& operator=(const PDLEncryption&) = delete;

    // Takes over the settings of the object of the PDEV being replaced.
    void CopyFrom(const PDLEncryption& other);

    // The pass phrase the job is encrypted under, and whether the job is encrypted at all.
    void SetPassPhrase(const CXString& passPhrase) { passPhrase_ = passPhrase; }
    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    // A pass-through job goes out unchanged, encryption on or not.
    void SetPassThrough(bool passThrough) { passThrough_ = passThrough; }
    bool IsPassThrough() const { return passThrough_; }

    // Writes a block of the job to the printer (WritePrinter on a printer handle) or, with toFile,
    // to a file (WriteFile on a file handle); written is increased by what went out. S_OK, or
    // E_FAIL when the write failed.
    HRESULT HandleWritePrinter(HANDLE handle, const void* bytes, DWORD count, DWORD* written, bool toFile);

private:
    CXString passPhrase_;
    bool active_ = false;
    bool passThrough_ = false;
};
