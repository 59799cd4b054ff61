// OpenSSL: encryption under a pass phrase, in the byte layout of
//   openssl enc -aes-256-cbc -pbkdf2        (PBKDF2 with HMAC-SHA-256, 10000 iterations)
// so that the printer, or the openssl command, decrypts what it makes. Key and IV (32 and 16 bytes)
// come from PBKDF2 over the pass phrase's UTF-8 bytes and the object's 8-byte salt, which is drawn
// from the secure random source when the object is made and kept for its life. AES-256-CBC with
// PKCS#7 padding. When the salt is emitted, an encrypted message starts with "Salted__" and the salt
// (as openssl enc writes it); when not, the message is the bare cipher text (as openssl enc -S
// writes it) and the salt has to travel another way.
//
// Pass phrases are never logged or put into a failure's text; an empty pass phrase is refused.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class T2UTIL_API OpenSSL {
public:
    static constexpr int kCipherAes256Cbc = 1;
    static constexpr int kIterations = 10000;
    static constexpr std::size_t kSaltLength = 8;
    // "Salted__": what starts a message that carries its salt.
    static constexpr char kSaltMagic[] = "Salted__";

    // salted and binaryOutput: a salted key and raw bytes out; cipherMode: the cipher. The one
    // form offered is (true, true, kCipherAes256Cbc); any other throws ExceptionInvalidArgument.
    // Throws ExceptionDataEncrypterFailure when no salt can be drawn.
    OpenSSL(bool salted, bool binaryOutput, int cipherMode);
    ~OpenSSL();
    OpenSSL(const OpenSSL&) = delete;
    OpenSSL& operator=(const OpenSSL&) = delete;

    // One piece of a message: encrypts count bytes and appends what the cipher gives for them
    // (possibly nothing: it keeps back an incomplete block) to out. The first piece of a message
    // starts it under passPhrase (and with "Salted__" and the salt when they are emitted); later
    // pieces must name the same pass phrase. final ends the message with its padded last block;
    // the next piece then starts a new message under the same salt. False, with out unchanged and
    // the message abandoned, when the pass phrase is empty or differs from the message's, bytes is
    // null with a count, or the cipher fails.
    bool EncryptByteBuffer(const void* bytes, std::size_t count, ByteBuffer& out, const CXString& passPhrase,
                           bool final);
    // The UTF-8 bytes of text as one whole message (no terminator), under passPhrase and the
    // object's salt, with the salt when it is emitted; does not touch a message in progress.
    // Empty when the pass phrase is empty or the cipher fails.
    ByteBuffer EncryptString(const CXString& passPhrase, const CXString& text);

    // Whether messages carry "Salted__" and the salt; true until set. Takes effect at the start of
    // the next message.
    void SetEmitSaltWithEncryptedData(bool emit) { emitSalt_ = emit; }
    bool GetEmitSaltWithEncryptedData() const { return emitSalt_; }
    // The 8 bytes of salt every message of this object is made with.
    ByteBuffer GetSaltValueUsedForEncryption() const { return ByteBuffer(salt_.data(), salt_.size()); }
    // True between the first piece of a message and its final piece.
    bool IsMessageOpen() const;

private:
    struct Message;

    std::array<std::uint8_t, kSaltLength> salt_{};
    bool emitSalt_ = true;
    std::unique_ptr<Message> message_;
};
