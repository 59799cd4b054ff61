// PDLEncryption: encrypts the page-description part of a job as it is written, leaving the PJL
// header in clear. One object per PDEV, made on first use. The cipher, the header search and the
// write come with the encryption's own work; until then the object keeps no state.
#pragma once

class PDLEncryption {
public:
    PDLEncryption();
    ~PDLEncryption();
    PDLEncryption(const PDLEncryption&) = delete;
    PDLEncryption& operator=(const PDLEncryption&) = delete;

    // Takes over the settings of the object of the PDEV being replaced.
    void CopyFrom(const PDLEncryption& other);
};
