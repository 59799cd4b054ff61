// The re-encoding of one marked stretch: the core's image call is found, its pixels decoded and
// encoded as JPEG, and where the JPEG data (as sent) is shorter than the data it replaces, the call
// is rewritten to draw it through beginjpeg. Everything that can fail is done before the first byte
// goes out, so a stretch is always sent whole, rewritten or as it came.
#include "renps/jpeg/PSJpeg.h"

#include "renps/jpeg/PSJpegSearchers.h"

#include "t2rnut/CWmUtil.h"
#include "t2util/Number.h"
#include "t2util/TalvoException.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

namespace {

constexpr char kSource[] = "psjpeg";
constexpr std::size_t kOperatorLineLength = 10;  // "doNimage\r\n"
// The binary argument block: the 74 bytes that begin 78 bytes before the operator.
constexpr std::size_t kBinaryArgumentsBefore = 78;
constexpr std::size_t kBinaryArgumentsEnd = 4;
constexpr std::size_t kMinimumTokens = 15;
constexpr std::uint8_t kBinaryName = 146;     // executable name of the system name table
constexpr std::uint8_t kSystemNameGsave = 78;  // gsave, the binary form of ":"
constexpr std::uint8_t kBinaryInteger = 133;   // 32-bit integer, low byte first
constexpr std::uint8_t kBinaryBoolean = 141;
// Images larger than this are left as they are (the encoder's own limit is 65500 pixels a side).
constexpr std::uint64_t kLargestImageBytes = std::uint64_t{1} << 30;
constexpr int kLargestSide = 65500;

constexpr std::string_view kBeginJpeg = "beginjpeg ";
constexpr std::string_view kEndJpeg = " endjpeg\r\n";

// A token's number, rounded as the core's numbers are; false when it is none or out of range.
bool TokenNumber(const CXString& token, int& value)
{
    const double number = Number::GetDoubleValue(token);
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    if (number == 0.0) {
        // A token that is no number reads as 0, and only "0" may mean it.
        CXString trimmed = token;
        trimmed.Trim();
        if (trimmed.IsEmpty() || (trimmed.GetAt(0) != u'0' && trimmed.GetAt(0) != u'-' && trimmed.GetAt(0) != u'+' &&
                                  trimmed.GetAt(0) != u'.'))
            return false;
    }
    try {
        value = Number::GetIntValue(number);
    } catch (const TalvoException&) {
        return false;
    }
    return true;
}

CXString DecimalText(long long value)
{
    return CXString::Formatted(u"%lld", value);
}

struct FreeJpeg {
    void operator()(unsigned char* jpeg) const { std::free(jpeg); }
};

}  // namespace

struct PSJpeg::Rewrite {
    bool withProcset = false;
    std::size_t argumentsStart = 0;
    ByteBuffer arguments;
    ByteBuffer jpegData;
    std::size_t restStart = 0;
    std::size_t restEnd = 0;
    bool restBlank = false;  // the text after the restore goes out with a blank after it
};

std::vector<CXString> PSJpeg::TokenizeImageArguments(const std::uint8_t* bytes, std::int64_t length)
{
    std::vector<CXString> tokens;
    if (bytes == nullptr || length <= 0)
        return tokens;
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t')
            ++at;
        if (at > start)
            tokens.push_back(CXString::FromMultiByte(text.substr(start, at - start), 0));
    }
    return tokens;
}

std::vector<CXString> PSJpeg::TokenizeBinaryImageArguments(const std::uint8_t* bytes, std::int64_t length)
{
    std::vector<CXString> tokens;
    if (bytes == nullptr || length < 2)
        return tokens;
    const std::size_t size = static_cast<std::size_t>(length);
    tokens.push_back(DecimalText(bytes[0] | bytes[1] << 8));
    std::size_t at = 2;
    while (at < size) {
        const std::uint8_t type = bytes[at];
        const std::size_t following = size - at - 1;
        if (type == '[' || type == ']') {
            tokens.push_back(type == '[' ? CXString(u"[") : CXString(u"]"));
            ++at;
        } else if (type == kBinaryInteger && following > 4) {
            const std::uint32_t raw = static_cast<std::uint32_t>(bytes[at + 1]) |
                                      static_cast<std::uint32_t>(bytes[at + 2]) << 8 |
                                      static_cast<std::uint32_t>(bytes[at + 3]) << 16 |
                                      static_cast<std::uint32_t>(bytes[at + 4]) << 24;
            tokens.push_back(DecimalText(static_cast<std::int32_t>(raw)));
            at += 5;
        } else if (type == kBinaryBoolean && following >= 2) {
            tokens.push_back(DecimalText(bytes[at + 1]));
            at += 2;
        } else {
            ++at;
        }
    }
    return tokens;
}

ByteBuffer PSJpeg::MakeBeginJpegArguments(const std::vector<CXString>& tokens) const
{
    ByteBuffer line;
    if (binary_) {
        line.appendByte(kBinaryName);
        line.appendByte(kSystemNameGsave);
        const auto appendInteger = [&](std::int32_t value) {
            const auto raw = static_cast<std::uint32_t>(value);
            line.appendByte(kBinaryInteger);
            for (int shift = 0; shift < 32; shift += 8)
                line.appendByte(static_cast<std::uint8_t>(raw >> shift));
        };
        for (const std::size_t index : {1, 2, 3, 5, 6, 7, 8}) {
            int value = 0;
            if (!TokenNumber(tokens.at(index), value))
                T2_THROW(InvalidData, u"PSJpeg::SendBeginJpegArguments", u"image argument %u (\"%s\") is no number",
                         static_cast<unsigned>(index), tokens.at(index));
            appendInteger(value);
        }
        appendInteger(1);  // jpegbinaryproc
        return line;
    }
    CXString text;
    text.Format(u"%s %s %s %s %s %s %s %s 0\r\n", tokens.at(0), tokens.at(1), tokens.at(2), tokens.at(3),
                tokens.at(5), tokens.at(6), tokens.at(7), tokens.at(8));
    line.appendAscii(text.ToMultiByte(0));
    return line;
}

bool PSJpeg::DecodeImageData(const std::uint8_t* data, std::size_t length, const std::vector<CXString>& tokens,
                             ByteBuffer& pixels, std::size_t& restStart, std::size_t& encodedSize)
{
    pixels.clear();
    restStart = length;
    encodedSize = 0;
    int width = 0;
    int height = 0;
    int bits = 0;
    int index = 0;
    if (!TokenNumber(tokens.at(1), width) || !TokenNumber(tokens.at(2), height) || !TokenNumber(tokens.at(3), bits) ||
        !TokenNumber(tokens.at(11), index))
        return false;
    if ((bits != 8 && bits != 24) || index > 3)
        return false;
    // Sizes from the stream are checked before anything is allotted for them.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return false;
    const int bytesPerPixel = bits / 8;
    const std::uint64_t pixelSize =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bytesPerPixel);
    if (pixelSize > kLargestImageBytes)
        return false;
    const auto wanted = static_cast<std::size_t>(pixelSize);
    imageWidth_ = width;
    imageHeight_ = height;
    bytesPerPixel_ = bytesPerPixel;

    switch (index) {
    case 0:
        if (length < wanted)
            return false;
        pixels.append(data, wanted);
        restStart = wanted;
        encodedSize = wanted;
        break;
    case 1: {
        const std::size_t consumed = encoder_->ReadHexString(data, length, wanted, pixels);
        restStart = consumed;
        encodedSize = consumed;
        break;
    }
    case 2: {
        std::size_t consumed = 0;
        if (!encoder_->RunLengthDecode(data, length, wanted, pixels, consumed))
            return false;
        restStart = consumed;
        encodedSize = consumed;
        break;
    }
    default: {  // 3 and every negative index: ASCII85 text of run-length data
        const std::size_t skip =
            length >= 2 && searchers_->ascii85Start.Search(data, 2, 0) == 0 ? std::size_t{2} : std::size_t{0};
        const std::int64_t end = length < 2 ? -1
                                            : encoder_->FindSubBuffer(data, length, "~>", 2,
                                                                      static_cast<std::int64_t>(length) - 1, true);
        if (end < 0 || static_cast<std::size_t>(end) <= skip)
            return false;
        ByteBuffer runs;
        if (!encoder_->ASCII85Decode(data + skip, static_cast<std::size_t>(end) - skip, runs))
            return false;
        std::size_t consumed = 0;
        if (!encoder_->RunLengthDecode(runs, pixels, consumed))
            return false;
        restStart = static_cast<std::size_t>(end) + 2;
        encodedSize = restStart;
        break;
    }
    }
    return pixels.size() == wanted;
}

bool PSJpeg::PrepareRewrite(const std::uint8_t* data, std::size_t length, Rewrite& rewrite)
{
    if (searchers_ == nullptr || encoder_ == nullptr)
        return false;
    const std::int64_t found = searchers_->imageOperator.Search(data, length, 0);
    if (found < 0)
        return false;
    const auto op = static_cast<std::size_t>(found);

    std::size_t argumentsStart = 0;
    std::size_t argumentsEnd = 0;
    if (binary_) {
        if (op < kBinaryArgumentsBefore)
            return false;
        argumentsStart = op - kBinaryArgumentsBefore;
        argumentsEnd = op - kBinaryArgumentsEnd;
    } else {
        const std::int64_t colon = encoder_->FindSubBuffer(data, length, ":", 1, found, true);
        if (colon < 0 || colon >= found)
            return false;
        argumentsStart = static_cast<std::size_t>(colon);
        const std::int64_t lineEnd = searchers_->lineEnd.Search(data, length, argumentsStart);
        if (lineEnd <= colon || lineEnd >= found)
            return false;
        argumentsEnd = static_cast<std::size_t>(lineEnd);
    }
    const auto argumentsLength = static_cast<std::int64_t>(argumentsEnd - argumentsStart);
    const std::vector<CXString> tokens = binary_
                                             ? TokenizeBinaryImageArguments(data + argumentsStart, argumentsLength)
                                             : TokenizeImageArguments(data + argumentsStart, argumentsLength);
    if (tokens.size() < kMinimumTokens)
        return false;

    const std::size_t dataStart = op + kOperatorLineLength;
    ByteBuffer pixels;
    std::size_t restOffset = 0;
    std::size_t encodedSize = 0;
    if (!DecodeImageData(data + dataStart, length - dataStart, tokens, pixels, restOffset, encodedSize))
        return false;

    // The encoder takes the rows where they lie in the pixel buffer.
    encoder_->m_nColorSpace = bytesPerPixel_ == 3 ? 1 : 0;
    const std::size_t rowBytes = static_cast<std::size_t>(imageWidth_) * static_cast<std::size_t>(bytesPerPixel_);
    unsigned char* jpeg = nullptr;
    std::size_t jpegSize = 0;
    for (int row = 1; row <= imageHeight_; ++row) {
        encoder_->JPEGEncoder(jpeg, pixels.data() + static_cast<std::size_t>(row - 1) * rowBytes, jpegSize,
                              imageWidth_, imageHeight_, row);
    }
    const std::unique_ptr<unsigned char, FreeJpeg> owned(jpeg);
    if (jpeg == nullptr || jpegSize == 0)
        return false;
    if (binary_)
        rewrite.jpegData.append(jpeg, jpegSize);
    else
        encoder_->ASCII85EncodeBlock(rewrite.jpegData, jpeg, jpegSize);
    // What goes out against what it replaces.
    if (rewrite.jpegData.size() >= encodedSize)
        return false;

    rewrite.withProcset = !procsetPresent_;
    rewrite.argumentsStart = argumentsStart;
    rewrite.arguments = MakeBeginJpegArguments(tokens);
    const std::size_t rest = dataStart + restOffset;
    const std::int64_t restore = searchers_->restore.Search(data, length, rest);
    rewrite.restStart = restore >= 0 ? static_cast<std::size_t>(restore) + 4 : rest;
    rewrite.restBlank = restore >= 0;
    // The end marker's line feed follows the stretch and ends its last line.
    rewrite.restEnd = length > rewrite.restStart && data[length - 1] == '\n' ? length - 1 : length;
    return true;
}

void PSJpeg::ProcessImageJPEG(const std::uint8_t* data, std::size_t length)
{
    if (length == 0)
        return;
    Rewrite rewrite;
    bool rewritten = false;
    try {
        rewritten = PrepareRewrite(data, length, rewrite);
    } catch (...) {
        try {
            throw;
        } catch (const std::exception& caught) {
            TalvoException::DisplayExceptionMessage(caught, kSource, __LINE__, u"PSJpeg::ProcessImageJPEG", false);
        } catch (...) {
            TalvoException::DisplayUnknownExceptionMessage(kSource, __LINE__, u"PSJpeg::ProcessImageJPEG", false);
        }
        rewritten = false;
    }
    if (!rewritten) {
        WriteDataToPrinter(data, length);
        return;
    }
    if (rewrite.withProcset) {
        const ByteBuffer procset = GetImageProcset();
        WriteDataToPrinter(procset.data(), procset.size());
        procsetPresent_ = true;
    }
    if (rewrite.argumentsStart > 0)
        WriteDataToPrinter(data, rewrite.argumentsStart);
    WriteDataToPrinter(rewrite.arguments.data(), rewrite.arguments.size());
    WriteDataToPrinter(kBeginJpeg.data(), kBeginJpeg.size());
    WriteDataToPrinter(rewrite.jpegData.data(), rewrite.jpegData.size());
    WriteDataToPrinter(kEndJpeg.data(), kEndJpeg.size());
    if (rewrite.restEnd > rewrite.restStart)
        WriteDataToPrinter(data + rewrite.restStart, rewrite.restEnd - rewrite.restStart);
    if (rewrite.restBlank)
        WriteDataToPrinter(" ", 1);
}
