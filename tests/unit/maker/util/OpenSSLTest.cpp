#include "t2util/OpenSSL.h"

#include "t2util/TalvoException.h"

#include "OpensslTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testfiles::Hex;
using testfiles::OpensslDecrypt;
using testfiles::OpensslEncrypt;

std::string Text(const ByteBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Plain()
{
    std::string plain;
    for (int i = 0; i < 5000; ++i)
        plain.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    return plain;
}

// The message as pieces of the given lengths (the rest in the final piece).
ByteBuffer Encrypt(OpenSSL& cipher, const std::string& plain, const std::vector<std::size_t>& pieces,
                   const CXString& passPhrase)
{
    ByteBuffer out;
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
        EXPECT_TRUE(cipher.EncryptByteBuffer(plain.data() + at, piece, out, passPhrase, false));
        at += piece;
    }
    EXPECT_TRUE(cipher.EncryptByteBuffer(plain.data() + at, plain.size() - at, out, passPhrase, true));
    EXPECT_FALSE(cipher.IsMessageOpen());
    return out;
}

TEST(OpenSSLTest, MessageIsWhatOpensslEncMakesWhereverItIsCut)
{
    SKIP_WITHOUT_OPENSSL();
    const std::string plain = Plain();
    struct Case {
        const char* name;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {"one piece", {}},
        {"an empty first piece", {0}},
        {"pieces of 1, 7 and 4096", {1, 7, 4096}},
        {"block-sized pieces", {16, 16, 32}},
        {"everything before an empty final piece", {5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
        const ByteBuffer out = Encrypt(cipher, plain, c.pieces, u"pass phrase");
        const std::string salt = Text(cipher.GetSaltValueUsedForEncryption());
        ASSERT_EQ(salt.size(), 8u);
        const std::optional<std::string> expected = OpensslEncrypt(plain, "pass phrase", Hex(salt));
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(Text(out), "Salted__" + salt + *expected);
        EXPECT_EQ(OpensslDecrypt(Text(out), "pass phrase"), plain);
    }
}

TEST(OpenSSLTest, WithoutTheSaltTheMessageIsTheBareCipherText)
{
    SKIP_WITHOUT_OPENSSL();
    const std::string plain = Plain();
    OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
    cipher.SetEmitSaltWithEncryptedData(false);
    EXPECT_FALSE(cipher.GetEmitSaltWithEncryptedData());
    const ByteBuffer out = Encrypt(cipher, plain, {100}, u"pass phrase");
    const std::string salt = Hex(Text(cipher.GetSaltValueUsedForEncryption()));
    EXPECT_NE(Text(out).substr(0, 8), "Salted__");
    EXPECT_EQ(Text(out), OpensslEncrypt(plain, "pass phrase", salt));
    EXPECT_EQ(OpensslDecrypt(Text(out), "pass phrase", salt), plain);
}

TEST(OpenSSLTest, EncryptStringIsOneMessageOfTheUtf8Text)
{
    SKIP_WITHOUT_OPENSSL();
    OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
    const ByteBuffer salted = cipher.EncryptString(u"Gr\u00fc\u00dfe \u20ac", u"{GUID-TEXT} \u00e9");
    EXPECT_EQ(OpensslDecrypt(Text(salted),
                             "Gr\xc3\xbc\xc3\x9f"
                             "e \xe2\x82\xac"),
              "{GUID-TEXT} \xc3\xa9");

    cipher.SetEmitSaltWithEncryptedData(false);
    const ByteBuffer bare = cipher.EncryptString(u"shared", u"key");
    EXPECT_EQ(bare.size(), 16u);
    EXPECT_EQ(OpensslDecrypt(Text(bare), "shared", Hex(Text(cipher.GetSaltValueUsedForEncryption()))), "key");
}

TEST(OpenSSLTest, EncryptStringLeavesAMessageInProgressAlone)
{
    SKIP_WITHOUT_OPENSSL();
    const std::string plain = Plain();
    OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
    ByteBuffer out;
    ASSERT_TRUE(cipher.EncryptByteBuffer(plain.data(), 1000, out, u"stream", false));
    EXPECT_FALSE(cipher.EncryptString(u"other", u"wrapped").empty());
    ASSERT_TRUE(cipher.EncryptByteBuffer(plain.data() + 1000, plain.size() - 1000, out, u"stream", true));
    EXPECT_EQ(OpensslDecrypt(Text(out), "stream"), plain);
}

TEST(OpenSSLTest, EmptyOrChangedPassPhrasesAreRefused)
{
    OpenSSL cipher(true, true, OpenSSL::kCipherAes256Cbc);
    ByteBuffer out;
    EXPECT_FALSE(cipher.EncryptByteBuffer("abc", 3, out, u"", true));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cipher.EncryptString(u"", u"text").empty());

    ASSERT_TRUE(cipher.EncryptByteBuffer("0123456789", 10, out, u"one", false));
    const std::size_t before = out.size();
    EXPECT_FALSE(cipher.EncryptByteBuffer("abc", 3, out, u"two", false));
    EXPECT_EQ(out.size(), before);
    EXPECT_FALSE(cipher.IsMessageOpen());
    EXPECT_FALSE(cipher.EncryptByteBuffer(nullptr, 3, out, u"one", false));
}

TEST(OpenSSLTest, ASaltIsDrawnPerObjectAndKeptForEveryMessage)
{
    OpenSSL first(true, true, OpenSSL::kCipherAes256Cbc);
    OpenSSL second(true, true, OpenSSL::kCipherAes256Cbc);
    EXPECT_NE(first.GetSaltValueUsedForEncryption(), second.GetSaltValueUsedForEncryption());

    ByteBuffer one;
    ByteBuffer two;
    ASSERT_TRUE(first.EncryptByteBuffer("same", 4, one, u"p", true));
    ASSERT_TRUE(first.EncryptByteBuffer("same", 4, two, u"p", true));
    EXPECT_EQ(one, two);
    EXPECT_EQ(Text(one).substr(8, 8), Text(first.GetSaltValueUsedForEncryption()));
}

TEST(OpenSSLTest, OnlySaltedBinaryAes256CbcIsOffered)
{
    EXPECT_THROW(OpenSSL(false, true, 1), ExceptionInvalidArgument);
    EXPECT_THROW(OpenSSL(true, false, 1), ExceptionInvalidArgument);
    EXPECT_THROW(OpenSSL(true, true, 2), ExceptionInvalidArgument);
}

}  // namespace
