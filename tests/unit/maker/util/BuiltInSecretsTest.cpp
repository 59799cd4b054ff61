#include "t2util/BuiltInSecrets.h"

#include "platform/Registry.h"
#include "platform/State.h"

#include "ReportCollector.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BuiltInSecretsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }

    static void Set(const char16_t* name, DWORD type, const std::u16string& text)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, BuiltInSecrets::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::vector<BYTE> data;
        for (const char16_t c : text + u'\0') {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
        }
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    testfiles::TempFolder state_;
};

TEST_F(BuiltInSecretsTest, BuiltInValuesHaveTheirLengthsAndNeverXorAPasscodeToZero)
{
    EXPECT_EQ(BuiltInSecrets::GetSharedPassPhrase().GetLength(), 29u);
    EXPECT_FALSE(BuiltInSecrets::GetTalvoSimple1Key().IsEmpty());
    const CXString hold = BuiltInSecrets::GetHoldKey();
    ASSERT_EQ(hold.GetLength(), 10u);
    for (const char16_t c : hold.str())
        EXPECT_TRUE(c > 0 && c < 0x20) << static_cast<int>(c);
    const CXString encrypt = BuiltInSecrets::GetEncryptKey();
    ASSERT_EQ(encrypt.GetLength(), 20u);
    for (const char16_t c : encrypt.str())
        EXPECT_GE(c & 0xFF, 0x80) << static_cast<int>(c);
    // The pass phrase is given to the printer's tools as ASCII text.
    const CXString shared = BuiltInSecrets::GetSharedPassPhrase();
    for (const char16_t c : shared.str())
        EXPECT_TRUE(c > 0x20 && c < 0x7F);
}

TEST_F(BuiltInSecretsTest, SettingsOverrideEachSecret)
{
    struct Case {
        const char16_t* value;
        std::u16string text;
        CXString (*get)();
    };
    const Case cases[] = {
        {BuiltInSecrets::kSharedPassPhraseValue, u"0123456789abcdefghijklmnopqrs",
         &BuiltInSecrets::GetSharedPassPhrase},
        {BuiltInSecrets::kHoldKeyValue, u"\x0004\x0005\x0006\x0007\x0004\x0005\x0006\x0007\x0004\x0005",
         &BuiltInSecrets::GetHoldKey},
        {BuiltInSecrets::kEncryptKeyValue, u"abcdefghijklmnopqrst", &BuiltInSecrets::GetEncryptKey},
        {BuiltInSecrets::kTalvoSimple1KeyValue, u"another key", &BuiltInSecrets::GetTalvoSimple1Key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CXString(c.value).ToUtf8());
        const CXString builtIn = c.get();
        EXPECT_NE(builtIn, CXString(c.text));
        Set(c.value, REG_SZ, c.text);
        EXPECT_EQ(c.get(), CXString(c.text));
    }
}

TEST_F(BuiltInSecretsTest, ARefusedSettingIsReportedWithoutItsTextAndTheBuiltInValueStays)
{
    const CXString builtIn = BuiltInSecrets::GetSharedPassPhrase();
    struct Case {
        const char* name;
        DWORD type;
        std::u16string text;
    };
    const Case cases[] = {
        {"too short", REG_SZ, u"TopSecretShort"},
        {"too long", REG_SZ, u"TopSecretMuchTooLongForThisSetting"},
        {"no text", REG_BINARY, u"TopSecret01234567890123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(BuiltInSecrets::kSharedPassPhraseValue, c.type, c.text);
        const testfiles::ReportCollector reports;
        EXPECT_EQ(BuiltInSecrets::GetSharedPassPhrase(), builtIn);
        ASSERT_EQ(reports.All().size(), 1u);
        EXPECT_NE(reports.Joined().find("SharedPassPhrase"), std::string::npos) << reports.Joined();
        EXPECT_EQ(reports.Joined().find("TopSecret"), std::string::npos) << reports.Joined();
    }
    Set(BuiltInSecrets::kTalvoSimple1KeyValue, REG_SZ, u"");
    const testfiles::ReportCollector reports;
    EXPECT_FALSE(BuiltInSecrets::GetTalvoSimple1Key().IsEmpty());
    EXPECT_EQ(reports.All().size(), 1u);
}

}  // namespace
