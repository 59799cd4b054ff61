#include "t2util/OpenSSL.h"

#include "t2util/TalvoException.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kIvLength = 16;
constexpr std::size_t kBlockLength = 16;
// EVP takes int lengths: longer pieces go in parts of this size.
constexpr std::size_t kUpdateLimit = std::size_t{1} << 30;

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    CipherContext() = default;
};

// The pass phrase's bytes, wiped when they go.
struct SecretBytes {
    std::string bytes;
    explicit SecretBytes(std::string text) : bytes(std::move(text)) {}
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
};

// Starts AES-256-CBC encryption in ctx under the key and IV that PBKDF2 derives from the pass
// phrase and the salt, as openssl enc -pbkdf2 does.
bool StartCipher(EVP_CIPHER_CTX* ctx, const std::string& passPhrase, const std::uint8_t* salt)
{
    if (ctx == nullptr)
        return false;
    unsigned char derived[kKeyLength + kIvLength];
    const bool ok = PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt,
                                      static_cast<int>(OpenSSL::kSaltLength), OpenSSL::kIterations, EVP_sha256(),
                                      static_cast<int>(sizeof derived), derived) == 1 &&
                    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, derived, derived + kKeyLength) == 1;
    OPENSSL_cleanse(derived, sizeof derived);
    return ok;
}

// Encrypts count bytes into out (which has room for count plus one block), adding to written.
bool Update(EVP_CIPHER_CTX* ctx, const std::uint8_t* bytes, std::size_t count, std::uint8_t* out, std::size_t& written)
{
    while (count > 0) {
        const std::size_t part = std::min(count, kUpdateLimit);
        int produced = 0;
        if (EVP_EncryptUpdate(ctx, out + written, &produced, bytes, static_cast<int>(part)) != 1)
            return false;
        written += static_cast<std::size_t>(produced);
        bytes += part;
        count -= part;
    }
    return true;
}

void AppendHeader(std::vector<std::uint8_t>& out, const std::uint8_t* salt)
{
    out.insert(out.end(), OpenSSL::kSaltMagic, OpenSSL::kSaltMagic + 8);
    out.insert(out.end(), salt, salt + OpenSSL::kSaltLength);
}

}  // namespace

// A message in progress: its cipher context and the pass phrase it was started under.
struct OpenSSL::Message {
    CipherContext cipher;
    SecretBytes passPhrase;
    std::vector<std::uint8_t> scratch;
    explicit Message(std::string phrase) : passPhrase(std::move(phrase)) {}
};

OpenSSL::OpenSSL(bool salted, bool binaryOutput, int cipherMode)
{
    if (!salted || !binaryOutput || cipherMode != kCipherAes256Cbc)
        T2_THROW(InvalidArgument, u"OpenSSL::OpenSSL",
                 u"only salted binary output with cipher %d (AES-256-CBC) is offered, not salted %d, binary %d, "
                 u"cipher %d",
                 kCipherAes256Cbc, salted, binaryOutput, cipherMode);
    if (RAND_bytes(salt_.data(), static_cast<int>(salt_.size())) != 1)
        T2_THROW(DataEncrypterFailure, u"OpenSSL::OpenSSL", u"the secure random source gave no salt");
}

OpenSSL::~OpenSSL() = default;

bool OpenSSL::IsMessageOpen() const
{
    return message_ != nullptr;
}

bool OpenSSL::EncryptByteBuffer(const void* bytes, std::size_t count, ByteBuffer& out, const CXString& passPhrase,
                                bool final)
{
    if ((bytes == nullptr && count > 0) || passPhrase.IsEmpty()) {
        message_.reset();
        return false;
    }
    bool starting = false;
    if (!message_) {
        message_ = std::make_unique<Message>(passPhrase.ToUtf8());
        if (!StartCipher(message_->cipher.ctx, message_->passPhrase.bytes, salt_.data())) {
            message_.reset();
            return false;
        }
        starting = true;
    } else {
        const SecretBytes asked(passPhrase.ToUtf8());
        if (asked.bytes != message_->passPhrase.bytes) {
            message_.reset();
            return false;
        }
    }

    std::vector<std::uint8_t>& scratch = message_->scratch;
    scratch.clear();
    if (starting && emitSalt_)
        AppendHeader(scratch, salt_.data());
    const std::size_t headerLength = scratch.size();
    scratch.resize(headerLength + count + 2 * kBlockLength);
    std::size_t written = headerLength;
    bool ok = Update(message_->cipher.ctx, static_cast<const std::uint8_t*>(bytes), count, scratch.data(), written);
    if (ok && final) {
        int produced = 0;
        ok = EVP_EncryptFinal_ex(message_->cipher.ctx, scratch.data() + written, &produced) == 1;
        written += static_cast<std::size_t>(produced);
    }
    if (!ok) {
        message_.reset();
        return false;
    }
    out.append(scratch.data(), written);
    if (final)
        message_.reset();
    return true;
}

ByteBuffer OpenSSL::EncryptString(const CXString& passPhrase, const CXString& text)
{
    if (passPhrase.IsEmpty())
        return ByteBuffer();
    const SecretBytes phrase(passPhrase.ToUtf8());
    const SecretBytes plain(text.ToUtf8());
    CipherContext cipher;
    if (!StartCipher(cipher.ctx, phrase.bytes, salt_.data()))
        return ByteBuffer();
    std::vector<std::uint8_t> out;
    if (emitSalt_)
        AppendHeader(out, salt_.data());
    const std::size_t headerLength = out.size();
    out.resize(headerLength + plain.bytes.size() + 2 * kBlockLength);
    std::size_t written = headerLength;
    if (!Update(cipher.ctx, reinterpret_cast<const std::uint8_t*>(plain.bytes.data()), plain.bytes.size(), out.data(),
                written))
        return ByteBuffer();
    int produced = 0;
    if (EVP_EncryptFinal_ex(cipher.ctx, out.data() + written, &produced) != 1)
        return ByteBuffer();
    written += static_cast<std::size_t>(produced);
    return ByteBuffer(out.data(), written);
}
