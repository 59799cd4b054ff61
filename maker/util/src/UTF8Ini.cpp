#include "t2util/UTF8Ini.h"

#include "t2util/FileHandle.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// One line of the file: a section header, a key with its value, or anything else (kept as it was).
struct Line {
    enum Kind { Section, Entry, Other } kind = Other;
    std::u16string text;   // Other: the line as read
    std::u16string name;   // Section: its name; Entry: its key
    std::u16string value;  // Entry
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string Trimmed(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

char16_t Folded(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    }
    return true;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// No line holds a line break or a NUL: what a caller passes is cut there, so one value never
// becomes two lines.
std::u16string OneLine(std::u16string_view text)
{
    const std::size_t end = text.find_first_of(std::u16string_view(u"\r\n\0", 3));
    return std::u16string(text.substr(0, end == std::u16string_view::npos ? text.size() : end));
}

// The file's identity and version, to tell whether a kept parse still holds.
struct Stamp {
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
    DWORD volume = 0;
    std::uint64_t index = 0;

    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    Stamp stamp;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.writeTime = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

}  // namespace

struct UTF8Ini::Parsed {
    std::u16string path;
    Stamp stamp;
    bool byteOrderMark = false;
    std::vector<Line> lines;

    // The index of the section's header line; lines.size() when absent.
    std::size_t FindSection(std::u16string_view section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section && SameName(lines[i].name, section))
                return i;
        }
        return lines.size();
    }
    // The index after the section's last line.
    std::size_t SectionEnd(std::size_t header) const
    {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return i;
    }
    const Line* FindEntry(std::u16string_view section, std::u16string_view key) const
    {
        const std::size_t header = FindSection(section);
        if (header == lines.size())
            return nullptr;
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (lines[i].kind == Line::Entry && SameName(lines[i].name, key))
                return &lines[i];
        }
        return nullptr;
    }

    void Parse(std::string_view bytes)
    {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            byteOrderMark = true;
            bytes.remove_prefix(3);
        }
        const std::u16string text = platform::ToUtf16(bytes);
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find_first_of(u"\r\n", at);
            if (end == std::u16string::npos)
                end = text.size();
            AddLine(std::u16string_view(text).substr(at, end - at));
            at = end;
            if (at < text.size() && text[at] == u'\r')
                ++at;
            if (at < text.size() && text[at] == u'\n')
                ++at;
        }
    }

    void AddLine(std::u16string_view raw)
    {
        Line line;
        line.text = std::u16string(raw);
        const std::u16string trimmed = Trimmed(raw);
        if (!trimmed.empty() && trimmed.front() == u'[') {
            const std::size_t close = trimmed.find(u']');
            if (close != std::u16string::npos) {
                line.kind = Line::Section;
                line.name = Trimmed(std::u16string_view(trimmed).substr(1, close - 1));
            }
        } else if (!trimmed.empty() && trimmed.front() != u';') {
            const std::size_t equals = trimmed.find(u'=');
            if (equals != std::u16string::npos && equals > 0) {
                line.kind = Line::Entry;
                line.name = Trimmed(std::u16string_view(trimmed).substr(0, equals));
                line.value = Trimmed(std::u16string_view(trimmed).substr(equals + 1));
            }
        }
        lines.push_back(std::move(line));
    }

    std::string Serialize() const
    {
        std::u16string text;
        for (const Line& line : lines) {
            switch (line.kind) {
                case Line::Section:
                    text += u"[" + line.name + u"]";
                    break;
                case Line::Entry:
                    text += line.name + u"=" + line.value;
                    break;
                case Line::Other:
                    text += line.text;
                    break;
            }
            text += u"\r\n";
        }
        return (byteOrderMark ? std::string("\xEF\xBB\xBF") : std::string()) + platform::ToUtf8(text);
    }
};

UTF8Ini::UTF8Ini() = default;

UTF8Ini::~UTF8Ini() = default;

UTF8Ini::FileState UTF8Ini::GetFileState(const CXString& file, CXString* fault)
{
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return FileState::Missing;
    }
    if (Load(file) != nullptr)
        return FileState::Readable;
    if (fault != nullptr) {
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            *fault = CXString(u"it is a folder");
        } else {
            FileHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
            LARGE_INTEGER size{};
            if (handle.IsOpen() && GetFileSizeEx(handle.Get(), &size) &&
                static_cast<std::uint64_t>(size.QuadPart) > kLargestFile)
                fault->Format(u"it holds %llu bytes, more than the %llu allowed",
                              static_cast<unsigned long long>(size.QuadPart),
                              static_cast<unsigned long long>(kLargestFile));
            else
                fault->Format(u"it cannot be read (error %u)", GetLastError());
        }
    }
    return FileState::Unreadable;
}

const UTF8Ini::Parsed* UTF8Ini::Load(const CXString& file)
{
    FileHandle handle(
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.IsOpen())
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    const Stamp stamp = StampOf(info);
    if (cache_ && cache_->path == file.str() && cache_->stamp == stamp)
        return cache_.get();
    cache_.reset();
    if (stamp.size > kLargestFile)
        return nullptr;
    std::string bytes(static_cast<std::size_t>(stamp.size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(handle.Get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &read, nullptr))
            return nullptr;
        if (read == 0)
            break;
        got += read;
    }
    bytes.resize(got);
    auto parsed = std::make_unique<Parsed>();
    parsed->path = file.str();
    parsed->stamp = stamp;
    parsed->Parse(bytes);
    cache_ = std::move(parsed);
    return cache_.get();
}

int UTF8Ini::GetPrivateProfileIntW(const CXString& section, const CXString& key, int defaultValue,
                                   const CXString& file)
{
    const Parsed* parsed = Load(file);
    const Line* entry = parsed != nullptr ? parsed->FindEntry(section.str(), key.str()) : nullptr;
    if (entry == nullptr)
        return defaultValue;
    const std::u16string& text = entry->value;
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + (text[at++] - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return defaultValue;
    }
    if (at == digits)
        return defaultValue;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

CXString UTF8Ini::GetPrivateProfileStringW(const CXString& section, const CXString& key, const CXString& defaultValue,
                                           const CXString& file)
{
    const Parsed* parsed = Load(file);
    const Line* entry = parsed != nullptr ? parsed->FindEntry(section.str(), key.str()) : nullptr;
    return entry != nullptr ? CXString(entry->value) : defaultValue;
}

bool UTF8Ini::GetPrivateProfileStructW(const CXString& section, const CXString& key, void* data, std::size_t size,
                                       const CXString& file)
{
    if (data == nullptr && size != 0)
        return false;
    const Parsed* parsed = Load(file);
    const Line* entry = parsed != nullptr ? parsed->FindEntry(section.str(), key.str()) : nullptr;
    if (entry == nullptr)
        return false;
    const std::u16string& text = entry->value;
    // size is the caller's buffer: a value of another length is another struct.
    if (text.size() / 2 != size + 1 || text.size() % 2 != 0)
        return false;
    std::vector<std::uint8_t> bytes(size + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (sum != bytes[size])
        return false;
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), static_cast<std::uint8_t*>(data));
    return true;
}

template <typename Change>
bool UTF8Ini::Rewrite(const CXString& file, Change&& change)
{
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    Parsed updated;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const Parsed* parsed = Load(file);
        // A file that cannot be read is not replaced by one made without it.
        if (parsed == nullptr) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        updated = *parsed;
    }
    if (!change(updated))
        return true;

    // The new file goes beside the old one, so the move stays on one file system.
    const std::u16string& path = file.str();
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string(u".") : path.substr(0, slash);
    WCHAR temporary[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), u"ini", 0, temporary) == 0)
        return false;
    const std::string bytes = updated.Serialize();
    bool written = false;
    {
        FileHandle handle(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
        if (handle.IsOpen()) {
            std::size_t put = 0;
            written = true;
            while (put < bytes.size()) {
                DWORD wrote = 0;
                if (!WriteFile(handle.Get(), bytes.data() + put, static_cast<DWORD>(bytes.size() - put), &wrote,
                               nullptr) ||
                    wrote == 0) {
                    written = false;
                    break;
                }
                put += wrote;
            }
            written = written && FlushFileBuffers(handle.Get()) && handle.Close();
        }
    }
    if (!written || !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary);
        SetLastError(error);
        return false;
    }
    cache_.reset();
    return true;
}

bool UTF8Ini::WritePrivateProfileStringW(const CXString& section, const WCHAR* key, const WCHAR* value,
                                         const CXString& file)
{
    const std::u16string sectionName = OneLine(Trimmed(section.str()));
    return Rewrite(file, [&](Parsed& parsed) {
        const std::size_t header = parsed.FindSection(sectionName);
        if (key == nullptr) {
            if (header == parsed.lines.size())
                return false;
            parsed.lines.erase(parsed.lines.begin() + static_cast<std::ptrdiff_t>(header),
                               parsed.lines.begin() + static_cast<std::ptrdiff_t>(parsed.SectionEnd(header)));
            return true;
        }
        const std::u16string keyName = OneLine(Trimmed(key));
        if (header != parsed.lines.size()) {
            const std::size_t end = parsed.SectionEnd(header);
            for (std::size_t i = header + 1; i < end; ++i) {
                Line& line = parsed.lines[i];
                if (line.kind != Line::Entry || !SameName(line.name, keyName))
                    continue;
                if (value == nullptr)
                    parsed.lines.erase(parsed.lines.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    line.value = OneLine(Trimmed(value));
                return true;
            }
        }
        if (value == nullptr)
            return false;
        Line entry;
        entry.kind = Line::Entry;
        entry.name = keyName;
        entry.value = OneLine(Trimmed(value));
        if (header == parsed.lines.size()) {
            Line head;
            head.kind = Line::Section;
            head.name = sectionName;
            parsed.lines.push_back(std::move(head));
            parsed.lines.push_back(std::move(entry));
        } else {
            // After the section's last entry, before any blank lines that end it.
            std::size_t at = parsed.SectionEnd(header);
            while (at > header + 1 && parsed.lines[at - 1].kind == Line::Other && Trimmed(parsed.lines[at - 1].text).empty())
                --at;
            parsed.lines.insert(parsed.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        }
        return true;
    });
}

bool UTF8Ini::WritePrivateProfileIntW(const CXString& section, const CXString& key, int value, const CXString& file)
{
    CXString text;
    text.Format(u"%d", value);
    return WritePrivateProfileStringW(section, key.c_str(), text.c_str(), file);
}

bool UTF8Ini::WritePrivateProfileStructW(const CXString& section, const CXString& key, const void* data,
                                         std::size_t size, const CXString& file)
{
    if (data == nullptr && size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::u16string text;
    text.reserve(2 * (size + 1));
    std::uint8_t sum = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0x0F];
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    text += kHexDigits[sum >> 4];
    text += kHexDigits[sum & 0x0F];
    return WritePrivateProfileStringW(section, key.c_str(), text.c_str(), file);
}
