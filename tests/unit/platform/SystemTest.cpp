#include "PlatformTestSupport.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform_test;

class UserOverride {
public:
    explicit UserOverride(std::optional<std::string> user) { platform::SetUserNameOverride(std::move(user)); }
    ~UserOverride() { platform::SetUserNameOverride(std::nullopt); }
    UserOverride(const UserOverride&) = delete;
    UserOverride& operator=(const UserOverride&) = delete;
};

TEST(PlatformSystem, TheUserNameFollowsTheOverrideThenTheEnvironment)
{
    ScopedEnvironment renps("RENPS_USER", std::string("carol"));
    WCHAR name[16] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"carol");
    EXPECT_EQ(size, 6u);  // with the terminator

    UserOverride alice(std::string("alice"));
    size = 3;
    EXPECT_FALSE(GetUserNameW(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 6u);
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"alice");
}

TEST(PlatformSystem, CurrentUsersRegistryIsTheLoggedInUsers)
{
    ScopedStateFolder state;
    auto store = [](const char* user, DWORD value) {
        UserOverride as(std::string{user});
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, u"Mine", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    };
    store("alice", 1);
    store("bob", 2);
    UserOverride alice(std::string("alice"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Mine", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

TEST(PlatformSystem, TheComputerNameIsTheHostsInCapitals)
{
    WCHAR name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    ASSERT_TRUE(GetComputerNameW(name, &size));
    const std::u16string answer(name);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(size, answer.size());  // without the terminator
    for (char16_t c : answer) {
        EXPECT_FALSE(c >= u'a' && c <= u'z');
        EXPECT_NE(c, u'.');
    }
    DWORD small = 1;
    EXPECT_FALSE(GetComputerNameW(name, &small));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(small, answer.size() + 1);
}

// ---- the registry's atomic update

// Adds one to the DWORD "Next" of HKLM\Software\Counter and answers the value it read (0 when absent).
DWORD TakeNumber()
{
    DWORD taken = 0;
    const LSTATUS status = platform::RegUpdateValueAtomically(
        HKEY_LOCAL_MACHINE, u"Software\\Counter", u"Next",
        [&](const std::optional<platform::RegistryValue>& stored) -> std::optional<platform::RegistryValue> {
            taken = 0;
            if (stored && stored->type == REG_DWORD && stored->data.size() == 4)
                taken = stored->data[0] | stored->data[1] << 8 | stored->data[2] << 16 |
                        static_cast<DWORD>(stored->data[3]) << 24;
            const DWORD next = taken + 1;
            return platform::RegistryValue{REG_DWORD,
                                           {BYTE(next), BYTE(next >> 8), BYTE(next >> 16), BYTE(next >> 24)}};
        });
    return status == ERROR_SUCCESS ? taken : 0xFFFFFFFF;
}

TEST(PlatformRegistryUpdate, ReadsChangesAndStoresInOneStep)
{
    ScopedStateFolder state;
    EXPECT_EQ(TakeNumber(), 0u);  // made with its key
    EXPECT_EQ(TakeNumber(), 1u);

    // Leaving the value as it is, and an exception from the change, store nothing.
    EXPECT_EQ(platform::RegUpdateValueAtomically(HKEY_LOCAL_MACHINE, u"Software\\Counter", u"Next",
                                                 [](const auto&) { return std::optional<platform::RegistryValue>(); }),
              ERROR_SUCCESS);
    EXPECT_THROW(platform::RegUpdateValueAtomically(HKEY_LOCAL_MACHINE, u"Software\\Counter", u"Next",
                                                    [](const auto&) -> std::optional<platform::RegistryValue> {
                                                        throw std::runtime_error("changed my mind");
                                                    }),
                 std::runtime_error);
    EXPECT_EQ(TakeNumber(), 2u);
    EXPECT_EQ(platform::RegUpdateValueAtomically(reinterpret_cast<HKEY>(0x1234), nullptr, u"Next",
                                                 [](const auto&) { return std::optional<platform::RegistryValue>(); }),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::RegUpdateValueAtomically(HKEY_LOCAL_MACHINE, nullptr, u"Next", nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST(PlatformRegistryUpdate, NoNumberIsTakenTwiceByThreadsOrProcesses)
{
    ScopedStateFolder state;
    constexpr int kEach = 40;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            for (int i = 0; i < kEach; ++i) {
                const DWORD number = TakeNumber();
                if (write(channel[1], &number, sizeof number) != sizeof number)
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(channel[1]);
    std::vector<DWORD> numbers;
    std::vector<std::thread> threads;
    std::mutex mutex;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                const DWORD number = TakeNumber();
                std::lock_guard lock(mutex);
                numbers.push_back(number);
            }
        });
    DWORD number = 0;
    while (read(channel[0], &number, sizeof number) == sizeof number) {
        std::lock_guard lock(mutex);
        numbers.push_back(number);
    }
    for (std::thread& thread : threads)
        thread.join();
    close(channel[0]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), 4u * kEach);
    for (DWORD i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], i);  // every number once, none lost
}

}  // namespace
