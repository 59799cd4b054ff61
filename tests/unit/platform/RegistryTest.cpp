#include "PlatformTestSupport.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform_test;

// Closes an opened key at the end of its scope.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY* Out() { return &key_; }
    operator HKEY() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::vector<BYTE> BytesOf(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    return {bytes, bytes + size};
}

// REG_SZ data as Windows stores it: UTF-16 with its terminating zero.
std::vector<BYTE> StringData(const std::u16string& text)
{
    return BytesOf(text.c_str(), 2 * (text.size() + 1));
}

LSTATUS Set(HKEY key, const WCHAR* name, DWORD type, const std::vector<BYTE>& data)
{
    return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LSTATUS SetDword(HKEY key, const WCHAR* name, DWORD value)
{
    return Set(key, name, REG_DWORD, BytesOf(&value, sizeof value));
}

// The value's data, or nothing when the query fails.
std::optional<std::vector<BYTE>> Query(HKEY key, const WCHAR* name, DWORD* type = nullptr)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return data;
}

std::optional<DWORD> QueryDword(HKEY key, const WCHAR* name)
{
    const auto data = Query(key, name);
    if (!data || data->size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value;
    std::memcpy(&value, data->data(), sizeof value);
    return value;
}

std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD length = 256;
        const LSTATUS status = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS));
            return names;
        }
        names.emplace_back(name, length);
    }
}

// The key, made with its parents when missing; the test fails when that fails.
HKEY Create(HKEY base, const WCHAR* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(base, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition);
    EXPECT_EQ(status, ERROR_SUCCESS);
    return key;
}

LSTATUS Open(HKEY base, const WCHAR* path, HKEY* key)
{
    return RegOpenKeyExW(base, path, 0, KEY_READ, key);
}

class PlatformRegistry : public ::testing::Test {
protected:
    ScopedStateFolder state_;
};

TEST_F(PlatformRegistry, CreateMakesParentsAndTellsNewFromExisting)
{
    DWORD disposition = 0;
    Key deep(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Printers\\One", &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    for (const WCHAR* parent : {u"Software", u"Software\\Renps", u"Software\\Renps\\Printers"}) {
        Key opened;
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, parent, opened.Out()), ERROR_SUCCESS);
    }
    // Another spelling, stray separators and a path from an opened key all reach the same key.
    Key again(Create(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\renps\\\\printers\\one\\", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    Key renps(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
    Key viaParent(Create(renps, u"Printers\\One", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    Key sibling(Create(renps, u"Printers\\Two", &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
}

TEST_F(PlatformRegistry, OpenFindsOnlyExistingKeys)
{
    Key base(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
    HKEY missing = reinterpret_cast<HKEY>(&missing);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Nothing", &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Renps", &missing), ERROR_FILE_NOT_FOUND);  // another hive

    // A null or empty sub key opens the key itself, through a handle of its own.
    ASSERT_EQ(SetDword(base, u"Version", 3), ERROR_SUCCESS);
    for (const WCHAR* sub : {static_cast<const WCHAR*>(nullptr), u""}) {
        Key same;
        ASSERT_EQ(Open(base, sub, same.Out()), ERROR_SUCCESS);
        EXPECT_NE(static_cast<HKEY>(same), static_cast<HKEY>(base));
        EXPECT_EQ(QueryDword(same, u"Version"), 3u);
    }
    EXPECT_EQ(RegOpenKeyExW(base, u"", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformRegistry, HandlesAreChecked)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Renps");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    DWORD size = 0;
    int notAKey = 0;
    for (HKEY bad : {key /* closed */, HKEY{}, reinterpret_cast<HKEY>(&notAKey),
                     reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000004u))}) {
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(bad));
        HKEY out = nullptr;
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
        EXPECT_EQ(Open(bad, u"", &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(SetDword(bad, u"x", 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExW(bad, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    }
    for (HKEY predefined : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
        EXPECT_EQ(RegCloseKey(predefined), ERROR_SUCCESS);
}

TEST_F(PlatformRegistry, ValuesKeepTheirTypeAndBytes)
{
    Key key(Create(HKEY_CURRENT_USER, u"Software\\Renps\\Values"));
    const ULONGLONG big = 0x0123456789ABCDEFull;
    const DWORD small = 0xCAFEF00D;
    struct Case {
        const WCHAR* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const Case cases[] = {
        {u"Text", REG_SZ, StringData(u"Druckertreiber \u00E9")},
        {u"Number", REG_DWORD, BytesOf(&small, sizeof small)},
        {u"Big", REG_QWORD, BytesOf(&big, sizeof big)},
        {u"Empty", REG_BINARY, {}},
        {u"Zeros", REG_BINARY, {0, 0, 0, 1, 0}},
        {u"List", REG_MULTI_SZ, StringData(std::u16string(u"a\0bc\0", 5))},
        {u"'); DROP TABLE registry_value; --", REG_SZ, StringData(u"bound, not spliced")},
    };
    for (const Case& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WindowsPath(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name))));
        DWORD type = 0xFFFF;
        DWORD size = 0xFFFF;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(Query(key, c.name), c.data);
    }
    // Setting again replaces type and data.
    ASSERT_EQ(SetDword(key, u"Text", 7), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_TRUE(Query(key, u"Text", &type));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(QueryDword(key, u"Text"), 7u);
}

TEST_F(PlatformRegistry, QueryBufferRules)
{
    Key key(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
    const std::vector<BYTE> data = StringData(u"abcdef");
    ASSERT_EQ(Set(key, u"Name", REG_SZ, data), ERROR_SUCCESS);
    const auto full = static_cast<DWORD>(data.size());

    struct Case {
        const char* name;
        DWORD room;
        LSTATUS status;
    };
    const Case cases[] = {
        {"one byte short", full - 1, ERROR_MORE_DATA},
        {"no room", 0, ERROR_MORE_DATA},
        {"exact", full, ERROR_SUCCESS},
        {"more than enough", full + 10, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buffer(full + 10, 0xAB);
        DWORD size = c.room;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, buffer.data(), &size), c.status);
        EXPECT_EQ(size, full);  // told the size either way
        EXPECT_EQ(type, REG_SZ);
        if (c.status == ERROR_SUCCESS) {
            EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
        }
    }
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    BYTE byte = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(key, u"Name", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformRegistry, NamesAndPathsIgnoreCase)
{
    Key key(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Settings"));
    ASSERT_EQ(SetDword(key, u"PassCode", 1234), ERROR_SUCCESS);
    Key other;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RENPS\\settings", other.Out()), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(other, u"passcode"), 1234u);
    EXPECT_EQ(QueryDword(other, u"PASSCODE"), 1234u);

    // One value, whatever the spelling it is written with.
    ASSERT_EQ(SetDword(other, u"PASSCODE", 99), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"PassCode"), 99u);
    EXPECT_EQ(ValueNames(key).size(), 1u);
    EXPECT_EQ(RegDeleteValueW(key, u"passCODE"), ERROR_SUCCESS);
    EXPECT_TRUE(ValueNames(key).empty());
}

TEST_F(PlatformRegistry, NullAndEmptyNameAreTheDefaultValue)
{
    Key key(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
    ASSERT_EQ(SetDword(key, nullptr, 5), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u""), 5u);
    ASSERT_EQ(SetDword(key, u"", 6), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, nullptr), 6u);
    EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u""});
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u""), ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformRegistry, EnumeratesSubKeysByNameOnly)
{
    Key parent(Create(HKEY_CURRENT_USER, u"Software\\Renps\\Sizes"));
    for (const WCHAR* child : {u"Wide", u"A5", u"Banner\\Deeper"})
        Key(Create(parent, child));
    WCHAR name[16];
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        DWORD length = 16;
        const LSTATUS status = RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(length, std::u16string(name).size());
        names.emplace_back(name);
    }
    // Children only, not grandchildren, in name order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A5", u"Banner", u"Wide"}));
    DWORD length = 2;  // no room for "A5" and its zero
    EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyExW(parent, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformRegistry, EnumeratesInNameOrder)
{
    Key key(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Enum"));
    // Non-ASCII and a character outside the BMP must come back as they went in.
    const std::u16string wide = u"\u00FCber \U0001F5A8";
    for (const WCHAR* name : {u"b", u"A", u"c", u"", wide.c_str()})
        ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"", u"A", u"b", u"c", wide}));

    WCHAR name[8];
    DWORD length = 1;  // no room for "A" and its zero
    DWORD type = 0;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
    length = 2;
    BYTE data[4];
    DWORD size = 3;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(std::u16string(name), u"A");
    EXPECT_EQ(type, REG_DWORD);
    length = 8;
    EXPECT_EQ(RegEnumValueW(key, 5, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValueW(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformRegistry, DeleteKeyRefusesKeysWithSubKeys)
{
    Key leaf(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Printers\\One"));
    ASSERT_EQ(SetDword(leaf, u"Copies", 2), ERROR_SUCCESS);
    Key renps(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));

    EXPECT_EQ(RegDeleteKeyW(renps, u"Printers"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(renps, u"printers\\ONE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(renps, u"Printers\\One"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(renps, u"Printers"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(renps, nullptr), ERROR_INVALID_PARAMETER);

    // The open handle outlives its key; a new key of that name starts without the old values.
    EXPECT_EQ(SetDword(leaf, u"Copies", 3), ERROR_KEY_DELETED);
    Key reborn(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Printers\\One"));
    EXPECT_EQ(QueryDword(reborn, u"Copies"), std::nullopt);
}

TEST_F(PlatformRegistry, ValuesSurviveReopeningTheDatabase)
{
    {
        Key key(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
        ASSERT_EQ(SetDword(key, u"Counter", 41), ERROR_SUCCESS);
    }
    EXPECT_TRUE(fs::exists(state_.Path() / "state.db"));
    {
        // Another state folder is another registry.
        TemporaryFolder elsewhere;
        platform::SetStateDirectory(elsewhere.Path().string());
        Key key;
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Renps", key.Out()), ERROR_FILE_NOT_FOUND);
        platform::SetStateDirectory(state_.Path().string());
    }
    Key key;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Renps", key.Out()), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"Counter"), 41u);
}

TEST_F(PlatformRegistry, CurrentUserIsPerUser)
{
    ScopedEnvironment noRenpsUser("RENPS_USER", std::nullopt);
    auto writeAs = [&](const std::optional<std::string>& renpsUser, const std::optional<std::string>& user,
                       DWORD value) {
        ScopedEnvironment a("RENPS_USER", renpsUser);
        ScopedEnvironment b("USER", user);
        Key key(Create(HKEY_CURRENT_USER, u"Software\\Renps"));
        EXPECT_EQ(SetDword(key, u"Mine", value), ERROR_SUCCESS);
        Key machine(Create(HKEY_LOCAL_MACHINE, u"Software\\Renps"));
        EXPECT_EQ(SetDword(machine, u"Last", value), ERROR_SUCCESS);
    };
    auto readAs = [&](const std::optional<std::string>& renpsUser,
                      const std::optional<std::string>& user) -> std::optional<DWORD> {
        ScopedEnvironment a("RENPS_USER", renpsUser);
        ScopedEnvironment b("USER", user);
        Key key;
        if (Open(HKEY_CURRENT_USER, u"Software\\Renps", key.Out()) != ERROR_SUCCESS)
            return std::nullopt;
        return QueryDword(key, u"Mine");
    };

    writeAs("alice", "ignored", 1);
    writeAs(std::nullopt, "bob", 2);
    writeAs(std::nullopt, std::nullopt, 3);

    EXPECT_EQ(readAs("alice", std::nullopt), 1u);
    EXPECT_EQ(readAs(std::nullopt, "alice"), 1u);  // USER names the same user when RENPS_USER is unset
    EXPECT_EQ(readAs("bob", "alice"), 2u);         // RENPS_USER comes first
    EXPECT_EQ(readAs(std::nullopt, std::nullopt), 3u);
    EXPECT_EQ(readAs("default", std::nullopt), 3u);
    EXPECT_EQ(readAs("carol", std::nullopt), std::nullopt);

    // HKEY_LOCAL_MACHINE is one for everybody.
    Key machine;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Renps", machine.Out()), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(machine, u"Last"), 3u);
}

// Writes count values named "<prefix><i>" = i, each in its own open-set-close, and a key of its own.
bool WriteMany(const std::u16string& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        const std::u16string sub = u"Software\\Renps\\Shared\\" + prefix;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        const std::string number = std::to_string(i);
        const std::u16string name = prefix + std::u16string(number.begin(), number.end());
        const DWORD value = static_cast<DWORD>(i);
        const LSTATUS status = SetDword(key, name.c_str(), value);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return false;
    }
    return true;
}

void ExpectAllLanded(const std::vector<std::u16string>& prefixes, int count)
{
    Key shared;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Renps\\Shared", shared.Out()), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(shared).size(), prefixes.size() * count);
    for (const std::u16string& prefix : prefixes) {
        Key own;
        EXPECT_EQ(Open(shared, prefix.c_str(), own.Out()), ERROR_SUCCESS);
        for (int i = 0; i < count; ++i) {
            const std::string number = std::to_string(i);
            const std::u16string name = prefix + std::u16string(number.begin(), number.end());
            EXPECT_EQ(QueryDword(shared, name.c_str()), static_cast<DWORD>(i));
        }
    }
}

TEST_F(PlatformRegistry, ConcurrentProcessesLoseNoWrite)
{
    constexpr int kValues = 40;
    const std::vector<std::u16string> prefixes = {u"first", u"second"};
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (const std::u16string& prefix : prefixes) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Wait until both exist, so that their writes overlap; leave without the parent's exit handlers.
            close(gate[1]);
            char byte;
            [[maybe_unused]] const ssize_t ignored = read(gate[0], &byte, 1);
            _exit(WriteMany(prefix, kValues) ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    ExpectAllLanded(prefixes, kValues);
}

TEST_F(PlatformRegistry, ConcurrentThreadsLoseNoWrite)
{
    constexpr int kValues = 40;
    const std::vector<std::u16string> prefixes = {u"t1", u"t2", u"t3", u"t4"};
    std::vector<std::thread> threads;
    std::vector<int> results(prefixes.size());
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        threads.emplace_back([&, i] { results[i] = WriteMany(prefixes[i], kValues); });
    for (std::thread& thread : threads)
        thread.join();
    for (int ok : results)
        EXPECT_TRUE(ok);
    ExpectAllLanded(prefixes, kValues);
}

}  // namespace
