#include "t2util/TalvoException.h"
#include "t2util/User.h"

#include "TestFiles.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/State.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class UserData : public ::testing::Test {
protected:
    UserData()
    {
        platform::SetStateDirectory(state_.String());
        platform::SetUserNameOverride(std::string("alice"));
    }
    ~UserData() override
    {
        platform::SetUserNameOverride(std::nullopt);
        platform::SetStateDirectory("");
    }

    // The value as the registry holds it, under the application's key.
    static std::optional<std::vector<BYTE>> Raw(const std::u16string& subKey, const std::u16string& name, DWORD& type)
    {
        HKEY key = nullptr;
        const std::u16string path = u"Software\\Talvo\\PrinterDriver\\" + subKey;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        std::vector<BYTE> data(64);
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        data.resize(size);
        return data;
    }

    testfiles::TempFolder state_;
    User user_{CXString(u"PrinterDriver")};
};

TEST_F(UserData, NamesTheLoggedInUserAndTheirDomain)
{
    EXPECT_EQ(user_.GetUserNameW(), CXString(u"alice"));
    EXPECT_EQ(user_.GetApplicationName(), CXString(u"PrinterDriver"));
    setenv("RENPS_USER_DOMAIN", "TALVO", 1);
    EXPECT_EQ(user_.GetCurrentUsersDomain(), CXString(u"TALVO"));
    unsetenv("RENPS_USER_DOMAIN");
    const char* old = std::getenv("USERDOMAIN");
    const std::optional<std::string> kept = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    unsetenv("USERDOMAIN");
    WCHAR computer[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    EXPECT_EQ(user_.GetCurrentUsersDomain(), CXString(computer));
    if (kept)
        setenv("USERDOMAIN", kept->c_str(), 1);
}

TEST_F(UserData, LongsReadTheirDefaultUntilStored)
{
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 1, false), 1);
    DWORD type = 0;
    EXPECT_FALSE(Raw(u"UserPreferenceVerticalFeature", u"JobIndex", type));

    // Without the sub-key and leave to make it, nothing is stored.
    EXPECT_FALSE(user_.StoreUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", false, 5, false));
    EXPECT_TRUE(user_.StoreUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", true, -7, true));
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 1, false), -7);
    const auto raw = Raw(u"UserPreferenceVerticalFeature", u"JobIndex", type);
    ASSERT_TRUE(raw);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(*raw, (std::vector<BYTE>{0xF9, 0xFF, 0xFF, 0xFF}));

    // The default can be stored on first reading; a value of another type reads as the default.
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"", u"Seeded", 42, true), 42);
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"", u"Seeded", 0, false), 42);
    user_.StoreUserDataBytesInRegistry(u"", u"Bytes", ByteBuffer("\x01\x02", 2));
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"", u"Bytes", 3, true), 3);
    EXPECT_TRUE(Raw(u"", u"Bytes", type));
    EXPECT_EQ(type, REG_BINARY);

    // Per user: bob sees none of alice's values.
    platform::SetUserNameOverride(std::string("bob"));
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 1, false), 1);
}

TEST_F(UserData, BytesAreThrownForWhenAbsent)
{
    EXPECT_THROW(user_.GetUserDataBytesFromRegistry(u"Passcodes", u"PasscodeDatabase"), ExceptionRegistryRequest);
    const ByteBuffer stored("\x00\x01\xFE\xFF", 4);
    user_.StoreUserDataBytesInRegistry(u"Passcodes", u"PasscodeDatabase", stored);
    EXPECT_EQ(user_.GetUserDataBytesFromRegistry(u"Passcodes", u"PasscodeDatabase"), stored);
    EXPECT_THROW(user_.GetUserDataBytesFromRegistry(u"Passcodes", u"Other"), ExceptionRegistryRequest);
    user_.StoreUserDataBytesInRegistry(u"Passcodes", u"Empty", ByteBuffer());
    EXPECT_TRUE(user_.GetUserDataBytesFromRegistry(u"Passcodes", u"Empty").empty());
    user_.StoreUserDataLongInRegistry(u"Passcodes", u"Long", true, 1, false);
    EXPECT_THROW(user_.GetUserDataBytesFromRegistry(u"Passcodes", u"Long"), ExceptionRegistryRequest);
}

TEST_F(UserData, TheJobIndexRunsFromOneTo999AndAround)
{
    struct Case {
        const char* name;
        std::optional<LONG> stored;
        LONG answered;
        LONG storedAfter;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 1, 2},
        {"in range", 41, 41, 42},
        {"the last", 999, 999, 1000},
        {"past the last", 1000, 1, 2},
        {"below the first", 0, 1, 2},
        {"negative", -5, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_.StoreUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", true, 77, false);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Talvo\\PrinterDriver\\UserPreferenceVerticalFeature", 0,
                                KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        RegDeleteValueW(key, u"JobIndex");
        RegCloseKey(key);
        if (c.stored)
            user_.StoreUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", true, *c.stored, false);
        EXPECT_EQ(user_.IncrementUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 1, 1, 999),
                  c.answered);
        EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 0, false),
                  c.storedAfter);
    }
    // At the top of a LONG the next stored number is the minimum.
    user_.StoreUserDataLongInRegistry(u"", u"Top", true, 0x7FFFFFFF, false);
    EXPECT_EQ(user_.IncrementUserDataLongInRegistry(u"", u"Top", 0, 0, 0x7FFFFFFF), 0x7FFFFFFF);
    EXPECT_EQ(user_.GetUserDataLongFromRegistry(u"", u"Top", -1, false), 0);
}

TEST_F(UserData, TwoProcessesNeverGetTheSameJobIndex)
{
    constexpr int kEach = 40;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            User user(u"PrinterDriver");
            for (int i = 0; i < kEach; ++i) {
                const LONG number =
                    user.IncrementUserDataLongInRegistry(u"UserPreferenceVerticalFeature", u"JobIndex", 1, 1, 999);
                if (write(channel[1], &number, sizeof number) != sizeof number)
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(channel[1]);
    std::set<LONG> numbers;
    LONG number = 0;
    while (read(channel[0], &number, sizeof number) == sizeof number)
        EXPECT_TRUE(numbers.insert(number).second) << "JobIndex " << number << " twice";
    close(channel[0]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(numbers.size(), 2u * kEach);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 2 * kEach);
}

TEST_F(UserData, TemporaryFilesAreNewAndTheUsersOwn)
{
    std::set<std::u16string> names;
    for (int i = 0; i < 50; ++i) {
        const CXString name = user_.GetTempFileNameW();
        EXPECT_TRUE(names.insert(name.str()).second);
        const fs::path file = platform::PosixPath(name.ToUtf8());
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(file.parent_path(), fs::path(state_.String()) / "temp");
        EXPECT_EQ(file.filename().string().substr(0, 3), "tlv");
    }
    // The write path opens the name it was given and appends: the file is there, empty.
    const CXString name = user_.GetTempFileNameW();
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);

    // Without a temporary folder (a file holds its name) there is no name to give.
    fs::remove_all(fs::path(state_.String()) / "temp");
    { std::ofstream(fs::path(state_.String()) / "temp") << "not a folder"; }
    EXPECT_THROW(user_.GetTempFileNameW(), ExceptionUserFailure);
}

TEST_F(UserData, SubKeysAreListedByName)
{
    const CXString sizes(u"Talvo Custom Paper Sizes");
    EXPECT_TRUE(user_.EnumUserKeyNames(sizes).empty()) << "no key: no names";
    ASSERT_TRUE(user_.StoreUserDataLongInRegistry(sizes + CXString(u"\\Wide"), CXString(u"IsMetricUnits"), true, 1,
                                                  false));
    ASSERT_TRUE(user_.StoreUserDataLongInRegistry(sizes + CXString(u"\\Banner"),
                                                  CXString(u"WidthInThousandthsOfAMillimeter"), true, 210000, false));
    EXPECT_EQ(user_.EnumUserKeyNames(sizes), (std::vector<CXString>{CXString(u"Banner"), CXString(u"Wide")}));
    EXPECT_TRUE(user_.EnumUserKeyNames(sizes + CXString(u"\\Wide")).empty()) << "a key without sub-keys";

    // The names are the user's own, under the application's key.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\Talvo Custom Paper Sizes", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
}

}  // namespace

TEST_F(UserData, FoldersAreTheUsersOwnAndNoNameClimbsOut)
{
    const CXString application = user_.GetUserApplicationDirectory();
    const CXString profile = user_.GetUserProfileDirectory();
    EXPECT_EQ(platform::PosixPath(profile.ToUtf8()), state_.String() + "/users/alice");
    EXPECT_EQ(platform::PosixPath(application.ToUtf8()), state_.String() + "/users/alice/AppData/Roaming");
    EXPECT_TRUE(fs::is_directory(platform::PosixPath(application.ToUtf8())));
    EXPECT_EQ(fs::status(platform::PosixPath(profile.ToUtf8())).permissions() & fs::perms::all, fs::perms::owner_all);

    platform::SetUserNameOverride(std::string("../bob/x y"));
    EXPECT_EQ(platform::PosixPath(user_.GetUserProfileDirectory().ToUtf8()), state_.String() + "/users/%2E%2E%2Fbob%2Fx%20y");
}

TEST_F(UserData, BooleansAreLongsThatAreNotZero)
{
    EXPECT_FALSE(user_.GetUserDataBooleanFromRegistry(u"Printer\\LanFax", u"PersistRecipients", false));
    EXPECT_TRUE(user_.GetUserDataBooleanFromRegistry(u"Printer\\LanFax", u"PersistRecipients", true));
    ASSERT_TRUE(user_.StoreUserDataLongInRegistry(u"Printer\\LanFax", u"PersistRecipients", true, 0, false));
    EXPECT_FALSE(user_.GetUserDataBooleanFromRegistry(u"Printer\\LanFax", u"PersistRecipients", true));
    ASSERT_TRUE(user_.StoreUserDataLongInRegistry(u"Printer\\LanFax", u"PersistRecipients", true, 7, false));
    EXPECT_TRUE(user_.GetUserDataBooleanFromRegistry(u"Printer\\LanFax", u"PersistRecipients", false));
    // A value of another type reads as the default.
    user_.StoreUserDataBytesInRegistry(u"Printer\\LanFax", u"PersistCoversheetNotes", ByteBuffer("\x01", 1));
    EXPECT_FALSE(user_.GetUserDataBooleanFromRegistry(u"Printer\\LanFax", u"PersistCoversheetNotes", false));
}
