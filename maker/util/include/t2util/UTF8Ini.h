// UTF8Ini: an INI file in UTF-8, read and written as the Win32 profile functions read and write
// theirs: "[section]" lines, "key=value" lines below them, names compared without regard to case,
// blanks around names and values dropped, lines starting with ';' kept as they are. Integers are
// decimal texts; byte blocks ("structs") are the bytes as pairs of upper-case hexadecimal digits
// followed by a pair for their checksum (the sum of the bytes, modulo 256), as
// WritePrivateProfileStructW writes them.
//
// Every write rewrites the whole file through a new file beside it that is then moved over the
// old one, so that a reader, or a crash, never meets half a file. A read-only file is not written
// (ERROR_ACCESS_DENIED), as on Windows; missing folders are not made.
//
// Reads parse the file once and keep what they found while the file stays the same (its size,
// time of last change and identity), so that many reads of one file cost one parse. A file larger
// than kLargestFile, or one that cannot be read, reads as empty; GetFileState tells those apart
// from a missing file. An object is used by one thread at a time.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class T2UTIL_API UTF8Ini {
public:
    // The largest file read, in bytes (4 MiB).
    static constexpr std::uint64_t kLargestFile = 4u * 1024 * 1024;

    enum class FileState {
        Missing,     // nothing at the path
        Readable,    // a file that was read
        Unreadable,  // a file that is too large, not a regular file, or cannot be read
    };

    UTF8Ini();
    ~UTF8Ini();
    UTF8Ini(const UTF8Ini&) = delete;
    UTF8Ini& operator=(const UTF8Ini&) = delete;

    // What is at the path; with Unreadable, fault (when given) says why.
    FileState GetFileState(const CXString& file, CXString* fault = nullptr);

    // The value as a whole number: an optional sign and the decimal digits that follow it, after any
    // blanks; defaultValue when the key is absent, holds no digits, or is out of the range of an int.
    int GetPrivateProfileIntW(const CXString& section, const CXString& key, int defaultValue, const CXString& file);
    // The value's text; defaultValue when the key is absent.
    CXString GetPrivateProfileStringW(const CXString& section, const CXString& key, const CXString& defaultValue,
                                      const CXString& file);
    // The byte block of exactly size bytes into data: true only when the value holds 2 * (size + 1)
    // hexadecimal digits whose last pair is the checksum of the others; data is changed only then.
    bool GetPrivateProfileStructW(const CXString& section, const CXString& key, void* data, std::size_t size,
                                  const CXString& file);

    // Sets the key's value (a new section is added at the end, a new key at the end of its section).
    // A null key removes the whole section, a null value the key. True when the file was written
    // (or nothing was there to remove); false with the last error set otherwise.
    bool WritePrivateProfileStringW(const CXString& section, const WCHAR* key, const WCHAR* value,
                                    const CXString& file);
    // The value as a decimal text.
    bool WritePrivateProfileIntW(const CXString& section, const CXString& key, int value, const CXString& file);
    // The bytes in the struct form; data may be null only when size is 0.
    bool WritePrivateProfileStructW(const CXString& section, const CXString& key, const void* data,
                                    std::size_t size, const CXString& file);

private:
    struct Parsed;
    // The parsed file at the path (read again when it changed); null when there is none or it
    // cannot be read.
    const Parsed* Load(const CXString& file);
    // Changes the parsed file with change and writes it back.
    template <typename Change>
    bool Rewrite(const CXString& file, Change&& change);

    std::unique_ptr<Parsed> cache_;
};
