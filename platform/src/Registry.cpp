// The registry over the state database. A key is a row (hive, owner, path) with its parent's path;
// a value is a row (hive, owner, path, name, type, data). Paths and names compare with NOCASE,
// which folds ASCII only, as Windows does for the names the system uses.
#include "platform/Registry.h"

#include "platform/Utf16.h"

#include "CurrentUser.h"
#include "StateDatabase.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>

namespace {

using platform::detail::StateDatabase;

// The hive numbers are the predefined handles' low bits; HKEY_CURRENT_USER rows carry the user.
constexpr ULONG_PTR kPredefinedFirst = 0x80000000u;
constexpr ULONG_PTR kPredefinedLast = 0x80000003u;
constexpr std::int64_t kCurrentUserHive = 1;

struct KeyName {
    std::int64_t hive;
    std::string owner;  // the user for HKEY_CURRENT_USER, empty for machine-wide hives
    std::string path;   // components joined by '\', empty for the hive's root
};

// What an HKEY of an opened key points at.
struct OpenedKey {
    KeyName name;
};

// Live handles, so that a stale or foreign HKEY answers ERROR_INVALID_HANDLE instead of being read.
std::mutex handleMutex;
std::unordered_set<const void*>& LiveHandles()
{
    static auto* handles = new std::unordered_set<const void*>;
    return *handles;
}

std::string CurrentUser()
{
    return platform::detail::CurrentUserName();
}

std::optional<KeyName> Resolve(HKEY key)
{
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value >= kPredefinedFirst && value <= kPredefinedLast) {
        const auto hive = static_cast<std::int64_t>(value - kPredefinedFirst);
        return KeyName{hive, hive == kCurrentUserHive ? CurrentUser() : std::string(), std::string()};
    }
    std::lock_guard lock(handleMutex);
    if (LiveHandles().count(key) == 0)
        return std::nullopt;
    return reinterpret_cast<const OpenedKey*>(key)->name;
}

HKEY NewHandle(KeyName name)
{
    auto* opened = new OpenedKey{std::move(name)};
    std::lock_guard lock(handleMutex);
    LiveHandles().insert(opened);
    return reinterpret_cast<HKEY>(opened);
}

// Empty components (doubled, leading or trailing '\') are dropped.
KeyName Child(const KeyName& base, LPCWSTR subKey)
{
    KeyName child = base;
    if (subKey == nullptr)
        return child;
    const std::string text = platform::ToUtf8(subKey);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            if (!child.path.empty())
                child.path += '\\';
            child.path.append(text, start, end - start);
        }
        start = end + 1;
    }
    return child;
}

std::string ValueName(LPCWSTR name)
{
    return name != nullptr ? platform::ToUtf8(name) : std::string();
}

bool KeyExists(StateDatabase::Connection& db, const KeyName& key)
{
    if (key.path.empty())
        return true;
    auto query = db.Prepare("SELECT 1 FROM registry_key WHERE hive = ?1 AND owner = ?2 AND path = ?3");
    query.Bind(1, key.hive).Bind(2, key.owner).Bind(3, key.path);
    return query.Step();
}

// Makes the key and every missing ancestor on the way down, each with its parent, inside the
// caller's transaction; true when the key itself was new.
bool CreateKeyPath(StateDatabase::Connection& db, const KeyName& key)
{
    bool created = false;
    std::string path;
    const std::string& full = key.path;
    std::size_t start = 0;
    while (start < full.size()) {
        std::size_t end = full.find('\\', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string parent = path;
        path = full.substr(0, end);
        auto insert =
            db.Prepare("INSERT OR IGNORE INTO registry_key (hive, owner, path, parent) VALUES (?1, ?2, ?3, ?4)");
        insert.Bind(1, key.hive).Bind(2, key.owner).Bind(3, path).Bind(4, parent);
        insert.Step();
        created = db.Changes() > 0;
        start = end + 1;
    }
    return created;
}

// Database faults become the call's error code; nothing is thrown through the C interface.
template <typename Body>
LSTATUS Guarded(DWORD faultError, Body&& body)
{
    try {
        return static_cast<LSTATUS>(body());
    } catch (const std::bad_alloc&) {
        return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::exception&) {
        return static_cast<LSTATUS>(faultError);
    }
}

// Windows' buffer rule for value data: the size is always told; a short buffer gets ERROR_MORE_DATA.
DWORD CopyData(std::span<const std::uint8_t> data, BYTE* buffer, LPDWORD size)
{
    if (size == nullptr)
        return ERROR_SUCCESS;
    const DWORD room = *size;
    *size = static_cast<DWORD>(data.size());
    if (buffer == nullptr)
        return ERROR_SUCCESS;
    if (room < data.size())
        return ERROR_MORE_DATA;
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    return Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> base = Resolve(hKey);
        if (!base)
            return ERROR_INVALID_HANDLE;
        KeyName key = Child(*base, lpSubKey);
        {
            auto db = StateDatabase::Acquire();
            if (!KeyExists(db, key))
                return ERROR_FILE_NOT_FOUND;
        }
        *phkResult = NewHandle(std::move(key));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (phkResult == nullptr || lpSubKey == nullptr)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> base = Resolve(hKey);
        if (!base)
            return ERROR_INVALID_HANDLE;
        KeyName key = Child(*base, lpSubKey);
        bool created = false;
        {
            auto db = StateDatabase::Acquire();
            StateDatabase::Transaction transaction(db);
            if (!KeyExists(db, *base))
                return ERROR_KEY_DELETED;
            created = CreateKeyPath(db, key);
            transaction.Commit();
        }
        *phkResult = NewHandle(std::move(key));
        if (lpdwDisposition != nullptr)
            *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY hKey)
{
    const auto value = reinterpret_cast<ULONG_PTR>(hKey);
    if (value >= kPredefinedFirst && value <= kPredefinedLast)
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    {
        std::lock_guard lock(handleMutex);
        if (LiveHandles().erase(hKey) == 0)
            return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    }
    delete reinterpret_cast<OpenedKey*>(hKey);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, BYTE* lpData,
                         LPDWORD lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> key = Resolve(hKey);
        if (!key)
            return ERROR_INVALID_HANDLE;
        auto db = StateDatabase::Acquire();
        auto query = db.Prepare(
            "SELECT type, data FROM registry_value WHERE hive = ?1 AND owner = ?2 AND path = ?3 AND name = ?4");
        query.Bind(1, key->hive).Bind(2, key->owner).Bind(3, key->path).Bind(4, ValueName(lpValueName));
        if (!query.Step())
            return ERROR_FILE_NOT_FOUND;
        if (lpType != nullptr)
            *lpType = static_cast<DWORD>(query.Int64(0));
        return CopyData(query.Blob(1), lpData, lpcbData);
    });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (lpData == nullptr && cbData != 0)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> key = Resolve(hKey);
        if (!key)
            return ERROR_INVALID_HANDLE;
        auto db = StateDatabase::Acquire();
        StateDatabase::Transaction transaction(db);
        if (!KeyExists(db, *key))
            return ERROR_KEY_DELETED;
        auto upsert = db.Prepare(
            "INSERT INTO registry_value (hive, owner, path, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (hive, owner, path, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.Bind(1, key->hive).Bind(2, key->owner).Bind(3, key->path).Bind(4, ValueName(lpValueName));
        upsert.Bind(5, static_cast<std::int64_t>(dwType)).BindBlob(6, {lpData, cbData});
        upsert.Step();
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> key = Resolve(hKey);
        if (!key)
            return ERROR_INVALID_HANDLE;
        auto db = StateDatabase::Acquire();
        StateDatabase::Transaction transaction(db);
        auto remove =
            db.Prepare("DELETE FROM registry_value WHERE hive = ?1 AND owner = ?2 AND path = ?3 AND name = ?4");
        remove.Bind(1, key->hive).Bind(2, key->owner).Bind(3, key->path).Bind(4, ValueName(lpValueName));
        remove.Step();
        if (db.Changes() == 0)
            return ERROR_FILE_NOT_FOUND;
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (lpSubKey == nullptr)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> base = Resolve(hKey);
        if (!base)
            return ERROR_INVALID_HANDLE;
        const KeyName key = Child(*base, lpSubKey);
        if (key.path.empty())
            return ERROR_ACCESS_DENIED;  // a hive's root is not ours to delete
        auto db = StateDatabase::Acquire();
        StateDatabase::Transaction transaction(db);
        if (!KeyExists(db, key))
            return ERROR_FILE_NOT_FOUND;
        auto children = db.Prepare("SELECT 1 FROM registry_key WHERE hive = ?1 AND owner = ?2 AND parent = ?3");
        children.Bind(1, key.hive).Bind(2, key.owner).Bind(3, key.path);
        if (children.Step())
            return ERROR_ACCESS_DENIED;
        for (const char* sql : {"DELETE FROM registry_value WHERE hive = ?1 AND owner = ?2 AND path = ?3",
                                "DELETE FROM registry_key WHERE hive = ?1 AND owner = ?2 AND path = ?3"}) {
            auto remove = db.Prepare(sql);
            remove.Bind(1, key.hive).Bind(2, key.owner).Bind(3, key.path);
            remove.Step();
        }
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                      LPDWORD, void* lpftLastWriteTime)
{
    if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr || lpClass != nullptr ||
        lpftLastWriteTime != nullptr)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> key = Resolve(hKey);
        if (!key)
            return ERROR_INVALID_HANDLE;
        auto db = StateDatabase::Acquire();
        if (!KeyExists(db, *key))
            return ERROR_KEY_DELETED;
        auto query = db.Prepare(
            "SELECT path FROM registry_key WHERE hive = ?1 AND owner = ?2 AND parent = ?3 "
            "ORDER BY path LIMIT 1 OFFSET ?4");
        query.Bind(1, key->hive).Bind(2, key->owner).Bind(3, key->path).Bind(4, static_cast<std::int64_t>(dwIndex));
        if (!query.Step())
            return ERROR_NO_MORE_ITEMS;
        // The row holds the whole path; the name is its last component.
        std::string path = query.Text(0);
        const std::size_t last = path.rfind('\\');
        const std::u16string name = platform::ToUtf16(last == std::string::npos ? path : path.substr(last + 1));
        if (name.size() >= *lpcchName)
            return ERROR_MORE_DATA;
        name.copy(lpName, name.size());
        lpName[name.size()] = u'\0';
        *lpcchName = static_cast<DWORD>(name.size());
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, BYTE* lpData, LPDWORD lpcbData)
{
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr))
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::optional<KeyName> key = Resolve(hKey);
        if (!key)
            return ERROR_INVALID_HANDLE;
        auto db = StateDatabase::Acquire();
        if (!KeyExists(db, *key))
            return ERROR_KEY_DELETED;
        auto query = db.Prepare(
            "SELECT name, type, data FROM registry_value WHERE hive = ?1 AND owner = ?2 AND path = ?3 "
            "ORDER BY name LIMIT 1 OFFSET ?4");
        query.Bind(1, key->hive).Bind(2, key->owner).Bind(3, key->path).Bind(4, static_cast<std::int64_t>(dwIndex));
        if (!query.Step())
            return ERROR_NO_MORE_ITEMS;
        // The name's room counts its terminating zero; a short one is ERROR_MORE_DATA, the count left as it was.
        const std::u16string name = platform::ToUtf16(query.Text(0));
        if (name.size() >= *lpcchValueName)
            return ERROR_MORE_DATA;
        name.copy(lpValueName, name.size());
        lpValueName[name.size()] = u'\0';
        *lpcchValueName = static_cast<DWORD>(name.size());
        if (lpType != nullptr)
            *lpType = static_cast<DWORD>(query.Int64(1));
        return CopyData(query.Blob(2), lpData, lpcbData);
    });
}

}  // extern "C"

namespace platform {

LSTATUS RegUpdateValueAtomically(HKEY key, LPCWSTR subKey, LPCWSTR valueName, const RegistryValueChange& change)
{
    if (!change)
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    // Only the state database's own faults become error codes: what change throws rolls the
    // transaction back and goes on to the caller.
    try {
        const std::optional<KeyName> base = Resolve(key);
        if (!base)
            return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
        const KeyName target = Child(*base, subKey);
        const std::string name = ValueName(valueName);
        auto db = StateDatabase::Acquire();
        StateDatabase::Transaction transaction(db);
        if (!KeyExists(db, *base))
            return static_cast<LSTATUS>(ERROR_KEY_DELETED);
        std::optional<RegistryValue> stored;
        {
            auto query = db.Prepare(
                "SELECT type, data FROM registry_value WHERE hive = ?1 AND owner = ?2 AND path = ?3 AND name = ?4");
            query.Bind(1, target.hive).Bind(2, target.owner).Bind(3, target.path).Bind(4, name);
            if (query.Step()) {
                const std::span<const std::uint8_t> data = query.Blob(1);
                stored = RegistryValue{static_cast<DWORD>(query.Int64(0)), std::vector<BYTE>(data.begin(), data.end())};
            }
        }
        const std::optional<RegistryValue> next = change(stored);
        if (!next)
            return static_cast<LSTATUS>(ERROR_SUCCESS);
        CreateKeyPath(db, target);
        auto upsert = db.Prepare(
            "INSERT INTO registry_value (hive, owner, path, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (hive, owner, path, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.Bind(1, target.hive).Bind(2, target.owner).Bind(3, target.path).Bind(4, name);
        upsert.Bind(5, static_cast<std::int64_t>(next->type)).BindBlob(6, next->data);
        upsert.Step();
        transaction.Commit();
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    } catch (const std::bad_alloc&) {
        return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const platform::detail::StateDatabaseError&) {
        return static_cast<LSTATUS>(ERROR_WRITE_FAULT);
    }
}

}  // namespace platform
