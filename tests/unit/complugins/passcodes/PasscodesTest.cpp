// Passcode rules over data models written for each case, and the two scramblers against the keys
// of the built-in secrets: lengths at and past every limit, the Base64 of RFC 4648, the XOR undone,
// and a machine setting that overrides a key.
#include "passcodes/Passcodes.h"

#include "TestFiles.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/State.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2util/BuiltInSecrets.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

std::vector<std::string>* reports = nullptr;
void CollectReport(const CXString& report, bool)
{
    if (reports != nullptr)
        reports->push_back(report.ToUtf8());
}

// A data model from the text of its "features" array, made as the plug-in makes one.
class PasscodeModel {
public:
    explicit PasscodeModel(const std::string& features)
    {
        const std::filesystem::path file = folder_.Path() / "datamodel.json";
        std::ofstream(file, std::ios::binary)
            << "{\"dataModel\": 1, \"features\": [" << features << "], \"constraints\": []}";
        const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
        manager_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path, nullptr, nullptr, false, true);
        manager_->PopulateFromSourceData({});
    }
    DataModelFeatureServices& Services() { return manager_->GetFeatureServices(); }

private:
    testfiles::TempFolder folder_{"renps-passcodes"};
    std::unique_ptr<DataModelManager> manager_;
};

const std::string kSecurePasscode =
    R"({"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 4, "maxCharacters": 8,
        "supportedCharacters": "0123456789"})";
const std::string kSavedJobPasscode = R"({"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
      {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "list", "items": "collection", "features": [
        {"feature": "FEAT_SAVED_JOB_PASSCODE", "type": "bytes", "minCharacters": 5, "maxCharacters": 16,
         "supportedCharacters": "0123456789ABCDEF"}]}]})";

std::string SixCharacterProduct(const std::string& productCode, const std::string& sixCharacters)
{
    std::string text = R"({"feature": "FEAT_PRODUCT_CODE", "type": "string", "default": ")" + productCode + "\"}";
    if (!sixCharacters.empty())
        text += R"(, {"feature": "FEAT_SIX_CHARACTER_PASSCODE", "type": "boolean", "default": )" + sixCharacters + "}";
    return text;
}

struct Rules {
    int minimum;
    int maximum;
    std::u16string allowed;
    bool supported;
};

Rules RulesOf(const PasscodeRules& rules, int feature)
{
    Rules answer{0, 0, {}, false};
    bool supported = true;
    answer.minimum = rules.GetMinimumLength(feature, supported);
    answer.supported = supported;
    supported = !answer.supported;
    answer.maximum = rules.GetMaximumLength(feature, supported);
    EXPECT_EQ(supported, answer.supported) << "the three operations agree";
    supported = !answer.supported;
    answer.allowed = rules.GetAllowedCharacters(feature, supported).str();
    EXPECT_EQ(supported, answer.supported) << "the three operations agree";
    return answer;
}

TEST(PasscodeRules, LengthsAndCharactersComeFromTheModelOrTheDefaults)
{
    struct Case {
        const char* name;
        std::string features;
        int feature;
        Rules expected;
    };
    const Case cases[] = {
        {"secure print, unsupported", "", FEAT_SECURE_PRINT_PASSCODE, {0, 12, u"0123456789", false}},
        {"secure print by its other number, unsupported",
         "",
         FEAT_SECURE_PRINT_PASSCODE_RULES,
         {0, 12, u"0123456789", false}},
        {"saved job, unsupported", "", FEAT_SAVED_JOB_PASSCODE, {0, 20, u"0123456789", false}},
        {"saved job by its other number, unsupported",
         "",
         FEAT_SAVED_JOB_PASSCODE_RULES,
         {0, 20, u"0123456789", false}},
        {"secure print from its capability",
         kSecurePasscode,
         FEAT_SECURE_PRINT_PASSCODE_RULES,
         {4, 8, u"0123456789", true}},
        {"saved job from its capability inside the saved job",
         kSavedJobPasscode,
         FEAT_SAVED_JOB_PASSCODE,
         {5, 16, u"0123456789ABCDEF", true}},
        {"a six-character product",
         kSecurePasscode + "," + kSavedJobPasscode + "," + SixCharacterProduct("PM25", "true"),
         FEAT_SAVED_JOB_PASSCODE_RULES,
         {6, 6, u"0123456789ABCDEF", true}},
        {"a six-character product, secure print",
         kSecurePasscode + "," + SixCharacterProduct("PM27", "true"),
         FEAT_SECURE_PRINT_PASSCODE,
         {6, 6, u"0123456789", true}},
        {"six characters off",
         kSecurePasscode + "," + SixCharacterProduct("PM24", "false"),
         FEAT_SECURE_PRINT_PASSCODE,
         {4, 8, u"0123456789", true}},
        {"six characters not in the model",
         kSecurePasscode + "," + SixCharacterProduct("PM26", ""),
         FEAT_SECURE_PRINT_PASSCODE,
         {4, 8, u"0123456789", true}},
        {"another product",
         kSecurePasscode + "," + SixCharacterProduct("PM28", "true"),
         FEAT_SECURE_PRINT_PASSCODE,
         {4, 8, u"0123456789", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasscodeModel model(c.features);
        const PasscodeRules rules(model.Services());
        const Rules got = RulesOf(rules, c.feature);
        EXPECT_EQ(got.minimum, c.expected.minimum);
        EXPECT_EQ(got.maximum, c.expected.maximum);
        EXPECT_EQ(got.allowed, c.expected.allowed);
        EXPECT_EQ(got.supported, c.expected.supported);
    }
}

TEST(PasscodeRules, AnotherFeatureNumberLeavesTheFlagAlone)
{
    PasscodeModel model(kSecurePasscode);
    const PasscodeRules rules(model.Services());
    for (bool before : {false, true}) {
        bool supported = before;
        EXPECT_EQ(rules.GetMinimumLength(FEAT_JOB_NAME, supported), 0);
        EXPECT_EQ(supported, before);
        EXPECT_EQ(rules.GetMaximumLength(FEAT_JOB_NAME, supported), 12);
        EXPECT_EQ(supported, before);
        EXPECT_TRUE(rules.GetAllowedCharacters(FEAT_JOB_NAME, supported).IsEmpty());
        EXPECT_EQ(supported, before);
    }
    EXPECT_TRUE(rules.Validate(FEAT_JOB_NAME, CXString(u"anything at all")));
}

TEST(PasscodeRules, ValidateAppliesTheSupportedRulesAtAndPastEachLimit)
{
    struct Case {
        const char* name;
        std::string features;
        int feature;
        const char16_t* passcode;
        bool valid;
    };
    const std::string noCharacters =
        R"({"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 2, "maxCharacters": 3})";
    const Case cases[] = {
        {"three characters, one below the minimum", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"123", false},
        {"four, the minimum", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"1234", true},
        {"eight, the maximum", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"12345678", true},
        {"nine, past the maximum", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"123456789", false},
        {"a letter among digits", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"12a4", false},
        {"hexadecimal for the saved job", kSavedJobPasscode, FEAT_SAVED_JOB_PASSCODE, u"12AF0", true},
        {"lower-case hexadecimal is not listed", kSavedJobPasscode, FEAT_SAVED_JOB_PASSCODE, u"12af0", false},
        {"six characters exactly on a six-character product",
         kSecurePasscode + "," + SixCharacterProduct("PM25", "true"), FEAT_SECURE_PRINT_PASSCODE, u"123456", true},
        {"five on a six-character product", kSecurePasscode + "," + SixCharacterProduct("PM25", "true"),
         FEAT_SECURE_PRINT_PASSCODE, u"12345", false},
        {"seven on a six-character product", kSecurePasscode + "," + SixCharacterProduct("PM25", "true"),
         FEAT_SECURE_PRINT_PASSCODE, u"1234567", false},
        {"unsupported: any text passes", "", FEAT_SECURE_PRINT_PASSCODE, u"not even digits, and long enough", true},
        {"unsupported: the empty text passes", "", FEAT_SAVED_JOB_PASSCODE, u"", true},
        {"no characters listed restricts none", noCharacters, FEAT_SECURE_PRINT_PASSCODE, u"a#", true},
        {"the empty text is below a minimum", kSecurePasscode, FEAT_SECURE_PRINT_PASSCODE, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasscodeModel model(c.features);
        EXPECT_EQ(PasscodeRules(model.Services()).Validate(c.feature, CXString(c.passcode)), c.valid);
    }
}

// The XOR of each character with the key, 16 bits wide, the key zero past its end.
std::u16string XorWithKey(const std::u16string& text, const CXString& key)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        out += static_cast<char16_t>(text[i] ^ (i < key.GetLength() ? key.str()[i] : u'\0'));
    return out;
}

std::vector<std::uint8_t> DecodeBase64(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

std::u16string Digits(std::size_t length)
{
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char16_t>(u'0' + (i * 7 + 3) % 10);
    return text;
}

class PasscodeScramblers : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports = &reports_;
        oldSink_ = TalvoException::SetMessageSink(&CollectReport);
        platform::SetStateDirectory(state_.String());
    }
    void TearDown() override
    {
        platform::SetStateDirectory("");
        TalvoException::SetMessageSink(oldSink_);
        reports = nullptr;
    }

    static void SetSetting(const char16_t* name, const std::u16string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, BuiltInSecrets::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::vector<BYTE> data;
        for (char16_t c : value) {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    testfiles::TempFolder state_{"renps-secrets"};
    std::vector<std::string> reports_;
    TalvoException::MessageSink oldSink_ = nullptr;
};

TEST_F(PasscodeScramblers, HoldKeyScramblingAtAndPastItsLimits)
{
    const CXString key = BuiltInSecrets::GetHoldKey();
    ASSERT_EQ(key.GetLength(), BuiltInSecrets::kHoldKeyLength);
    struct Case {
        const char* name;
        std::u16string passcode;
        bool scrambled;
    };
    const Case cases[] = {
        {"empty", u"", false},
        {"one character", u"7", true},
        {"four digits", u"1234", true},
        {"ten, the key's length", Digits(10), true},
        {"eleven: the last XORed with zero", Digits(11), true},
        {"twenty, the saved-job maximum", Digits(20), true},
        {"259, the longest the buffer holds", Digits(kMaxHoldKeyPasscodeLength), true},
        {"260, one too many", Digits(kMaxHoldKeyPasscodeLength + 1), false},
        {"300", Digits(300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CXString result = XorScramblePasscode(CXString(c.passcode));
        if (!c.scrambled) {
            EXPECT_TRUE(result.IsEmpty());
            continue;
        }
        EXPECT_EQ(result.str(), XorWithKey(c.passcode, key));
        EXPECT_NE(result.str(), c.passcode);
        // Scrambling is its own inverse.
        EXPECT_EQ(XorScramblePasscode(result).str(), c.passcode);
    }
    // The result is read as a zero-terminated text: it ends where a character equals its key's.
    std::u16string withKeyCharacter = u"12";
    withKeyCharacter += key.str()[2];
    withKeyCharacter += u"45";
    EXPECT_EQ(XorScramblePasscode(CXString(withKeyCharacter)).str(), XorWithKey(u"12", key));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(PasscodeScramblers, EncryptKeyScramblingGivesBase64AtAndPastItsLimit)
{
    const CXString key = BuiltInSecrets::GetEncryptKey();
    ASSERT_EQ(key.GetLength(), BuiltInSecrets::kEncryptKeyLength);
    struct Case {
        const char* name;
        std::u16string passcode;
        std::size_t base64Length;
    };
    const Case cases[] = {
        {"empty", u"", 0},
        {"one character", u"5", 4},
        {"two", u"52", 4},
        {"three", u"521", 4},
        {"four", u"5210", 8},
        {"twenty, the key's length", Digits(20), 28},
        {"twenty-one: the last XORed with zero", Digits(21), 28},
        {"twenty-two does not fit", Digits(22), 0},
        {"forty", Digits(40), 0},
        {"a character beyond Latin-1: its low byte", u"1\u20AC3", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = XorScrambleAndEncodePasscode(CXString(c.passcode)).ToUtf8();
        EXPECT_EQ(result.size(), c.base64Length) << result;
        if (c.base64Length == 0)
            continue;
        const std::vector<std::uint8_t> bytes = DecodeBase64(result);
        ASSERT_EQ(bytes.size(), c.passcode.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char16_t keyCharacter = i < key.GetLength() ? key.str()[i] : u'\0';
            EXPECT_EQ(bytes[i], static_cast<std::uint8_t>((c.passcode[i] ^ keyCharacter) & 0xFF)) << "byte " << i;
        }
    }
}

TEST_F(PasscodeScramblers, Base64FollowsTheRfcAndRefusesAnOutputTooSmall)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
          Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}, Case{"\xff\xfe\xfd", "//79"}}) {
        SCOPED_TRACE(c.input);
        const std::string input = c.input;
        std::array<char, 16> output{};
        output.fill('x');
        ASSERT_TRUE(EncodeBase64(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), output.data(),
                                 output.size()));
        EXPECT_STREQ(output.data(), c.expected);
    }
    // Three bytes need four characters and the zero: five fit, four do not, and nothing is written.
    const std::uint8_t three[] = {'f', 'o', 'o'};
    std::array<char, 5> fits{};
    EXPECT_TRUE(EncodeBase64(three, 3, fits.data(), fits.size()));
    std::array<char, 4> tight{'x', 'x', 'x', 'x'};
    EXPECT_FALSE(EncodeBase64(three, 3, tight.data(), tight.size()));
    EXPECT_EQ(std::string(tight.data(), tight.size()), "xxxx");
    EXPECT_FALSE(EncodeBase64(three, 3, nullptr, 8));
    EXPECT_FALSE(EncodeBase64(three, 3, fits.data(), 0));

    char four[4] = {};
    const std::uint8_t bytes[] = {0x4D, 0x61, 0x6E};
    EncodeBase64Triplet(bytes, four);
    EXPECT_EQ(std::string(four, 4), "TWFu");
}

TEST_F(PasscodeScramblers, AMachineSettingOverridesAKeyOfTheRightLengthOnly)
{
    const std::u16string holdKey = u"\x0004\x0005\x0006\x0004\x0005\x0006\x0004\x0005\x0006\x0004";
    SetSetting(BuiltInSecrets::kHoldKeyValue, holdKey);
    EXPECT_EQ(BuiltInSecrets::GetHoldKey().str(), holdKey);
    EXPECT_EQ(XorScramblePasscode(CXString(u"1234")).str(), XorWithKey(u"1234", CXString(holdKey)));
    EXPECT_TRUE(reports_.empty());

    // A key of the wrong length is reported by its name, never its text, and the built-in one used.
    const std::u16string shortKey = u"SECRETKEY";
    SetSetting(BuiltInSecrets::kEncryptKeyValue, shortKey);
    const CXString encryptKey = BuiltInSecrets::GetEncryptKey();
    EXPECT_EQ(encryptKey.GetLength(), BuiltInSecrets::kEncryptKeyLength);
    EXPECT_NE(encryptKey.str(), shortKey);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_.front().find("EncryptKey"), std::string::npos) << reports_.front();
    EXPECT_EQ(reports_.front().find("SECRETKEY"), std::string::npos) << reports_.front();
}

}  // namespace
