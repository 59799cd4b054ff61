#include "t2util/DataEncrypter.h"

#include "t2util/BuiltInSecrets.h"
#include "t2util/TalvoException.h"

#include "platform/Registry.h"
#include "platform/State.h"
#include "platform/System.h"

#include "OpensslTool.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class DataEncrypterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        platform::SetUserNameOverride("alice");
    }
    void TearDown() override
    {
        platform::SetUserNameOverride(std::nullopt);
        platform::SetStateDirectory("");
    }

    fs::path KeyFolder() const { return state_.Path() / "keys"; }

    testfiles::TempFolder state_;
};

std::string Text(const ByteBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(DataEncrypterTest, StoredStringsComeBackForTheirUser)
{
    for (const char16_t* text : {u"1234", u"", u"p\u00e4sscode \u20ac \U0001F511"}) {
        const ByteBuffer encrypted = DataEncrypter::EncryptString(text);
        EXPECT_NE(encrypted.getDword(), 0u);
        EXPECT_EQ(Text(encrypted).find("1234"), std::string::npos);
        EXPECT_EQ(DataEncrypter::DecryptString(encrypted), CXString(text));
    }
    EXPECT_NE(DataEncrypter::EncryptString(u"1234"), DataEncrypter::EncryptString(u"1234"));
}

TEST_F(DataEncrypterTest, TheUsersKeyIsTheirsAlone)
{
    const ByteBuffer encrypted = DataEncrypter::EncryptString(u"1234");
    struct stat info {};
    ASSERT_EQ(stat(KeyFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    int keys = 0;
    for (const auto& entry : fs::directory_iterator(KeyFolder())) {
        ++keys;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 32);
    }
    EXPECT_EQ(keys, 1);

    platform::SetUserNameOverride("bob");
    EXPECT_THROW(DataEncrypter::DecryptString(encrypted), ExceptionDataEncrypterFailure);
    const ByteBuffer bobs = DataEncrypter::EncryptString(u"1234");
    platform::SetUserNameOverride("alice");
    EXPECT_THROW(DataEncrypter::DecryptString(bobs), ExceptionDataEncrypterFailure);
    EXPECT_EQ(DataEncrypter::DecryptString(encrypted), CXString(u"1234"));
}

TEST_F(DataEncrypterTest, ChangedOrForeignBytesAreRefused)
{
    const ByteBuffer encrypted = DataEncrypter::EncryptString(u"1234");
    for (std::size_t i = 0; i < encrypted.size(); ++i) {
        ByteBuffer changed = encrypted;
        changed[i] = static_cast<std::uint8_t>(changed[i] ^ 0x01);
        EXPECT_THROW(DataEncrypter::DecryptString(changed), ExceptionDataEncrypterFailure) << "byte " << i;
    }
    EXPECT_THROW(DataEncrypter::DecryptString(ByteBuffer(encrypted.data(), encrypted.size() - 1)),
                 ExceptionDataEncrypterFailure);
    EXPECT_THROW(DataEncrypter::DecryptString(ByteBuffer()), ExceptionDataEncrypterFailure);
    try {
        DataEncrypter::DecryptString(ByteBuffer("TDE1garbage-garbage-garbage-garbage", 35));
        FAIL() << "no failure";
    } catch (const ExceptionDataEncrypterFailure& failure) {
        EXPECT_EQ(std::string(failure.what()).find("garbage"), std::string::npos) << failure.what();
    }
}

TEST_F(DataEncrypterTest, AKeyFileOthersMayReadIsRefused)
{
    DataEncrypter::EncryptString(u"1234");
    const fs::path key = fs::directory_iterator(KeyFolder())->path();
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    EXPECT_THROW(DataEncrypter::EncryptString(u"1234"), ExceptionDataEncrypterFailure);
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    ASSERT_EQ(chmod(KeyFolder().c_str(), 0755), 0);
    EXPECT_THROW(DataEncrypter::EncryptString(u"1234"), ExceptionDataEncrypterFailure);
}

TEST_F(DataEncrypterTest, TalvoSimple1IsBase64OfWhatOpensslDecryptsWithItsKey)
{
    SKIP_WITHOUT_OPENSSL();
    const CXString text(u"account \u00e9 42");
    const ByteBuffer encrypted = DataEncrypter::EncryptStringWithTalvoSimple1(text);
    const std::string base64 = Text(encrypted);
    for (const char c : base64)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') << c;
    EXPECT_EQ(testfiles::OpensslEnc("-d", base64, BuiltInSecrets::GetTalvoSimple1Key().ToUtf8(), "", "-a -A"),
              text.ToUtf8());
    EXPECT_EQ(DataEncrypter::DecryptStringWithTalvoSimple1(CXString::FromAscii(base64)), text);
}

// The scheme has padding but no check of its own: a changed text or another key is refused, or, about
// once in 256 tries when the padding happens to look right, decrypts to garbage. Never to the text.
bool NeverGivesBack(const std::string& encrypted, const CXString& text)
{
    try {
        return DataEncrypter::DecryptStringWithTalvoSimple1(CXString::FromAscii(encrypted)) != text;
    } catch (const ExceptionDataEncrypterFailure&) {
        return true;
    }
}

TEST_F(DataEncrypterTest, TalvoSimple1RefusesWhatItDidNotMake)
{
    EXPECT_TRUE(DataEncrypter::EncryptStringWithTalvoSimple1(u"").empty());
    EXPECT_EQ(DataEncrypter::DecryptStringWithTalvoSimple1(u""), CXString());
    const std::string good = Text(DataEncrypter::EncryptStringWithTalvoSimple1(u"1234"));
    std::string changed = good;
    changed[30] = changed[30] == 'A' ? 'B' : 'A';
    for (const std::string& bad :
         {std::string("not base64!"), std::string("QUJD"), good.substr(0, good.size() - 4), good + "="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DataEncrypter::DecryptStringWithTalvoSimple1(CXString::FromAscii(bad)),
                     ExceptionDataEncrypterFailure);
    }
    EXPECT_THROW(DataEncrypter::DecryptStringWithTalvoSimple1(u"\u00e9\u00e9\u00e9\u00e9"),
                 ExceptionDataEncrypterFailure);
    EXPECT_TRUE(NeverGivesBack(changed, u"1234"));

    // Under another key the text is not the printer's any more.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, BuiltInSecrets::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const BYTE other[] = {'k', 0, 'e', 0, 'y', 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, BuiltInSecrets::kTalvoSimple1KeyValue, 0, REG_SZ, other, sizeof other),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(NeverGivesBack(good, u"1234"));
}

}  // namespace
