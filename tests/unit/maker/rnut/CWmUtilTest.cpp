// The image codecs of the rendering-utility library: the decoders as PostScript's filters read,
// the ASCII85 encoder against the decoder and Ghostscript's expectations, the byte search, and the
// JPEG encoder checked by decoding its data with libjpeg.
#include "JpegDecode.h"

#include "t2rnut/CWmUtil.h"
#include "t2rnut/RenderingUtilitiesLibrary.h"
#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CWmUtil> Codecs()
{
    return GetRenderingUtilitiesLibrary()->CreateWmUtil(1);
}

std::string Text(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

TEST(CWmUtilTest, OnlyTheKindForPageImagesIsMade)
{
    EXPECT_NE(Codecs(), nullptr);
    EXPECT_THROW(GetRenderingUtilitiesLibrary()->CreateWmUtil(2), ExceptionInvalidArgument);
}

TEST(CWmUtilTest, HexReadingTakesWhatReadhexstringTakes)
{
    struct Case {
        const char* name;
        std::string data;
        std::size_t wanted;
        std::string bytes;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"digits of both cases", "0aFf", 2, "\x0a\xff", 4},
        {"other characters skipped", "0 a\r\nf>f", 2, "\x0a\xff", 8},
        {"stops at the wanted count", "01020304 Z\r\n", 2, "\x01\x02", 4},
        {"an odd last digit is the high half", "123", 4, std::string("\x12\x30", 2), 3},
        {"nothing wanted", "0102", 0, "", 0},
        {"no digits", " Z\r\n", 3, "", 0},
    };
    const auto codecs = Codecs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer out;
        EXPECT_EQ(codecs->ReadHexString(c.data.data(), c.data.size(), c.wanted, out), c.consumed);
        EXPECT_EQ(Text(out), c.bytes);
    }
}

TEST(CWmUtilTest, RunLengthDecodingEndsAtItsEndOfDataOrTheWantedCount)
{
    struct Case {
        const char* name;
        std::string data;
        std::size_t wanted;
        bool whole;
        std::string bytes;
        std::size_t consumed;
    };
    const std::string eod = "\x80";
    const Case cases[] = {
        {"literal and repeat", std::string("\x01" "ab" "\xfe" "c", 5) + eod, 100, true, "abccc", 6},
        {"the end of data after the wanted bytes is taken", std::string("\x01" "ab", 3) + eod + "rest", 2, true, "ab",
         4},
        {"a run is never cut", std::string("\xfd" "x", 2) + eod, 2, true, "xxxx", 3},
        {"stops before the next run once enough", std::string("\x00" "a" "\x00" "b", 4), 1, true, "a", 2},
        {"a literal run cut short", std::string("\x05" "ab", 3), 100, false, "", 0},
        {"a repeat without its byte", std::string("\x01" "ab" "\xfe", 4), 100, false, "ab", 3},
        {"the input ends without end of data", std::string("\x00" "a", 2), 100, true, "a", 2},
    };
    const auto codecs = Codecs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer out;
        std::size_t consumed = 99;
        EXPECT_EQ(codecs->RunLengthDecode(c.data.data(), c.data.size(), c.wanted, out, consumed), c.whole);
        EXPECT_EQ(Text(out), c.bytes);
        EXPECT_EQ(consumed, c.consumed);
    }
    ByteBuffer in(cases[0].data.data(), cases[0].data.size());
    ByteBuffer out;
    std::size_t consumed = 0;
    EXPECT_TRUE(codecs->RunLengthDecode(in, out, consumed));
    EXPECT_EQ(Text(out), "abccc");
    EXPECT_EQ(consumed, 6u);
}

TEST(CWmUtilTest, Ascii85DecodingTakesTheFilterAlphabetAndRefusesTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"a full group", "87cUR", true, "Hell"},
        {"a partial group", "87cURDZ", true, "Hello"},
        {"z for four zeros, white space skipped", "z \r\n87cUR", true, std::string("\0\0\0\0Hell", 8)},
        {"empty", "", true, ""},
        {"a final group of one", "87cURD", false, ""},
        {"outside the alphabet", "87c{R", false, ""},
        {"z inside a group", "87zUR", false, ""},
        {"a group beyond 32 bits", "uuuuu", false, ""},
    };
    const auto codecs = Codecs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer out;
        EXPECT_EQ(codecs->ASCII85Decode(c.text.data(), c.text.size(), out), c.ok);
        if (c.ok) {
            EXPECT_EQ(Text(out), c.bytes);
        }
    }
}

TEST(CWmUtilTest, Ascii85EncodingReadsBackInShortLinesThatNeverStartAComment)
{
    const auto codecs = Codecs();
    for (std::size_t length : {0, 1, 2, 3, 4, 5, 8, 300, 1001}) {
        SCOPED_TRACE(length);
        std::string data;
        for (std::size_t i = 0; i < length; ++i)
            data += static_cast<char>(i % 7 == 0 ? 0 : (i * 37 + 11) & 0xFF);
        ByteBuffer text;
        codecs->ASCII85EncodeBlock(text, data.data(), data.size());
        const std::string encoded = Text(text);
        ASSERT_GE(encoded.size(), 2u);
        EXPECT_EQ(encoded.substr(encoded.size() - 2), "~>");
        EXPECT_NE(encoded.substr(0, 2), "<~");
        std::size_t lineStart = 0;
        while (lineStart < encoded.size()) {
            std::size_t end = encoded.find("\r\n", lineStart);
            if (end == std::string::npos)
                end = encoded.size();
            EXPECT_LE(end - lineStart, 76u);
            EXPECT_NE(encoded[lineStart], '%');
            lineStart = end + 2;
        }
        ByteBuffer back;
        ASSERT_TRUE(codecs->ASCII85Decode(encoded.data(), encoded.size() - 2, back));
        EXPECT_EQ(Text(back), data);
    }
}

TEST(CWmUtilTest, FindSubBufferSearchesEitherWay)
{
    const std::string text = "ab:cd:ef";
    const auto codecs = Codecs();
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 0, false), 2);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 3, false), 5);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 6, false), -1);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 7, true), 5);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 5, true), 5);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 4, true), 2);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), ":", 1, 1, true), -1);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), "ef", 2, 100, true), 6);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), "", 0, 0, false), -1);
    EXPECT_EQ(codecs->FindSubBuffer(text.data(), text.size(), "abcdefghij", 10, 0, false), -1);
}

// A picture with smooth ramps and hard edges, width x height x components.
std::string Picture(int width, int height, int components)
{
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                bytes += static_cast<char>(std::min(255, x * 2 + y * (c + 1) + (x / 16 % 2) * 40));
    return bytes;
}

struct Encoded {
    std::string jpeg;
    std::size_t answer = 0;
};

Encoded Encode(CWmUtil& codecs, const std::string& pixels, int width, int height, int components)
{
    codecs.m_nColorSpace = components == 3 ? 1 : 0;
    unsigned char* jpeg = nullptr;
    std::size_t size = 0;
    Encoded result;
    const std::size_t row = static_cast<std::size_t>(width) * components;
    for (int r = 1; r <= height; ++r) {
        result.answer = codecs.JPEGEncoder(jpeg, reinterpret_cast<const unsigned char*>(pixels.data()) + (r - 1) * row,
                                           size, width, height, r);
        if (r < height) {
            EXPECT_EQ(jpeg, nullptr);
        }
    }
    if (jpeg != nullptr)
        result.jpeg.assign(reinterpret_cast<const char*>(jpeg), size);
    std::free(jpeg);
    return result;
}

TEST(CWmUtilTest, TheEncoderMakesBaselineJpegOfTheRowsInTheirOrder)
{
    const auto codecs = Codecs();
    codecs->SetJpegQuality(95);
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        const std::string pixels = Picture(67, 41, components);
        const Encoded encoded = Encode(*codecs, pixels, 67, 41, components);
        ASSERT_FALSE(encoded.jpeg.empty());
        EXPECT_EQ(encoded.answer, encoded.jpeg.size());
        EXPECT_EQ(encoded.jpeg.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(encoded.jpeg.substr(encoded.jpeg.size() - 2), "\xFF\xD9");
        const auto decoded = jpegdecode::Decode(encoded.jpeg);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, 67);
        EXPECT_EQ(decoded->height, 41);
        EXPECT_EQ(decoded->components, components);
        EXPECT_FALSE(decoded->progressive);
        EXPECT_FALSE(decoded->arithmetic);
        EXPECT_EQ(decoded->luminanceQuantDc, 2u);  // the standard table at 95: 16 scaled by a tenth
        EXPECT_GT(jpegdecode::Psnr(pixels, decoded->pixels), 30.0);
    }
}

TEST(CWmUtilTest, SettingsOutOfRangeAreClampedAndOptimisationMakesNoLargerData)
{
    const auto codecs = Codecs();
    const std::string pixels = Picture(64, 64, 3);
    codecs->SetJpegQuality(150);
    const auto best = jpegdecode::Decode(Encode(*codecs, pixels, 64, 64, 3).jpeg);
    ASSERT_TRUE(best.has_value());
    EXPECT_TRUE(best->luminanceQuantAllOnes);
    codecs->SetJpegQuality(-20);
    const auto worst = jpegdecode::Decode(Encode(*codecs, pixels, 64, 64, 3).jpeg);
    ASSERT_TRUE(worst.has_value());
    EXPECT_EQ(worst->luminanceQuantDc, 255u);

    codecs->SetJpegQuality(80);
    codecs->SetJpegSmoothing(500);
    codecs->SetJpegDCTMethod(7);
    const std::size_t plain = Encode(*codecs, pixels, 64, 64, 3).jpeg.size();
    codecs->m_bOptimize = true;
    const Encoded optimised = Encode(*codecs, pixels, 64, 64, 3);
    EXPECT_LE(optimised.jpeg.size(), plain);
    EXPECT_TRUE(jpegdecode::Decode(optimised.jpeg).has_value());
}

TEST(CWmUtilTest, RowsOutOfOrderOrMissingDropTheImage)
{
    const auto codecs = Codecs();
    const std::string pixels = Picture(8, 4, 1);
    const auto* row = reinterpret_cast<const unsigned char*>(pixels.data());
    unsigned char* jpeg = nullptr;
    std::size_t size = 0;
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, row, size, 8, 4, 2), ExceptionInvalidArgument);
    EXPECT_EQ(codecs->JPEGEncoder(jpeg, row, size, 8, 4, 1), 0u);
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, row, size, 8, 4, 3), ExceptionInvalidArgument);
    // The image was dropped: it cannot be continued.
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, row, size, 8, 4, 2), ExceptionInvalidArgument);
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, nullptr, size, 8, 4, 1), ExceptionInvalidArgument);
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, row, size, 0, 4, 1), ExceptionInvalidArgument);
    EXPECT_THROW(codecs->JPEGEncoder(jpeg, row, size, 8, 70000, 1), ExceptionInvalidArgument);
    EXPECT_EQ(jpeg, nullptr);
    // A new image starts at row 1 whatever came before.
    EXPECT_EQ(codecs->JPEGEncoder(jpeg, row, size, 8, 4, 1), 0u);
    EXPECT_EQ(Encode(*codecs, pixels, 8, 4, 1).jpeg.empty(), false);
}

}  // namespace
