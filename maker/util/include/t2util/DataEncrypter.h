// DataEncrypter: two kinds of text encryption.
//
// Stored strings (EncryptString, DecryptString): texts the driver keeps for the current user, such
// as saved passcodes. AES-256-GCM under a key of the user's own: 32 random bytes made on first use
// and kept in the platform state folder's "keys" folder, in a file only its owner may read. The
// bytes are "TDE1", a 12-byte nonce, the cipher text of the UTF-8 text and a 16-byte tag, so their
// first four bytes are never zero. Another user, or a changed byte, cannot decrypt them.
//
// TalvoSimple1 (EncryptStringWithTalvoSimple1, DecryptStringWithTalvoSimple1): texts for the
// printer, which holds the same key (BuiltInSecrets::GetTalvoSimple1Key). The UTF-8 text is
// encrypted as OpenSSL does (openssl enc -aes-256-cbc -pbkdf2 under that key, with "Salted__" and
// a fresh salt) and written as Base64 (RFC 4648, no line breaks), so that the result is ASCII
// and passes through any 8-bit text.
//
// Failures throw ExceptionDataEncrypterFailure; no text, key or pass phrase is ever in its message.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API DataEncrypter {
public:
    // The text encrypted for the current user; the user's key is made when there is none yet.
    static ByteBuffer EncryptString(const CXString& text);
    // The text of bytes that EncryptString made for the current user.
    static CXString DecryptString(const ByteBuffer& encrypted);

    // The Base64 text of the encrypted text, as ASCII bytes without a terminator; the empty text
    // gives no bytes.
    static ByteBuffer EncryptStringWithTalvoSimple1(const CXString& text);
    // The text of what EncryptStringWithTalvoSimple1 made; the empty text gives the empty text.
    static CXString DecryptStringWithTalvoSimple1(const CXString& encrypted);
};
