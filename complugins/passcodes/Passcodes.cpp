#include "passcodes/Passcodes.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2util/BuiltInSecrets.h"
#include "t2util/DataModelIds.h"
#include "t2util/FeatureIdWithContext.h"

#include <array>
#include <string_view>

using namespace DataModelIds;

namespace {

constexpr int kUnknownMinimum = 0;
constexpr int kUnknownMaximum = 12;
constexpr int kSecurePrintDefaultMaximum = 12;
constexpr int kSavedJobDefaultMaximum = 20;
constexpr int kSixCharacters = 6;
constexpr char16_t kDefaultAllowedCharacters[] = u"0123456789";

// The work buffer of the hold-key scrambler, in characters, and the Base64 output of the other.
constexpr std::size_t kHoldKeyBufferLength = kMaxHoldKeyPasscodeLength + 1;
constexpr std::size_t kBase64OutputSize = 30;
static_assert((kMaxEncryptKeyPasscodeLength + 2) / 3 * 4 + 1 <= kBase64OutputSize);
static_assert((kMaxEncryptKeyPasscodeLength + 3) / 3 * 4 + 1 > kBase64OutputSize);

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character i of the key, zero past its end.
char16_t KeyAt(const CXString& key, std::size_t i)
{
    return i < key.GetLength() ? key.str()[i] : u'\0';
}

}  // namespace

PasscodeRules::PasscodeRules(DataModelFeatureServices& services) : services_(services) {}

std::optional<FeatureIdWithContext> PasscodeRules::PathOf(int feature)
{
    switch (feature) {
        case FEAT_SECURE_PRINT_PASSCODE:
        case FEAT_SECURE_PRINT_PASSCODE_RULES:
            return FeatureIdWithContext{FeatureId(FEAT_SECURE_PRINT_PASSCODE)};
        case FEAT_SAVED_JOB_PASSCODE:
        case FEAT_SAVED_JOB_PASSCODE_RULES:
            return FeatureIdWithContext{FeatureId(FEAT_SAVED_JOB), FeatureId(FEAT_SAVED_JOB_SETTINGS),
                                        FeatureId(FEAT_SAVED_JOB_PASSCODE)};
        default:
            return std::nullopt;
    }
}

bool PasscodeRules::IsSecurePrint(int feature)
{
    return feature == FEAT_SECURE_PRINT_PASSCODE || feature == FEAT_SECURE_PRINT_PASSCODE_RULES;
}

bool PasscodeRules::IsSupported(const FeatureIdWithContext& path) const
{
    return services_.IsFeatureSupported(path, false);
}

bool PasscodeRules::IsSixCharacterProduct() const
{
    const ListOfFeaturesRef root = services_.GetRootListOfFeatures();
    const StringFeatureRef productCode = root.GetStringFeature(FeatureId(FEAT_PRODUCT_CODE));
    if (!productCode.IsSupported())
        return false;
    const CXString code = productCode.GetValue();
    bool sixCharacterProduct = false;
    for (const char16_t* product : {u"PM24", u"PM25", u"PM26", u"PM27"})
        sixCharacterProduct = sixCharacterProduct || code.Compare(product) == 0;
    if (!sixCharacterProduct || !IsSupported(FeatureIdWithContext{FeatureId(FEAT_SIX_CHARACTER_PASSCODE)}))
        return false;
    return root.GetBooleanFeature(FeatureId(FEAT_SIX_CHARACTER_PASSCODE)).GetValue();
}

int PasscodeRules::GetMinimumLength(int feature, bool& supported) const
{
    const std::optional<FeatureIdWithContext> path = PathOf(feature);
    if (!path)
        return kUnknownMinimum;
    supported = IsSupported(*path);
    if (!supported)
        return kUnknownMinimum;
    if (IsSixCharacterProduct())
        return kSixCharacters;
    return services_.GetRootListOfFeatures().GetBytesFeature(*path).GetStringCapabilities().GetMinCharacters();
}

int PasscodeRules::GetMaximumLength(int feature, bool& supported) const
{
    const std::optional<FeatureIdWithContext> path = PathOf(feature);
    if (!path)
        return kUnknownMaximum;
    supported = IsSupported(*path);
    if (!supported)
        return IsSecurePrint(feature) ? kSecurePrintDefaultMaximum : kSavedJobDefaultMaximum;
    if (IsSixCharacterProduct())
        return kSixCharacters;
    return services_.GetRootListOfFeatures().GetBytesFeature(*path).GetStringCapabilities().GetMaxCharacters();
}

CXString PasscodeRules::GetAllowedCharacters(int feature, bool& supported) const
{
    const std::optional<FeatureIdWithContext> path = PathOf(feature);
    if (!path)
        return CXString();
    supported = IsSupported(*path);
    if (!supported)
        return CXString(kDefaultAllowedCharacters);
    return services_.GetRootListOfFeatures().GetBytesFeature(*path).GetStringCapabilities().GetSupportedCharacters();
}

bool PasscodeRules::Validate(int feature, const CXString& passcode) const
{
    const auto length = static_cast<long long>(passcode.GetLength());
    bool supported = false;
    const int minimum = GetMinimumLength(feature, supported);
    if (supported && length < minimum)
        return false;
    supported = false;
    const int maximum = GetMaximumLength(feature, supported);
    if (supported && length > maximum)
        return false;
    supported = false;
    const CXString allowed = GetAllowedCharacters(feature, supported);
    if (supported && !allowed.IsEmpty()) {
        for (char16_t c : passcode.str()) {
            if (allowed.Find(c) < 0)
                return false;
        }
    }
    return true;
}

CXString XorScramblePasscode(const CXString& passcode)
{
    const std::size_t length = passcode.GetLength();
    if (length == 0 || length > kMaxHoldKeyPasscodeLength)
        return CXString();
    const CXString key = BuiltInSecrets::GetHoldKey();
    std::array<char16_t, kHoldKeyBufferLength> work{};
    for (std::size_t i = 0; i < length; ++i)
        work[i] = static_cast<char16_t>(passcode.str()[i] ^ KeyAt(key, i));
    // Read as a zero-terminated text, as the printer reads it.
    return CXString(work.data());
}

CXString XorScrambleAndEncodePasscode(const CXString& passcode)
{
    const std::size_t length = passcode.GetLength();
    if (length == 0 || length > kMaxEncryptKeyPasscodeLength)
        return CXString();
    const CXString key = BuiltInSecrets::GetEncryptKey();
    std::array<std::uint8_t, kMaxEncryptKeyPasscodeLength> work{};
    for (std::size_t i = 0; i < length; ++i)
        work[i] = static_cast<std::uint8_t>((passcode.str()[i] ^ KeyAt(key, i)) & 0xFF);
    std::array<char, kBase64OutputSize> output{};
    if (!EncodeBase64(work.data(), length, output.data(), output.size()))
        return CXString();
    return CXString::FromAscii(output.data());
}

bool EncodeBase64(const std::uint8_t* bytes, std::size_t length, char* output, std::size_t outputSize)
{
    if (output == nullptr || outputSize == 0 || (bytes == nullptr && length != 0))
        return false;
    const std::size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    if (groups > (outputSize - 1) / 4)
        return false;
    std::size_t out = 0;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3, out += 4)
        EncodeBase64Triplet(bytes + i, output + out);
    const std::size_t rest = length - i;
    if (rest != 0) {
        const std::uint8_t padded[3] = {bytes[i], rest == 2 ? bytes[i + 1] : std::uint8_t{0}, 0};
        EncodeBase64Triplet(padded, output + out);
        output[out + 3] = '=';
        if (rest == 1)
            output[out + 2] = '=';
        out += 4;
    }
    output[out] = '\0';
    return true;
}

void EncodeBase64Triplet(const std::uint8_t* three, char* four)
{
    const std::uint32_t value =
        (static_cast<std::uint32_t>(three[0]) << 16) | (static_cast<std::uint32_t>(three[1]) << 8) | three[2];
    for (int i = 0; i < 4; ++i)
        four[i] = kBase64Alphabet[(value >> (18 - 6 * i)) & 0x3F];
}
