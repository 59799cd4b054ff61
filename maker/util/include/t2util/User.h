// User: the current user's own values of an application, kept in the user's part of the registry
// under "Software\Talvo\<application>" (the printer driver's is "PrinterDriver"). Keys below it are
// named by paths such as "Talvo Custom Paper Sizes\A5 Wide".
//
// Registry failures throw ExceptionUserFailure naming the key and the value.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>
#include <optional>
#include <vector>

class T2UTIL_API User {
public:
    // The application name the printer driver keeps its values under.
    static constexpr const char16_t* kPrinterDriver = u"PrinterDriver";

    explicit User(const CXString& application);

    // The names of the sub-keys of key, in name order; none when key does not exist.
    std::vector<CXString> EnumUserKeyNames(const CXString& key) const;
    // The 32-bit number (REG_DWORD) name under key; nullopt when there is none or it is of another type.
    std::optional<std::uint32_t> GetUserDwordValue(const CXString& key, const CXString& name) const;
    // Stores the number under key (made when missing).
    void SetUserDwordValue(const CXString& key, const CXString& name, std::uint32_t value) const;

private:
    CXString KeyPath(const CXString& key) const;

    CXString application_;
};
