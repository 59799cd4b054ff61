#include "t2util/DataCache.h"

#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include "t2util/Crc32.h"

#include <vector>

namespace {

constexpr DWORD kLargestValue = 64u * 1024u * 1024u;

void CheckName(const CXString& name)
{
    if (name.IsEmpty() || name.Find(u'\\') >= 0 || name.Find(CXString(u"..")) >= 0) {
        T2_THROW(DataCacheFailure, u"DataCache::DataCache", u"\"%s\" is not a name a store may have", name);
    }
}

}  // namespace

DataCache::DataCache(HANDLE printer, const CXString& name, bool create, std::uint32_t seed, bool checkPrinter)
    : DataCache(printer, nullptr, name, create, seed, checkPrinter)
{
}

DataCache::DataCache(HANDLE printer, HKEY root, const CXString& name, bool create, std::uint32_t seed,
                     bool checkPrinter)
    : seed_(seed)
{
    if (checkPrinter && !Printer::IsValidHandle(printer)) {
        T2_THROW(DataCacheFailure, u"DataCache::DataCache", u"the store \"%s\" is for no open printer", name);
    }
    CheckName(name);
    path_ = CXString(kRootPath) + CXString(u"\\") + name;
    HKEY base = root != nullptr ? root : HKEY_LOCAL_MACHINE;
    const LSTATUS status = create ? RegCreateKeyExW(base, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                    KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                                  : RegOpenKeyExW(base, path_.c_str(), 0, KEY_ALL_ACCESS, &key_);
    if (status != ERROR_SUCCESS) {
        key_ = nullptr;
        T2_THROW(DataCacheFailure, u"DataCache::DataCache", u"the store \"%s\" cannot be opened (error %d)", path_,
                 static_cast<int>(status));
    }
}

DataCache::~DataCache()
{
    if (key_ != nullptr) {
        RegCloseKey(key_);
    }
}

void DataCache::SetCachedValue(const CXString& name, const ByteBuffer& bytes)
{
    if (bytes.size() > kLargestValue) {
        T2_THROW(DataCacheFailure, u"DataCache::SetCachedValue", u"store \"%s\", value \"%s\": %zu bytes are too many",
                 path_, name, bytes.size());
    }
    const LSTATUS status =
        RegSetValueExW(key_, name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (status != ERROR_SUCCESS) {
        T2_THROW(DataCacheFailure, u"DataCache::SetCachedValue", u"store \"%s\", value \"%s\": error %d", path_, name,
                 static_cast<int>(status));
    }
}

void DataCache::SetCachedValue(const CXString& name, std::uint32_t value)
{
    std::uint8_t bytes[4];
    LittleEndian::WriteU32(bytes, sizeof bytes, 0, value);
    const LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, bytes, sizeof bytes);
    if (status != ERROR_SUCCESS) {
        T2_THROW(DataCacheFailure, u"DataCache::SetCachedValue", u"store \"%s\", value \"%s\": error %d", path_, name,
                 static_cast<int>(status));
    }
}

bool DataCache::GetCachedBytesValue(const CXString& name, ByteBuffer& bytes) const
{
    bytes.clear();
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // The value may change between the two reads; a larger one is asked for again.
    for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
        if (size > kLargestValue || attempt == 4) {
            break;
        }
        std::vector<BYTE> data(size);
        DWORD got = size;
        status = RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, data.data(), &got);
        if (status == ERROR_SUCCESS) {
            bytes = ByteBuffer(data.data(), got);
            return true;
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        size = got;
    }
    T2_THROW(DataCacheFailure, u"DataCache::GetCachedBytesValue", u"store \"%s\", value \"%s\" cannot be read (error %d)",
             path_, name, static_cast<int>(status));
}

std::uint32_t DataCache::GetCachedLongValue(const CXString& name, std::uint32_t defaultValue) const
{
    DWORD type = REG_NONE;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, data, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA) {
        return defaultValue;
    }
    if (status != ERROR_SUCCESS) {
        T2_THROW(DataCacheFailure, u"DataCache::GetCachedLongValue",
                 u"store \"%s\", value \"%s\" cannot be read (error %d)", path_, name, static_cast<int>(status));
    }
    if (type != REG_DWORD || size != sizeof data) {
        return defaultValue;
    }
    return LittleEndian::ReadU32(data, sizeof data, 0);
}

void DataCache::DeleteCache(const CXString& name)
{
    const LSTATUS status = RegDeleteValueW(key_, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        T2_THROW(DataCacheFailure, u"DataCache::DeleteCache", u"store \"%s\", value \"%s\": error %d", path_, name,
                 static_cast<int>(status));
    }
}

std::uint32_t DataCache::GetCurrentCRC() const
{
    std::uint32_t crc = seed_;
    for (DWORD index = 0;; ++index) {
        WCHAR name[1024];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        DWORD type = REG_NONE;
        DWORD size = 0;
        LSTATUS status = RegEnumValueW(key_, index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) {
            return crc;
        }
        if (status != ERROR_SUCCESS || size > kLargestValue) {
            T2_THROW(DataCacheFailure, u"DataCache::GetCurrentCRC", u"store \"%s\" cannot be read (error %d)", path_,
                     static_cast<int>(status));
        }
        std::vector<BYTE> data(size);
        nameLength = static_cast<DWORD>(std::size(name));
        status = RegEnumValueW(key_, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (status != ERROR_SUCCESS) {
            T2_THROW(DataCacheFailure, u"DataCache::GetCurrentCRC", u"store \"%s\" changed while it was read", path_);
        }
        // The name as UTF-16LE code units, then the type, then the bytes.
        std::vector<std::uint8_t> header(2 * std::size_t{nameLength} + 4);
        for (DWORD i = 0; i < nameLength; ++i) {
            LittleEndian::WriteU16(header.data(), header.size(), 2 * std::size_t{i}, name[i]);
        }
        LittleEndian::WriteU32(header.data(), header.size(), 2 * std::size_t{nameLength}, type);
        crc = Crc32::Calculate(header.data(), header.size(), crc);
        crc = Crc32::Calculate(data.data(), size, crc);
    }
}
