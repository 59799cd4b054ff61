// DataCache: a store of cached values for one printer port, kept in the registry (and so in the
// state database) under "Software\Talvo\PrinterDriver\DataCache\<name>" of a root key. Values
// outlive the program; each is a byte string or a 32-bit number under a name.
//
// Registry failures throw ExceptionDataCacheFailure naming the store and the value.
#pragma once

#include "platform/Registry.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>

class T2UTIL_API DataCache {
public:
    // The root key path every store lies under.
    static constexpr const char16_t* kRootPath = u"Software\\Talvo\\PrinterDriver\\DataCache";

    // The store name of printer, under root (HKEY_LOCAL_MACHINE when null). name is one key name,
    // already made safe by the caller (TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles);
    // an empty name, one holding a "\" or "..", throws ExceptionDataCacheFailure. create makes the
    // store when it is missing; without it a missing store throws. seed starts GetCurrentCRC. With
    // checkPrinter, a handle that is not an open printer handle throws ExceptionDataCacheFailure.
    DataCache(HANDLE printer, HKEY root, const CXString& name, bool create, std::uint32_t seed, bool checkPrinter);
    DataCache(HANDLE printer, const CXString& name, bool create, std::uint32_t seed, bool checkPrinter);
    ~DataCache();
    DataCache(const DataCache&) = delete;
    DataCache& operator=(const DataCache&) = delete;

    // Stores bytes (REG_BINARY) or a number (REG_DWORD) under name, replacing what was there.
    void SetCachedValue(const CXString& name, const ByteBuffer& bytes);
    void SetCachedValue(const CXString& name, std::uint32_t value);
    // The bytes stored under name into bytes: true; false (bytes emptied) when there are none.
    // A number stored there reads as its four bytes.
    bool GetCachedBytesValue(const CXString& name, ByteBuffer& bytes) const;
    // The number stored under name; defaultValue when there is none or it is not a 32-bit number.
    std::uint32_t GetCachedLongValue(const CXString& name, std::uint32_t defaultValue) const;
    // Removes the value under name; nothing happens when there is none.
    void DeleteCache(const CXString& name);
    // A CRC-32 of the whole store (names, types and bytes in name order) chained from the seed: it
    // changes whenever a value of the store does.
    std::uint32_t GetCurrentCRC() const;
    // The store's key path below the root, for messages.
    const CXString& GetName() const { return path_; }

private:
    HKEY key_ = nullptr;
    CXString path_;
    std::uint32_t seed_;
};
