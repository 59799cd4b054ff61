// The registry, kept in the state database (see State.h). HKEY_LOCAL_MACHINE is machine-wide;
// HKEY_CURRENT_USER is the logged-in user's own tree (the user of System.h: the environment's
// RENPS_USER, else USER, else "default", unless a test fixes it). Key paths and value names compare
// without regard to case, as on Windows. Every change is one SQLite transaction, so a crash or a
// concurrent process never sees half of it.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <optional>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

extern "C" {
// Results are Win32 error codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_MORE_DATA (buffer too small; *lpcbData gets the size), ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER, ERROR_KEY_DELETED (the handle's key was deleted meanwhile);
// ERROR_READ_FAULT or ERROR_WRITE_FAULT when the state database itself fails.
WINBASEAPI LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
WINBASEAPI LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                   REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                                   LPDWORD lpdwDisposition);
WINBASEAPI LSTATUS RegCloseKey(HKEY hKey);
// The name of the key's sub-key number dwIndex, in name order (ERROR_NO_MORE_ITEMS past the last).
// *lpcchName is the room in characters with the terminating zero, and receives the length without
// it; a short room is ERROR_MORE_DATA. The class and the time are not kept (lpClass and
// lpftLastWriteTime must be null).
WINBASEAPI LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                 LPWSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);
WINBASEAPI LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, BYTE* lpData,
                                    LPDWORD lpcbData);
WINBASEAPI LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                  DWORD cbData);
WINBASEAPI LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes the key and its values; a key that still has sub-keys is refused (ERROR_ACCESS_DENIED).
WINBASEAPI LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
WINBASEAPI LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                 LPDWORD lpReserved, LPDWORD lpType, BYTE* lpData, LPDWORD lpcbData);
}

namespace platform {

// One registry value: its type (REG_DWORD ...) and its bytes.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
// Gets the stored value (nullopt when absent) and answers the value to store (nullopt: leave it).
using RegistryValueChange = std::function<std::optional<RegistryValue>(const std::optional<RegistryValue>&)>;

// A read-modify-write of one value in one transaction of the state database (not a Win32 call):
// no other thread or process changes the value between the read and the store, so a counter kept
// this way never hands out a number twice. subKey (may be null or empty) is created, with its
// ancestors, when change answers a value to store. change runs with the state database held and
// must not use the registry. Answers ERROR_SUCCESS, ERROR_INVALID_HANDLE, ERROR_KEY_DELETED (key
// was deleted), ERROR_INVALID_PARAMETER (no change), ERROR_WRITE_FAULT when the state database
// fails; an exception from change rolls back and is passed on.
WINBASEAPI LSTATUS RegUpdateValueAtomically(HKEY key, LPCWSTR subKey, LPCWSTR valueName,
                                            const RegistryValueChange& change);

}  // namespace platform
