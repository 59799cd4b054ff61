#include "t2util/Logger.h"

#include "platform/Registry.h"
#include "platform/State.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kLoggingKey[] = u"Software\\Talvo\\PrinterDriver\\Logging";

bool IsPlainFileName(const std::u16string& name)
{
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string::npos &&
           name.find(u'\0') == std::u16string::npos;
}

void WriteAll(int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(descriptor, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;  // a trace that cannot be written is lost, never a failure of the caller
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

Logger::~Logger()
{
    Close();
}

bool Logger::IsLoggingEnabledW(const CXString& category)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLoggingKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key, category.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == 4 &&
           (data[0] | data[1] | data[2] | data[3]) != 0;
}

bool Logger::OpenFile(const CXString& fileName, const CXString& header, DWORD /*flags*/)
{
    Close();
    if (!IsPlainFileName(fileName.str()))
        return false;
    const std::string folder = platform::StateDirectory() + "/logs";
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + fileName.ToUtf8();
    descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0)
        return false;
    WriteAll(descriptor_, header.ToUtf8() + "\r\n");
    return true;
}

void Logger::LogMessage(const CXString& message)
{
    if (descriptor_ >= 0)
        WriteAll(descriptor_, message.ToUtf8());
}

void Logger::Close()
{
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = -1;
}
