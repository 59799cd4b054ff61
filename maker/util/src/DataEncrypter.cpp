#include "t2util/DataEncrypter.h"

#include "t2util/BuiltInSecrets.h"
#include "t2util/OpenSSL.h"
#include "t2util/TalvoException.h"

#include "platform/State.h"
#include "platform/System.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Text the POSIX side gives, for messages.
CXString Utf8(const std::string& text)
{
    return CXString::FromMultiByte(text, 65001);
}

constexpr char kMagic[] = "TDE1";
constexpr std::size_t kMagicLength = 4;
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;
constexpr std::size_t kUserKeyLength = 32;
constexpr std::size_t kBlockLength = 16;

[[noreturn]] void Fail(const char16_t* method, const CXString& why)
{
    T2_THROW(DataEncrypterFailure, method, u"%s", why);
}

// Bytes wiped when they go.
struct Secret {
    std::vector<std::uint8_t> bytes;
    explicit Secret(std::size_t size) : bytes(size) {}
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    CipherContext() = default;
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// ---- the user's key

std::string CurrentUser(const char16_t* method)
{
    char16_t name[257];
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!GetUserNameW(name, &size))
        Fail(method, u"the current user's name cannot be had");
    return CXString(name).ToUtf8();
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0xF]);
    }
    return text;
}

// The folder of the users' keys, made owner-only; refused when someone else may look into it.
std::filesystem::path KeyFolder(const char16_t* method)
{
    const std::filesystem::path folder = std::filesystem::path(platform::StateDirectory()) / "keys";
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        Fail(method, CXString::Formatted(u"the key folder \"%s\" cannot be made: %s", Utf8(folder.string()),
                                         Utf8(std::strerror(error))));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        Fail(method,
             CXString::Formatted(u"the key folder \"%s\" is not a folder of this user's alone", Utf8(folder.string())));
    return folder;
}

// Reads the key file at path into key; false when there is no such file.
bool ReadKey(const std::filesystem::path& path, Secret& key, const char16_t* method)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return false;
        Fail(method, CXString::Formatted(u"the key file \"%s\" cannot be opened: %s", Utf8(path.string()),
                                         Utf8(std::strerror(error))));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kUserKeyLength))
        Fail(method, CXString::Formatted(u"the key file \"%s\" is not a key of %zu bytes that only its owner may "
                                         u"read",
                                         Utf8(path.string()), kUserKeyLength));
    std::size_t done = 0;
    while (done < kUserKeyLength) {
        const ssize_t got = ::read(file.fd, key.bytes.data() + done, kUserKeyLength - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            Fail(method, CXString::Formatted(u"the key file \"%s\" cannot be read", Utf8(path.string())));
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Makes the key file at path, whole or not at all: the key is written to a file of its own and
// linked to path, which fails when another process made the key meanwhile (then that key counts).
void MakeKey(const std::filesystem::path& path, const char16_t* method)
{
    Secret key(kUserKeyLength);
    if (RAND_bytes(key.bytes.data(), static_cast<int>(kUserKeyLength)) != 1)
        Fail(method, u"the secure random source gave no key");
    std::string temporary = path.string() + ".XXXXXX";
    const Descriptor file(::mkstemp(temporary.data()));
    if (file.fd < 0) {
        const int error = errno;
        Fail(method, CXString::Formatted(u"a key file cannot be made beside \"%s\": %s", Utf8(path.string()),
                                         Utf8(std::strerror(error))));
    }
    bool ok = ::fchmod(file.fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < kUserKeyLength) {
        const ssize_t put = ::write(file.fd, key.bytes.data() + done, kUserKeyLength - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += static_cast<std::size_t>(put);
    }
    ok = ok && ::fsync(file.fd) == 0;
    const int linked = ok ? ::link(temporary.c_str(), path.c_str()) : -1;
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (!ok || (linked != 0 && linkError != EEXIST))
        Fail(method, CXString::Formatted(u"the key file \"%s\" cannot be made", Utf8(path.string())));
}

// The current user's key; made first when asked to and there is none.
void UserKey(Secret& key, bool make, const char16_t* method)
{
    const std::string user = CurrentUser(method);
    const std::filesystem::path path = KeyFolder(method) / (Hex(user) + ".key");
    if (ReadKey(path, key, method))
        return;
    if (!make)
        Fail(method, CXString::Formatted(u"user \"%s\" has no key for stored texts", Utf8(user)));
    MakeKey(path, method);
    if (!ReadKey(path, key, method))
        Fail(method, CXString::Formatted(u"the key file \"%s\" is gone", Utf8(path.string())));
}

// ---- Base64

ByteBuffer EncodeBase64(const std::uint8_t* bytes, std::size_t length)
{
    std::vector<unsigned char> text(4 * ((length + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(text.data(), bytes, static_cast<int>(length));
    return ByteBuffer(text.data(), static_cast<std::size_t>(written));
}

// Strict Base64: a multiple of four characters of the alphabet, '=' only as padding at the end.
bool DecodeBase64(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return false;
        }
    }
    bytes.assign(3 * text.size() / 4, 0);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != bytes.size())
        return false;
    bytes.resize(bytes.size() - padding);
    return true;
}

// ---- the openssl enc layout, read back

// Decrypts "Salted__", salt and cipher text made by OpenSSL under passPhrase; false when the
// layout, the pass phrase or the padding is wrong.
bool DecryptSalted(const std::vector<std::uint8_t>& message, const std::string& passPhrase, std::string& plain)
{
    const std::size_t headerLength = 8 + OpenSSL::kSaltLength;
    if (message.size() < headerLength + kBlockLength || (message.size() - headerLength) % kBlockLength != 0 ||
        std::memcmp(message.data(), OpenSSL::kSaltMagic, 8) != 0)
        return false;
    Secret derived(48);
    CipherContext cipher;
    if (cipher.ctx == nullptr ||
        PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), message.data() + 8,
                          static_cast<int>(OpenSSL::kSaltLength), OpenSSL::kIterations, EVP_sha256(), 48,
                          derived.bytes.data()) != 1 ||
        EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_cbc(), nullptr, derived.bytes.data(), derived.bytes.data() + 32) !=
            1)
        return false;
    const std::size_t length = message.size() - headerLength;
    std::vector<std::uint8_t> out(length + kBlockLength);
    int written = 0;
    int last = 0;
    const bool ok = EVP_DecryptUpdate(cipher.ctx, out.data(), &written, message.data() + headerLength,
                                      static_cast<int>(length)) == 1 &&
                    EVP_DecryptFinal_ex(cipher.ctx, out.data() + written, &last) == 1;
    if (ok)
        plain.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written + last));
    OPENSSL_cleanse(out.data(), out.size());
    return ok;
}

}  // namespace

ByteBuffer DataEncrypter::EncryptString(const CXString& text)
{
    constexpr const char16_t* kMethod = u"DataEncrypter::EncryptString";
    Secret key(kUserKeyLength);
    UserKey(key, true, kMethod);
    std::array<std::uint8_t, kNonceLength> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
        Fail(kMethod, u"the secure random source gave no nonce");
    std::string plain = text.ToUtf8();
    std::vector<std::uint8_t> out(kMagicLength + kNonceLength + plain.size() + kTagLength);
    std::memcpy(out.data(), kMagic, kMagicLength);
    std::memcpy(out.data() + kMagicLength, nonce.data(), kNonceLength);
    CipherContext cipher;
    int written = 0;
    int last = 0;
    const bool ok =
        cipher.ctx != nullptr && EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLength), nullptr) == 1 &&
        EVP_EncryptInit_ex(cipher.ctx, nullptr, nullptr, key.bytes.data(), nonce.data()) == 1 &&
        EVP_EncryptUpdate(cipher.ctx, nullptr, &written, reinterpret_cast<const unsigned char*>(kMagic),
                          static_cast<int>(kMagicLength)) == 1 &&
        EVP_EncryptUpdate(cipher.ctx, out.data() + kMagicLength + kNonceLength, &written,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(cipher.ctx, out.data() + kMagicLength + kNonceLength + written, &last) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLength),
                            out.data() + out.size() - kTagLength) == 1;
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!ok)
        Fail(kMethod, u"the cipher failed");
    return ByteBuffer(out.data(), out.size());
}

CXString DataEncrypter::DecryptString(const ByteBuffer& encrypted)
{
    constexpr const char16_t* kMethod = u"DataEncrypter::DecryptString";
    const std::size_t overhead = kMagicLength + kNonceLength + kTagLength;
    if (encrypted.size() < overhead || std::memcmp(encrypted.data(), kMagic, kMagicLength) != 0)
        Fail(kMethod,
             CXString::Formatted(u"%zu bytes are no text that DataEncrypter::EncryptString made", encrypted.size()));
    Secret key(kUserKeyLength);
    UserKey(key, false, kMethod);
    const std::size_t length = encrypted.size() - overhead;
    const std::uint8_t* nonce = encrypted.data() + kMagicLength;
    const std::uint8_t* body = nonce + kNonceLength;
    std::vector<std::uint8_t> tag(body + length, body + length + kTagLength);
    std::string plain(length, '\0');
    CipherContext cipher;
    int written = 0;
    int last = 0;
    const bool ok =
        cipher.ctx != nullptr && EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLength), nullptr) == 1 &&
        EVP_DecryptInit_ex(cipher.ctx, nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate(cipher.ctx, nullptr, &written, reinterpret_cast<const unsigned char*>(kMagic),
                          static_cast<int>(kMagicLength)) == 1 &&
        EVP_DecryptUpdate(cipher.ctx, reinterpret_cast<unsigned char*>(plain.data()), &written, body,
                          static_cast<int>(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(cipher.ctx, reinterpret_cast<unsigned char*>(plain.data()) + written, &last) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        Fail(kMethod, u"the text was not encrypted with this user's key, or it was changed");
    }
    CXString text = CXString::FromMultiByte(plain, 65001);
    OPENSSL_cleanse(plain.data(), plain.size());
    return text;
}

ByteBuffer DataEncrypter::EncryptStringWithTalvoSimple1(const CXString& text)
{
    if (text.IsEmpty())
        return ByteBuffer();
    OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
    const ByteBuffer message = cipher.EncryptString(BuiltInSecrets::GetTalvoSimple1Key(), text);
    if (message.empty())
        Fail(u"DataEncrypter::EncryptStringWithTalvoSimple1", u"the cipher failed");
    return EncodeBase64(message.data(), message.size());
}

CXString DataEncrypter::DecryptStringWithTalvoSimple1(const CXString& encrypted)
{
    constexpr const char16_t* kMethod = u"DataEncrypter::DecryptStringWithTalvoSimple1";
    if (encrypted.IsEmpty())
        return CXString();
    std::string text;
    for (const char16_t c : encrypted.str()) {
        if (c > 0x7F)
            Fail(kMethod, u"the text holds characters that are no Base64");
        text.push_back(static_cast<char>(c));
    }
    std::vector<std::uint8_t> message;
    if (!DecodeBase64(text, message))
        Fail(kMethod, CXString::Formatted(u"the text of %zu characters is no Base64", text.size()));
    const CXString key = BuiltInSecrets::GetTalvoSimple1Key();
    std::string phrase = key.ToUtf8();
    std::string plain;
    const bool ok = DecryptSalted(message, phrase, plain);
    OPENSSL_cleanse(phrase.data(), phrase.size());
    if (!ok)
        Fail(kMethod, u"the text was not made with the TalvoSimple1 key, or it was changed");
    CXString result = CXString::FromMultiByte(plain, 65001);
    OPENSSL_cleanse(plain.data(), plain.size());
    return result;
}
