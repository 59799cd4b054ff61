#include "WmUtil.h"

#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
constexpr std::uint8_t kRunLengthEnd = 128;
constexpr std::size_t kAscii85LineLength = 76;
// The first size of the JPEG buffer; it doubles as it fills.
constexpr std::size_t kInitialJpegCapacity = 64 * 1024;

constexpr std::array<int, 256> MakeHexTable()
{
    std::array<int, 256> table{};
    for (int& entry : table)
        entry = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = c - '0';
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<std::size_t>(c)] = c - 'a' + 10;
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = c - 'A' + 10;
    return table;
}
constexpr std::array<int, 256> kHexDigit = MakeHexTable();

bool IsPostScriptWhiteSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// call that was in progress.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings and traces are no business of a printer driver's output.
void OnJpegMessage(j_common_ptr, int) {}
void OnJpegOutput(j_common_ptr) {}

// The JPEG goes into one malloc'd buffer that the caller takes over and frees.
struct Destination {
    jpeg_destination_mgr pub;
    unsigned char* buffer;
    std::size_t capacity;
    std::size_t length;
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = destination->capacity;
}

boolean GrowDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    const std::size_t used = destination->capacity;
    auto* grown = static_cast<unsigned char*>(std::realloc(destination->buffer, used * 2));
    if (grown == nullptr)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    destination->buffer = grown;
    destination->capacity = used * 2;
    destination->pub.next_output_byte = grown + used;
    destination->pub.free_in_buffer = used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    destination->length = destination->capacity - destination->pub.free_in_buffer;
}

class WmUtil final : public CWmUtil {
public:
    WmUtil()
    {
        cinfo_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = OnJpegError;
        errors_.pub.emit_message = OnJpegMessage;
        errors_.pub.output_message = OnJpegOutput;
        if (!CreateCompressor())
            T2_THROW(InternalError, u"CWmUtil::CWmUtil", u"the JPEG encoder cannot be made: %S", errors_.message);
        destination_.pub.init_destination = InitDestination;
        destination_.pub.empty_output_buffer = GrowDestination;
        destination_.pub.term_destination = TermDestination;
    }

    ~WmUtil() override
    {
        DropImage();
        jpeg_destroy_compress(&cinfo_);
    }

    WmUtil(const WmUtil&) = delete;
    WmUtil& operator=(const WmUtil&) = delete;

    void SetJpegQuality(int quality) override { quality_ = std::clamp(quality, 0, 100); }
    void SetJpegSmoothing(int smoothing) override { smoothing_ = std::clamp(smoothing, 0, 100); }
    void SetJpegDCTMethod(int method) override { dctMethod_ = std::clamp(method, 0, 2); }

    std::int64_t FindSubBuffer(const void* buffer, std::size_t length, const void* pattern, std::size_t patternLength,
                               std::int64_t start, bool backwards) const override
    {
        if (buffer == nullptr || pattern == nullptr || patternLength == 0 || patternLength > length || start < 0)
            return -1;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        const auto* wanted = static_cast<const std::uint8_t*>(pattern);
        const std::size_t lastStart = length - patternLength;
        if (backwards) {
            for (std::size_t at = std::min(static_cast<std::size_t>(start), lastStart) + 1; at-- > 0;) {
                if (bytes[at] == wanted[0] && std::memcmp(bytes + at, wanted, patternLength) == 0)
                    return static_cast<std::int64_t>(at);
            }
            return -1;
        }
        if (static_cast<std::size_t>(start) > lastStart)
            return -1;
        const void* found = memmem(bytes + start, length - static_cast<std::size_t>(start), wanted, patternLength);
        return found == nullptr ? -1 : static_cast<const std::uint8_t*>(found) - bytes;
    }

    std::size_t ReadHexString(const void* data, std::size_t length, std::size_t wanted, ByteBuffer& out) const override
    {
        if (data == nullptr || wanted == 0)
            return 0;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> decoded;
        decoded.reserve(std::min(wanted, length / 2 + 1));
        std::size_t consumed = 0;
        int high = -1;
        for (std::size_t at = 0; at < length && decoded.size() < wanted; ++at) {
            const int digit = kHexDigit[bytes[at]];
            if (digit < 0)
                continue;
            consumed = at + 1;
            if (high < 0) {
                high = digit;
            } else {
                decoded.push_back(static_cast<std::uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0 && decoded.size() < wanted)
            decoded.push_back(static_cast<std::uint8_t>(high << 4));
        out.append(decoded.data(), decoded.size());
        return consumed;
    }

    bool RunLengthDecode(const void* data, std::size_t length, std::size_t wanted, ByteBuffer& out,
                         std::size_t& consumed) const override
    {
        return DecodeRuns(static_cast<const std::uint8_t*>(data), data == nullptr ? 0 : length, wanted, out,
                          consumed);
    }

    bool RunLengthDecode(const ByteBuffer& in, ByteBuffer& out, std::size_t& consumed) const override
    {
        return DecodeRuns(in.data(), in.size(), kNoLimit, out, consumed);
    }

    bool ASCII85Decode(const void* data, std::size_t length, ByteBuffer& out) const override
    {
        if (data == nullptr && length != 0)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> decoded;
        decoded.reserve(length / 5 * 4 + 4);
        std::uint64_t group = 0;
        int count = 0;
        for (std::size_t at = 0; at < length; ++at) {
            const std::uint8_t c = bytes[at];
            if (IsPostScriptWhiteSpace(c))
                continue;
            if (c == 'z' && count == 0) {
                decoded.insert(decoded.end(), 4, 0);
                continue;
            }
            if (c < '!' || c > 'u')
                return false;
            group = group * 85 + static_cast<std::uint64_t>(c - '!');
            if (++count == 5) {
                if (group > 0xFFFFFFFFu)
                    return false;
                AppendGroup(decoded, static_cast<std::uint32_t>(group), 4);
                group = 0;
                count = 0;
            }
        }
        if (count == 1)
            return false;
        if (count > 1) {
            const int kept = count - 1;
            for (; count < 5; ++count)
                group = group * 85 + 84;
            if (group > 0xFFFFFFFFu)
                return false;
            AppendGroup(decoded, static_cast<std::uint32_t>(group), kept);
        }
        out.append(decoded.data(), decoded.size());
        return true;
    }

    void ASCII85EncodeBlock(ByteBuffer& out, const void* data, std::size_t length) const override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> text;
        text.reserve(length / 4 * 5 + length / 4 * 5 / kAscii85LineLength * 2 + 16);
        std::size_t column = 0;
        const auto put = [&](std::uint8_t c) {
            if (column == kAscii85LineLength) {
                text.push_back('\r');
                text.push_back('\n');
                column = 0;
            }
            // A line that began with '%' would read as a comment to the tools that scan the job.
            if (column == 0 && c == '%') {
                text.push_back(' ');
                ++column;
            }
            text.push_back(c);
            ++column;
        };
        for (std::size_t at = 0; bytes != nullptr && at < length; at += 4) {
            const std::size_t n = std::min<std::size_t>(4, length - at);
            std::uint32_t group = 0;
            for (std::size_t i = 0; i < 4; ++i)
                group = group << 8 | (i < n ? bytes[at + i] : 0u);
            if (n == 4 && group == 0) {
                put('z');
                continue;
            }
            std::array<std::uint8_t, 5> digits{};
            for (int i = 4; i >= 0; --i) {
                digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('!' + group % 85);
                group /= 85;
            }
            for (std::size_t i = 0; i < n + 1; ++i)
                put(digits[i]);
        }
        put('~');
        put('>');
        out.append(text.data(), text.size());
    }

    std::size_t JPEGEncoder(unsigned char*& jpeg, const unsigned char* row, std::size_t& size, int width, int height,
                            int rowNumber) override
    {
        constexpr const char16_t* kMethod = u"CWmUtil::JPEGEncoder";
        if (rowNumber == 1) {
            DropImage();
            const int components = m_nColorSpace == 1 ? 3 : 1;
            if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
                T2_THROW(InvalidArgument, kMethod, u"an image of %d x %d pixels cannot be encoded", width, height);
            width_ = width;
            height_ = height;
            components_ = components;
            destination_.buffer = static_cast<unsigned char*>(std::malloc(kInitialJpegCapacity));
            if (destination_.buffer == nullptr)
                T2_THROW(InternalError, kMethod, u"no memory for the JPEG data");
            destination_.capacity = kInitialJpegCapacity;
            destination_.length = 0;
            if (!StartImage()) {
                DropImage();
                T2_THROW(InternalError, kMethod, u"the JPEG encoder does not start: %S", errors_.message);
            }
            nextRow_ = 1;
        }
        if (nextRow_ == 0 || rowNumber != nextRow_ || width != width_ || height != height_) {
            DropImage();
            T2_THROW(InvalidArgument, kMethod, u"row %d of a %d x %d image is not the one expected", rowNumber, width,
                     height);
        }
        if (row == nullptr) {
            DropImage();
            T2_THROW(InvalidArgument, kMethod, u"row %d is null", rowNumber);
        }
        if (!WriteRow(row)) {
            DropImage();
            T2_THROW(InternalError, kMethod, u"the JPEG encoder failed at row %d: %S", rowNumber, errors_.message);
        }
        if (rowNumber < height_) {
            ++nextRow_;
            return 0;
        }
        if (!FinishImage()) {
            DropImage();
            T2_THROW(InternalError, kMethod, u"the JPEG encoder failed to finish: %S", errors_.message);
        }
        jpeg = destination_.buffer;
        size = destination_.length;
        destination_.buffer = nullptr;
        nextRow_ = 0;
        return size;
    }

private:
    static void AppendGroup(std::vector<std::uint8_t>& out, std::uint32_t group, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<std::uint8_t>(group >> (24 - 8 * i)));
    }

    static bool DecodeRuns(const std::uint8_t* bytes, std::size_t length, std::size_t wanted, ByteBuffer& out,
                           std::size_t& consumed)
    {
        std::vector<std::uint8_t> decoded;
        decoded.reserve(wanted == kNoLimit ? length * 2 : std::min(wanted, length * 128));
        std::size_t at = 0;
        bool whole = true;
        while (at < length) {
            const std::uint8_t code = bytes[at];
            if (code == kRunLengthEnd) {
                ++at;
                break;
            }
            if (decoded.size() >= wanted)
                break;
            if (code < kRunLengthEnd) {
                const std::size_t count = std::size_t{code} + 1;
                if (length - at - 1 < count) {
                    whole = false;
                    break;
                }
                decoded.insert(decoded.end(), bytes + at + 1, bytes + at + 1 + count);
                at += 1 + count;
            } else {
                if (length - at < 2) {
                    whole = false;
                    break;
                }
                decoded.insert(decoded.end(), std::size_t{257} - code, bytes[at + 1]);
                at += 2;
            }
        }
        consumed = at;
        out.append(decoded.data(), decoded.size());
        return whole;
    }

    // The libjpeg calls, each where a fatal error may jump back to; they hold nothing that needs
    // destroying.
    bool CreateCompressor()
    {
        if (setjmp(errors_.jump) != 0)
            return false;
        jpeg_create_compress(&cinfo_);
        return true;
    }

    bool StartImage()
    {
        if (setjmp(errors_.jump) != 0)
            return false;
        cinfo_.dest = &destination_.pub;
        cinfo_.image_width = static_cast<JDIMENSION>(width_);
        cinfo_.image_height = static_cast<JDIMENSION>(height_);
        cinfo_.input_components = components_;
        cinfo_.in_color_space = components_ == 3 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo_);
        jpeg_set_quality(&cinfo_, quality_, TRUE);
        cinfo_.smoothing_factor = smoothing_;
        cinfo_.optimize_coding = m_bOptimize ? TRUE : FALSE;
        cinfo_.dct_method = dctMethod_ == 0 ? JDCT_ISLOW : dctMethod_ == 1 ? JDCT_IFAST : JDCT_FLOAT;
        jpeg_start_compress(&cinfo_, TRUE);
        started_ = true;
        return true;
    }

    bool WriteRow(const unsigned char* row)
    {
        if (setjmp(errors_.jump) != 0)
            return false;
        // libjpeg reads the row and never writes it.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
        return jpeg_write_scanlines(&cinfo_, rows, 1) == 1;
    }

    bool FinishImage()
    {
        if (setjmp(errors_.jump) != 0)
            return false;
        jpeg_finish_compress(&cinfo_);
        started_ = false;
        return true;
    }

    void DropImage()
    {
        if (started_) {
            jpeg_abort_compress(&cinfo_);
            started_ = false;
        }
        std::free(destination_.buffer);
        destination_.buffer = nullptr;
        destination_.capacity = 0;
        destination_.length = 0;
        nextRow_ = 0;
    }

    jpeg_compress_struct cinfo_{};
    ErrorManager errors_{};
    Destination destination_{};
    bool started_ = false;
    int width_ = 0;
    int height_ = 0;
    int components_ = 1;
    int nextRow_ = 0;
    int quality_ = 100;
    int smoothing_ = 0;
    int dctMethod_ = 2;
};

}  // namespace

std::unique_ptr<CWmUtil> CreateWmUtilImpl()
{
    return std::make_unique<WmUtil>();
}
