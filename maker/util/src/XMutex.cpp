#include "t2util/XMutex.h"

#include "t2util/TalvoException.h"

#include "platform/State.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Text the POSIX side gives, for messages.
CXString Utf8(const std::string& text)
{
    return CXString::FromMultiByte(text, 65001);
}

// The lock file of a name: the name's SHA-256 in hexadecimal, so that any name makes a safe file name.
std::string LockFileName(const CXString& name)
{
    const std::string utf8 = name.ToUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(utf8.data(), utf8.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        T2_THROW(InternalError, u"XMutex::XMutex", u"the name of a mutex could not be hashed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string file;
    for (unsigned int i = 0; i < length; ++i) {
        file.push_back(kDigits[digest[i] >> 4]);
        file.push_back(kDigits[digest[i] & 0xF]);
    }
    return file + ".lock";
}

int OpenLockFile(const std::string& path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

XMutex::XMutex(const CXString& name)
{
    const std::filesystem::path folder = std::filesystem::path(platform::StateDirectory()) / "locks";
    const std::string path = (folder / LockFileName(name)).string();
    fd_ = OpenLockFile(path);
    if (fd_ < 0 && errno == ENOENT) {
        // The first mutex of the state folder makes the lock folder.
        std::error_code ignored;
        std::filesystem::create_directories(folder.parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            T2_THROW(InternalError, u"XMutex::XMutex", u"the lock folder \"%s\" cannot be made: %s",
                     Utf8(folder.string()), Utf8(std::strerror(error)));
        }
        fd_ = OpenLockFile(path);
    }
    if (fd_ < 0) {
        const int error = errno;
        T2_THROW(InternalError, u"XMutex::XMutex", u"the lock file \"%s\" cannot be opened: %s", Utf8(path),
                 Utf8(std::strerror(error)));
    }
}

XMutex::~XMutex()
{
    // Closing the file lets go of its lock.
    if (fd_ >= 0)
        ::close(fd_);
}

bool XMutex::WaitWithRetry(DWORD retryIntervalMs, DWORD timeoutMs)
{
    if (held_)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto interval = std::chrono::milliseconds(retryIntervalMs == 0 ? 1 : retryIntervalMs);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
    }
}

void XMutex::Release()
{
    if (held_) {
        ::flock(fd_, LOCK_UN);
        held_ = false;
    }
}
