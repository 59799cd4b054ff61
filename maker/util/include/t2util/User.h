// User: the logged-in user and the per-user data of one application. The data lives in the
// registry under HKEY_CURRENT_USER\Software\Talvo\<application>\<sub-key> (an empty sub-key is the
// application's key itself); longs are REG_DWORD values, byte blocks REG_BINARY.
// Registry faults (not an absent value) throw ExceptionRegistryRequest unless said otherwise.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <vector>

class T2UTIL_API User {
public:
    // The user data of the application, e.g. "PrinterDriver".
    explicit User(const CXString& applicationName);

    const CXString& GetApplicationName() const { return applicationName_; }

    // The logged-in user's name (the platform's GetUserNameW); throws ExceptionUserFailure when the
    // platform cannot tell.
    CXString GetUserNameW() const;
    // The logged-in user's domain: the environment's RENPS_USER_DOMAIN, else USERDOMAIN, else the
    // computer's name (the domain of a local account).
    CXString GetCurrentUsersDomain() const;
    // A new temporary file in the user's temporary folder (the platform's GetTempPathW): created empty
    // and exclusively, readable by its owner only, so that no two calls in any process ever answer
    // the same name ("...\tlvXXXX.tmp"). The caller deletes it. Throws ExceptionUserFailure when no
    // file can be made.
    CXString GetTempFileNameW() const;
    // The user's application data folder (the platform's CSIDL_APPDATA), made when missing; throws
    // ExceptionUserFailure when it cannot be had.
    CXString GetUserApplicationDirectory() const;
    // The user's profile folder (CSIDL_PROFILE), made when missing; throws ExceptionUserFailure when
    // it cannot be had.
    CXString GetUserProfileDirectory() const;

    // The long valueName of the sub-key; defaultValue when it is absent or not a REG_DWORD. With
    // storeDefaultWhenAbsent the default is then stored, so that later readers find it.
    LONG GetUserDataLongFromRegistry(const CXString& subKey, const CXString& valueName, LONG defaultValue,
                                     bool storeDefaultWhenAbsent) const;
    // The boolean valueName of the sub-key: a REG_DWORD that is not 0 is true, 0 false; defaultValue
    // when it is absent or of another type.
    bool GetUserDataBooleanFromRegistry(const CXString& subKey, const CXString& valueName, bool defaultValue) const;
    // Stores the long; true when it was stored. With createSubKey false a missing sub-key is not made
    // and the answer is false. flush asks for the value to be on disk before the call returns, which
    // every change of the registry is anyway. Registry faults answer false; nothing is thrown.
    bool StoreUserDataLongInRegistry(const CXString& subKey, const CXString& valueName, bool createSubKey,
                                     LONG value, bool flush) const;
    // Reads the long (defaultValue when absent or not a REG_DWORD) and stores the next number, in one
    // step that no other thread or process can come between, so two callers never get the same
    // number. A value read outside minimum..maximum counts as minimum; the number answered is the one
    // used (n), and n + 1 is stored (minimum instead when n + 1 leaves the range of a LONG). With
    // (default 1, minimum 1, maximum 999) the numbers run 1, 2, ..., 999, then 1 again.
    LONG IncrementUserDataLongInRegistry(const CXString& subKey, const CXString& valueName, LONG defaultValue,
                                         LONG minimum, LONG maximum) const;

    // The names of the sub-keys of the sub-key, in name order; none when it does not exist.
    std::vector<CXString> EnumUserKeyNames(const CXString& subKey) const;

    // The byte block valueName of the sub-key; throws ExceptionRegistryRequest when it is absent or
    // not REG_BINARY.
    ByteBuffer GetUserDataBytesFromRegistry(const CXString& subKey, const CXString& valueName) const;
    // Stores the byte block, making the sub-key when missing; throws ExceptionRegistryRequest when the
    // registry refuses.
    void StoreUserDataBytesInRegistry(const CXString& subKey, const CXString& valueName,
                                      const ByteBuffer& value) const;

private:
    std::u16string KeyPath(const CXString& subKey) const;

    CXString applicationName_;
};
