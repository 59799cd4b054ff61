#include "booklet/BookletImposer.h"

#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Spooler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kReadBlockSize = 4096;
constexpr std::size_t kOutputBlockSize = 64 * 1024;
constexpr std::size_t kLineSize = 1024;
constexpr std::int32_t kTableGrowth = 100;

constexpr std::string_view kSeparator = "%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n";

constexpr std::string_view kCoverMedia =
    "% Optional booklet cover media\r\n"
    "userdict /BookletCoverMediaSelOverrides known\r\n"
    "{\r\n"
    "\tfeaturebegin{\r\n"
    "        userdict /BookletCoverMediaSelOverrides get X3DBMrlspgd\r\n"
    "\t}featurecleanup\r\n"
    "}if \r\n";
constexpr std::string_view kBodyMedia =
    "% Optional booklet body media\r\n"
    "userdict /BookletBodyMediaSelOverrides known\r\n"
    "{\r\n"
    "\tfeaturebegin{\r\n"
    "        userdict /BookletBodyMediaSelOverrides get X3DBMrlspgd\r\n"
    "\t}featurecleanup\r\n"
    "}if \r\n";
static_assert(kCoverMedia.size() == 187 && kBodyMedia.size() == 184);

// Before page 1: a 2-up job too short to fold is printed 1-up, so the printer's N-up is undone.
constexpr std::string_view kGreenNupUndone =
    "%TlvGreenNup\r\n"
    "/definenup{pop pop pop pop pop pop}def\r\n"
    "/startnup{pop pop}def\r\n"
    "/finalpage{}def\r\n"
    "/talvo$GreenNupUndone true def\r\n";
constexpr std::string_view kGreenNupKept =
    "%TlvGreenNup\r\n"
    "/talvo$GreenNupUndone false def\r\n";
static_assert(kGreenNupUndone.size() == 126);

bool StartsWithIgnoringCase(std::string_view prefix, std::string_view text)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(prefix[i]);
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (a >= 'a' && a <= 'z')
            a = static_cast<unsigned char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<unsigned char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

bool IsPageLine(std::string_view line)
{
    return StartsWithIgnoringCase("%%Page:", line);
}

bool IsWriteError(int result)
{
    return result < 0;
}

// Writes out what the output buffer holds: the write's result (kWroteNothing when it is empty).
int FlushOutput(BookletJobParameters& job)
{
    const DWORD count = static_cast<DWORD>(job.outputBuffered);
    job.outputBuffered = 0;
    return WriteImposerOutput(job.outputHandle, job.printerHandle, job.outputBuffer.data(), count);
}

// Every byte of the output goes through here: gathered into the output buffer and written a block at a
// time, or, with no buffer, written at once. Answers as WriteImposerOutput does.
int Emit(BookletJobParameters& job, const void* bytes, std::size_t count)
{
    if (count == 0)
        return BookletCode::kWroteNothing;
    const std::size_t capacity = job.outputBuffer.size();
    if (job.outputBuffered + count > capacity) {
        const int flushed = FlushOutput(job);
        if (IsWriteError(flushed))
            return flushed;
        if (count > capacity)
            return WriteImposerOutput(job.outputHandle, job.printerHandle, bytes, static_cast<DWORD>(count));
    }
    std::memcpy(job.outputBuffer.data() + job.outputBuffered, bytes, count);
    job.outputBuffered += count;
    return static_cast<int>(count);
}

int Write(BookletJobParameters& job, std::string_view text)
{
    return Emit(job, text.data(), text.size());
}

// printf-style, so a doubled percent sign comes out as one. Every text formatted here is short.
int WriteFormatted(BookletJobParameters& job, const char* format, ...) __attribute__((format(printf, 2, 3)));
int WriteFormatted(BookletJobParameters& job, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text)
        return BookletCode::kWriteFailed;
    return Write(job, std::string_view(text, static_cast<std::size_t>(length)));
}

std::string_view CommentLine(const BookletJobParameters& job)
{
    return std::string_view(job.commentLine, static_cast<std::size_t>(job.commentLength));
}

std::int32_t PackedWidth(std::int32_t packed)
{
    return (packed >> 16) & 0xFFFF;
}

std::int32_t PackedHeight(std::int32_t packed)
{
    return packed & 0xFFFF;
}

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// --- Pass 1 -------------------------------------------------------------------------------------

// Skips blanks and Ctrl-D (a job may begin with one) before a line's text.
std::string_view TrimmedLine(const char* line, std::size_t length)
{
    std::size_t start = 0;
    while (start < length) {
        const char c = line[start];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v' && c != '\x04')
            break;
        ++start;
    }
    return std::string_view(line + start, length - start);
}

// A leading integer as strtol reads it; any decimals are passed over ("595.276" is 595). Answers
// false when there are no digits. Values are kept bounded, so no overflow.
bool ReadInteger(std::string_view text, std::size_t& at, long& value)
{
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digitsStart = at;
    long result = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (result < 1000000)
            result = result * 10 + (text[at] - '0');
        ++at;
    }
    if (at == digitsStart)
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    value = negative ? -result : result;
    return true;
}

void SkipBlanks(std::string_view text, std::size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
}

// The last "/PageSize [w h]" of a line, packed, or 0. Sizes are whole points from 1 to 32767, so the
// packed value stays positive.
std::int32_t PageSizeOfLine(std::string_view line)
{
    std::int32_t packed = 0;
    constexpr std::string_view key = "/PageSize";
    for (std::size_t found = line.find(key); found != std::string_view::npos; found = line.find(key, found + 1)) {
        std::size_t at = found + key.size();
        SkipBlanks(line, at);
        if (at >= line.size() || line[at] != '[')
            continue;
        ++at;
        long width = 0;
        long height = 0;
        SkipBlanks(line, at);
        if (!ReadInteger(line, at, width))
            continue;
        const std::size_t afterWidth = at;
        SkipBlanks(line, at);
        if (at == afterWidth || !ReadInteger(line, at, height))
            continue;
        SkipBlanks(line, at);
        if (at >= line.size() || line[at] != ']')
            continue;
        if (width >= 1 && width <= 32767 && height >= 1 && height <= 32767)
            packed = static_cast<std::int32_t>(width * 65536 + height);
    }
    return packed;
}

bool IsCommentLineForTheCopy(std::string_view line)
{
    std::size_t length = 0;
    while (length < line.size() && length <= BookletJobParameters::kCommentLineLimit) {
        const char c = line[length++];
        if (c == '\0')
            return false;
        if (c == '\r' || c == '\n')
            break;
    }
    return length <= BookletJobParameters::kCommentLineLimit;
}

bool GrowTables(BookletJobParameters& job, int& code)
{
    const std::size_t entries = static_cast<std::size_t>(job.capacity) + kTableGrowth + 1;
    try {
        job.pagePositions.resize(entries, 0);
    } catch (const std::bad_alloc&) {
        code = BookletCode::kIndexSetupScanEnded;
        return false;
    }
    try {
        job.pageSizes.resize(entries, 0);
    } catch (const std::bad_alloc&) {
        code = BookletCode::kIndexNoMemoryForSizes;
        return false;
    }
    job.capacity += kTableGrowth;
    return true;
}

// A nested document's header that stands for a whole job: "%!PS-Adobe-", but not an EPS file, which
// is a picture inside its page.
bool IsNestedJobHeader(std::string_view line)
{
    return StartsWithIgnoringCase("%!PS-Adobe-", line) && line.find("EPSF") == std::string_view::npos;
}

// --- Pass 2 -------------------------------------------------------------------------------------

int FlushData(BookletJobParameters& job, std::int32_t upTo)
{
    if (upTo <= job.chunkCopyFrom)
        return BookletCode::kWroteNothing;
    const DWORD count = static_cast<DWORD>(upTo - job.chunkCopyFrom);
    const int result = Emit(job, job.readBuffer.data() + job.chunkCopyFrom, count);
    if (IsWriteError(result))
        return result;
    job.bytesWritten += count;
    job.chunkCopyFrom = upTo;
    return result;
}

int FinishCommentLine(BookletJobParameters& job)
{
    job.commentLine[job.commentLength] = '\0';
    if (job.commentLength > 0)
        job.previousByte = static_cast<std::uint8_t>(job.commentLine[job.commentLength - 1]);
    job.commentState = 0;
    job.chunkCopyFrom = job.chunkPosition;
    job.commentEndOffset = job.chunkBlockOffset + job.chunkPosition;
    job.bytesInCommentLines += static_cast<std::uint64_t>(job.commentLength);
    return 1;
}

// The comment line collected so far was no comment line after all: out it goes as data.
int CommentLineAsData(BookletJobParameters& job)
{
    const int result = Emit(job, job.commentLine, static_cast<std::size_t>(job.commentLength));
    if (IsWriteError(result))
        return result;
    job.bytesWritten += static_cast<std::uint64_t>(job.commentLength);
    if (job.commentLength > 0)
        job.previousByte = static_cast<std::uint8_t>(job.commentLine[job.commentLength - 1]);
    job.commentState = 0;
    job.commentLength = 0;
    job.chunkCopyFrom = job.chunkPosition;
    return result;
}

int WritePageLabelsAndSetup(BookletJobParameters& job, int page, int slot, int sheetOfSlot, int coverSheet,
                            int bodySheet, int shift, int creepTotal)
{
    int result = BookletCode::kWroteNothing;
    const unsigned shown = page == -1 ? 0u : static_cast<unsigned>(page);
    if (slot % 2 == 1) {
        result = WriteFormatted(job, "%%%%Page: %u %u\n", shown, static_cast<unsigned>(slot / 2 + 1));
        if (IsWriteError(result))
            return result;
    }
    result = WriteFormatted(job, "%%%%TLVPagelet: %u of 2\n", slot % 2 == 1 ? 1u : 2u);
    if (IsWriteError(result))
        return result;
    if (slot == 1) {
        // Sheets written once per copy are each printed once.
        const int copies = job.repeatForCopies != 0 ? 1 : job.copies;
        result = WriteFormatted(job, "%d %d %d %d %d %d %d %d %d %d %s %s %d X3DBMi\n\n", copies, job.collate,
                                job.duplexCode, job.paperWidth, job.paperLength, job.customSize, job.horizontalMargin,
                                job.verticalMargin, job.gutter + creepTotal, job.borderStyle,
                                BoolWord(job.rotate180 != 0), BoolWord(job.rotatePagelet180 != 0), job.pageletsPerPage);
        if (IsWriteError(result))
            return result;
    }
    if (slot % 4 == 1) {
        if (sheetOfSlot == coverSheet)
            result = Write(job, kCoverMedia);
        else if (sheetOfSlot == bodySheet)
            result = Write(job, kBodyMedia);
        if (IsWriteError(result))
            return result;
    }
    if (page == -1) {
        result = Write(job, "%%BeginPageSetup\n");
        if (!IsWriteError(result))
            result = WriteFormatted(job, "%%TLVPageletSetup\nfalse %u X3DBMps\n\n", static_cast<unsigned>(shift));
        if (!IsWriteError(result))
            result = Write(job, "%%EndPageSetup\n\n");
        if (!IsWriteError(result))
            result = Write(job, "showpage\n\n");
    }
    return result;
}

// Where the index would have the comment line just read end: after its first line feed (-1: it has
// none, so the index read it as part of a longer line).
std::int64_t IndexedLineEnd(const BookletJobParameters& job)
{
    const void* feed = std::memchr(job.commentLine, '\n', static_cast<std::size_t>(job.commentLength));
    if (feed == nullptr)
        return -1;
    return job.commentStartOffset + (static_cast<const char*>(feed) - job.commentLine) + 1;
}

enum class PageEnd { NextPage, Trailer, EndOfInput };

// Whether a page's content ended where the index has the next part begin: the next page, or, after the
// last page, the one trailer. Where the two passes read the comments apart, a page would be cut short
// or copied twice.
bool EndsWhereIndexed(const BookletJobParameters& job, int page, int pageCount, PageEnd end)
{
    if (page < pageCount)
        return end == PageEnd::NextPage && IndexedLineEnd(job) == job.pagePositions[static_cast<std::size_t>(page)];
    const std::int64_t trailer = job.pagePositions[static_cast<std::size_t>(pageCount)];
    return trailer == 0 || (end == PageEnd::Trailer && IndexedLineEnd(job) == trailer);
}

// A page's content, from its position (where the input stands) up to the next page, the trailer or the
// end of the input.
int CopyPageContent(BookletJobParameters& job, BookletInputFile& input, int pageCount, int page, int shift)
{
    const bool booklet = job.signature == 4 && job.twoUpOnly == 0;
    bool pageSetupSeen = false;
    job.nestingDepth = 0;
    int result = BookletCode::kWroteNothing;
    bool restart = true;
    for (;;) {
        const int read = ReadDscChunk(job, input, restart);
        restart = false;
        if (read < 0)
            return read;
        if (job.endOfInput) {
            if (!EndsWhereIndexed(job, page, pageCount, PageEnd::EndOfInput))
                return BookletCode::kOutputPagesElsewhere;
            if (page == pageCount)
                job.lastPageEnd = job.chunkBlockOffset + job.chunkValid;
            return 1;
        }
        const std::string_view line = CommentLine(job);
        if (!pageSetupSeen && StartsWith("%%BeginPageSetup", line)) {
            pageSetupSeen = true;
            result = Write(job, line);
            if (IsWriteError(result))
                return result;
            if (booklet) {
                if (job.pageSizes[0] != 0) {
                    const std::int32_t packed = job.pageSizes[static_cast<std::size_t>(page - 1)];
                    // A page with no size of its own keeps the size last set.
                    if (packed != 0) {
                        job.lastPageWidth = PackedWidth(packed);
                        job.lastPageHeight = PackedHeight(packed);
                    }
                    result = WriteFormatted(job, "%%TLVPageletSetup\n<< /PageSize [%u %u] >> setpagedevice\n",
                                            static_cast<unsigned>(job.lastPageWidth),
                                            static_cast<unsigned>(job.lastPageHeight));
                    if (IsWriteError(result))
                        return result;
                }
                result = WriteFormatted(job, "true %u X3DBMps\n\n", static_cast<unsigned>(shift));
                if (IsWriteError(result))
                    return result;
            }
            continue;
        }
        if (StartsWith("%%BeginDocument", line)) {
            ++job.nestingDepth;
        } else if (StartsWith("%%EndDocument", line)) {
            // An end without a beginning closes nothing: the page's own end is still found.
            job.nestingDepth = std::max(0, job.nestingDepth - 1);
        } else if (job.nestingDepth == 0) {
            const bool nextPage = IsPageLine(line);
            const bool trailer = StartsWith("%%Trailer", line);
            if (nextPage || trailer || StartsWith("%%EOF", line)) {
                const PageEnd end = nextPage ? PageEnd::NextPage : trailer ? PageEnd::Trailer : PageEnd::EndOfInput;
                if (!EndsWhereIndexed(job, page, pageCount, end))
                    return BookletCode::kOutputPagesElsewhere;
                if (page == pageCount)
                    job.lastPageEnd = job.commentStartOffset;
                return nextPage ? 1 : 2;
            }
        }
        result = Write(job, line);
        if (IsWriteError(result))
            return result;
    }
}

// The lines up to the nested job's own "%%BeginProlog" are left out; that line becomes the current
// comment line and reading goes on after it.
int SkipToNestedProlog(BookletJobParameters& job, BookletInputFile& input, char* lineBuffer, std::size_t size)
{
    if (!input.Seek(job.commentEndOffset))
        return BookletCode::kOutputNoNestedProlog;
    std::size_t length = 0;
    while (input.ReadLine(lineBuffer, size, length)) {
        const std::string_view line(lineBuffer, length);
        if (StartsWith("%%BeginProlog", line)) {
            const std::size_t kept = std::min(line.size(), BookletJobParameters::kCommentLineLimit);
            CopyBoundedText(job.commentLine, sizeof job.commentLine, line.substr(0, kept));
            job.commentLength = static_cast<std::int32_t>(kept);
            return 1;
        }
    }
    return BookletCode::kOutputNoNestedProlog;
}

// "%%ViewingOrientation: a b c d" turned a quarter for a 2-up job printed 1-up; other matrices stay.
int WriteTurnedViewingOrientation(BookletJobParameters& job, std::string_view line)
{
    constexpr std::string_view key = "%%ViewingOrientation:";
    long values[4] = {};
    std::size_t at = key.size();
    bool read = true;
    for (long& value : values) {
        SkipBlanks(line, at);
        if (!ReadInteger(line, at, value)) {
            read = false;
            break;
        }
    }
    if (read) {
        const auto is = [&](long a, long b, long c, long d) {
            return values[0] == a && values[1] == b && values[2] == c && values[3] == d;
        };
        if (is(0, -1, 1, 0))
            return Write(job, "%%ViewingOrientation: 1 0 0 1\r\n");
        if (is(1, 0, 0, 1))
            return Write(job, "%%ViewingOrientation: 0 1 -1 0\r\n");
        if (is(-1, 0, 0, -1))
            return Write(job, "%%ViewingOrientation: 0 -1 1 0\r\n");
    }
    return Write(job, line);
}

int WritePageSequence(BookletJobParameters& job, BookletInputFile& input, char* lineBuffer, std::size_t size)
{
    const int pageCount = job.pageCount;
    const int slotTotal = job.signature * CeilDiv(pageCount, job.signature);
    const bool shortTwoUp = job.twoUpOnly != 0 && pageCount < job.twoUpPageThreshold;
    const int runs = job.repeatForCopies != 0 ? std::max(1, job.copies) : 1;
    int result = BookletCode::kWroteNothing;
    for (int run = 0; run < runs; ++run) {
        for (int slot = 1; slot <= slotTotal; ++slot) {
            int page = MapBookletPage(job, slotTotal, slot);
            if (page > pageCount || page < 1)
                page = -1;
            if (page == 1) {
                result = Write(job, shortTwoUp ? kGreenNupUndone : kGreenNupKept);
                if (IsWriteError(result))
                    return result;
            }
            result = WriteBookletSheet(job, input, lineBuffer, size, pageCount, page, slot);
            if (IsWriteError(result))
                return result;
        }
    }
    return result;
}

// After the pages: the trailer, or, with none (or more than one) to restart at, the rest of the input
// from where the last page's content ended, so that nothing after the pages is lost. Reading goes on
// from the input's new position.
int PositionAfterPages(BookletJobParameters& job, BookletInputFile& input)
{
    const std::int64_t trailer = job.pagePositions[static_cast<std::size_t>(job.pageCount)];
    if (trailer != 0) {
        if (!input.Seek(trailer))
            return BookletCode::kOutputTrailerNotRestored;
        return Write(job, "%%Trailer\n");
    }
    if (job.lastPageEnd < 0 || !input.Seek(job.lastPageEnd))
        return BookletCode::kOutputEndNotReached;
    return BookletCode::kWroteNothing;
}

class OutputFile {
public:
    explicit OutputFile(BookletJobParameters& job) : job_(job) {}
    ~OutputFile()
    {
        if (job_.outputHandle != INVALID_HANDLE_VALUE)
            CloseHandle(job_.outputHandle);
        job_.outputHandle = INVALID_HANDLE_VALUE;
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    BookletJobParameters& job_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool StartsWith(std::string_view prefix, std::string_view text)
{
    return text.substr(0, prefix.size()) == prefix;
}

void CopyBoundedText(char* buffer, std::size_t size, std::string_view text)
{
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

const char* BoolWord(bool value)
{
    return value ? "true" : "false";
}

int WriteImposerOutput(HANDLE output, HANDLE printer, const void* bytes, DWORD count)
{
    if (count == 0)
        return BookletCode::kWroteNothing;
    DWORD written = 0;
    BOOL ok = FALSE;
    if (output != INVALID_HANDLE_VALUE && output != nullptr)
        ok = WriteFile(output, bytes, count, &written, nullptr);
    else if (printer != nullptr)
        ok = WritePrinter(printer, const_cast<void*>(bytes), count, &written);
    if (!ok)
        return BookletCode::kWriteFailed;
    if (written < count)
        return BookletCode::kWriteShort;
    return static_cast<int>(written);
}

bool LoadProcSetResource(HMODULE module, int resourceId, HANDLE output, HANDLE printer)
{
    if (resourceId < 0 || resourceId > 0xFFFF)
        return false;
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(resourceId)), u"PSPROC");
    if (found == nullptr)
        return false;
    const HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const char* text = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (text == nullptr)
        return false;
    const void* end = std::memchr(text, '\0', size);
    const DWORD length = end != nullptr ? static_cast<DWORD>(static_cast<const char*>(end) - text) : size;
    const int result = WriteImposerOutput(output, printer, text, length);
    return result == BookletCode::kWroteNothing || (result > 0 && static_cast<DWORD>(result) == length);
}

int PackPageSize(BookletInputFile& input, char* lineBuffer, std::size_t lineBufferSize, const char* endMarker)
{
    bool inputSlotFeature = false;
    std::int32_t packed = 0;
    std::size_t length = 0;
    while (input.ReadLine(lineBuffer, lineBufferSize, length)) {
        const std::string_view line(lineBuffer, length);
        if (StartsWith(endMarker, line))
            return packed;
        if (StartsWith("%%BeginFeature: *XInputSlot", line)) {
            inputSlotFeature = true;
            continue;
        }
        if (inputSlotFeature && !StartsWith("%%EndFeature", line))
            continue;
        inputSlotFeature = false;
        if (const std::int32_t size = PageSizeOfLine(line); size != 0)
            packed = size;
    }
    return BookletCode::kPackedSizeEnded;
}

int MapBookletPage(const BookletJobParameters& job, int slotTotal, int slot)
{
    if (job.booklet == 0 || job.signature != 4)
        return slot;
    const int signature = job.signature;
    int r = slot % signature;
    if (r == 0)
        r = signature;
    const int n = slotTotal;
    const int i = slot;
    if (job.pageOrder == 2) {
        switch (r) {
            case 1:
                return (n - i + 1) / 2;
            case 2:
                return (n + i) / 2;
            case 3:
                return (n + i + 1) / 2;
            default:
                return (n - i + 2) / 2;
        }
    }
    if (job.mirroredOrder != 0) {
        switch (r) {
            case 1:
                return (i + 1) / 2;
            case 2:
                return n - (i - 1) / 2;
            case 3:
                return n - (i - 1) / 2;
            default:
                return (i + 1) / 2;
        }
    }
    switch (r) {
        case 1:
            return n - (i - 1) / 2;
        case 2:
            return i / 2;
        case 3:
            return (i + 1) / 2;
        default:
            return n - (i - 2) / 2;
    }
}

int ReadDscChunk(BookletJobParameters& job, BookletInputFile& input, bool restart)
{
    if (restart) {
        job.chunkValid = job.chunkPosition = job.chunkCopyFrom = 0;
        job.previousByte = '\n';
        job.commentState = 0;
        job.commentLength = 0;
        job.endOfInput = false;
        job.chunkBlockOffset = input.Tell();
    }
    job.commentLength = 0;
    job.commentLine[0] = '\0';
    if (job.endOfInput)
        return 1;
    std::uint8_t* const block = job.readBuffer.data();
    for (;;) {
        if (job.chunkPosition >= job.chunkValid) {
            if (job.commentState == 0) {
                const int flushed = FlushData(job, job.chunkValid);
                if (IsWriteError(flushed))
                    return flushed;
            }
            job.chunkBlockOffset += job.chunkValid;
            const std::size_t count = input.ReadBlock(block, kReadBlockSize);
            job.chunkValid = static_cast<std::int32_t>(count);
            job.chunkPosition = job.chunkCopyFrom = 0;
            if (count == 0) {
                if (input.Failed())
                    return BookletCode::kChunkReadError;
                // A last comment line without a line end is still a line.
                if (job.commentState != 0)
                    return FinishCommentLine(job);
                job.endOfInput = true;
                return 1;
            }
            job.bytesRead += count;
        }
        const std::uint8_t byte = block[job.chunkPosition];
        if (job.commentState == 2) {
            // After the line's CR or LF, one LF more belongs to it.
            if (byte == '\n' && static_cast<std::size_t>(job.commentLength) < BookletJobParameters::kCommentLineLimit) {
                job.commentLine[job.commentLength++] = '\n';
                ++job.chunkPosition;
            }
            return FinishCommentLine(job);
        }
        if (job.commentState == 1) {
            if (byte == 0 || static_cast<std::size_t>(job.commentLength) >= BookletJobParameters::kCommentLineLimit) {
                const int written = CommentLineAsData(job);
                if (IsWriteError(written))
                    return written;
                continue;
            }
            job.commentLine[job.commentLength++] = static_cast<char>(byte);
            ++job.chunkPosition;
            if (byte == '\r' || byte == '\n')
                job.commentState = 2;
            continue;
        }
        if (byte == '%' && (job.previousByte == '\r' || job.previousByte == '\n')) {
            const int flushed = FlushData(job, job.chunkPosition);
            if (IsWriteError(flushed))
                return flushed;
            job.commentState = 1;
            job.commentLength = 0;
            job.commentStartOffset = job.chunkBlockOffset + job.chunkPosition;
            continue;
        }
        // Plain data up to the next line start that holds a comment.
        std::int32_t at = job.chunkPosition;
        std::uint8_t previous = byte;
        for (++at; at < job.chunkValid; ++at) {
            const std::uint8_t next = block[at];
            if (next == '%' && (previous == '\r' || previous == '\n'))
                break;
            previous = next;
        }
        job.previousByte = previous;
        job.chunkPosition = at;
    }
}

int IndexSpoolPages(BookletJobParameters& job)
{
    job.pageSizes[0] = 0;
    job.nestedJobReplaced = 0;
    const std::unique_ptr<char[]> lineBuffer(new (std::nothrow) char[kLineSize]);
    if (!lineBuffer)
        return BookletCode::kIndexNoLineBuffer;
    char* const buffer = lineBuffer.get();
    BookletInputFile input;
    if (!input.Open(job.inputPath))
        return BookletCode::kIndexCannotOpenInput;

    int state = 0;
    bool separatorSeen = false;
    int trailers = 0;
    int depth = 0;
    bool expectHeader = false;
    int code = 0;
    std::size_t length = 0;
    while (input.ReadLine(buffer, kLineSize, length)) {
        const std::string_view line = TrimmedLine(buffer, length);
        const bool headerLine = expectHeader;
        expectHeader = false;
        // A comment line the copy does not take for one (too long, or holding a NUL) is not one here
        // either, so that both passes see the same pages.
        if (state != 0 &&
            (line.empty() || line[0] != '%' || !IsCommentLineForTheCopy(std::string_view(buffer, length))))
            continue;
        if (!separatorSeen && StartsWith(kSeparator, line)) {
            separatorSeen = true;
            job.separatorLine = input.LinesRead();
            state = 0;
            job.pageCount = 0;
            trailers = 0;
            depth = 0;
            std::fill(job.pagePositions.begin(), job.pagePositions.end(), 0);
            std::fill(job.pageSizes.begin(), job.pageSizes.end(), 0);
            job.nestedJobReplaced = 0;
        }
        if (state != 0 && (line.empty() || line[0] != '%'))
            continue;
        switch (state) {
            case 0:
                if (line.find("%!") != std::string_view::npos)
                    state = 1;
                break;
            case 1:
                if (StartsWith("%%BeginProlog", line))
                    state = 2;
                break;
            case 2:
            case 3:
                if (state == 2 && StartsWith("%%TLV X3DBMIncluded", line))
                    return BookletCode::kIndexAlreadyImposed;
                if (state == 2 && StartsWith("%%BeginSetup", line)) {
                    const int packed = PackPageSize(input, buffer, kLineSize, "%%EndSetup");
                    if (packed < 0)
                        return BookletCode::kIndexSetupScanEnded;
                    if (packed > 0)
                        job.pageSizes[0] = packed;
                    state = 3;
                } else if (IsPageLine(line)) {
                    const std::int64_t position = input.Tell();
                    if (position < 0)
                        return BookletCode::kIndexNoPagePosition;
                    job.pagePositions[static_cast<std::size_t>(job.pageCount)] = position;
                    ++job.pageCount;
                    if (job.pageCount >= job.capacity && !GrowTables(job, code))
                        return code;
                    state = 4;
                } else if (StartsWith("%%Trailer", line)) {
                    std::int64_t position = 0;
                    if (++trailers == 1) {
                        position = input.Tell();
                        if (position < 0)
                            return BookletCode::kIndexNoTrailerPosition;
                    }
                    job.pagePositions[static_cast<std::size_t>(job.pageCount)] = position;
                } else if (StartsWith("%%BeginDocument", line)) {
                    ++depth;
                    expectHeader = true;
                    state = 5;
                }
                break;
            case 4:
                if (StartsWith("%%BeginPageSetup", line)) {
                    const int packed = PackPageSize(input, buffer, kLineSize, "%%EndPageSetup");
                    if (packed < 0)
                        return BookletCode::kIndexPageSetupScanEnded;
                    const std::size_t page = static_cast<std::size_t>(job.pageCount - 1);
                    if (packed > 0)
                        job.pageSizes[page] = packed;
                    else if (job.pageSizes[page] == 0 && job.pageCount > 1)
                        job.pageSizes[page] = job.pageSizes[page - 1];
                    state = 3;
                } else if (IsPageLine(line) || StartsWith("%%Trailer", line)) {
                    // The page would be cut short: its setup is where its pagelet is placed and where
                    // the next page's start is looked for.
                    return BookletCode::kIndexPageWithoutPageSetup;
                }
                break;
            default:  // 5: inside a nested document
                if (StartsWith("%%BeginDocument", line)) {
                    ++depth;
                } else if (StartsWith("%%EndDocument", line)) {
                    if (--depth == 0)
                        state = 3;
                } else if (headerLine && job.followNestedJob != 0 && IsNestedJobHeader(line)) {
                    if (job.nestedJobReplaced == 0 && job.pageCount == 1) {
                        job.pageCount = 0;
                        job.nestedJobReplaced = 1;
                    } else {
                        const int packed = PackPageSize(input, buffer, kLineSize, "%%EndSetup");
                        if (packed < 0)
                            return BookletCode::kIndexNestedSetupScanEnded;
                        if (packed > 0)
                            job.pageSizes[static_cast<std::size_t>(job.pageCount)] = packed;
                    }
                    // The nested job's lines are read as the outer job's from here; its own nested
                    // documents count from the top again.
                    depth = 0;
                    state = 3;
                }
                break;
        }
    }
    if (input.Failed())
        return BookletCode::kIndexReadError;
    if (state == 4)
        return BookletCode::kIndexPageWithoutPageSetup;
    return job.pageCount;
}

int WriteBookletSheet(BookletJobParameters& job, BookletInputFile& input, [[maybe_unused]] char* lineBuffer,
                      [[maybe_unused]] std::size_t lineBufferSize, int pageCount, int page, int slot)
{
    if (job.twoUpOnly != 0 && page == -1)
        return 1;
    const int sheets = CeilDiv(pageCount, 4);
    const int sheetOfSlot = CeilDiv(slot, 4);
    const bool insideOut = job.pageOrder == 2;
    const int coverSheet = insideOut ? sheets : 1;
    const int bodySheet = sheets > 1 ? (insideOut ? 1 : 2) : 0;
    const int creep = std::max(0, job.creepPerSheet);
    const int creepTotal = (sheets - 1) * creep / 10;
    const int sheetsOutside = insideOut ? sheetOfSlot - 1 : sheets - sheetOfSlot;
    const int shift = (creepTotal - sheetsOutside * creep / 10) / 2;

    if (page != -1 && !input.Seek(job.pagePositions[static_cast<std::size_t>(page - 1)]))
        return BookletCode::kPageNotRestored;
    int result = BookletCode::kWroteNothing;
    if (job.twoUpOnly != 0) {
        result = WriteFormatted(job, "%%%%Page: %u %u\r\n", static_cast<unsigned>(page), static_cast<unsigned>(page));
        if (IsWriteError(result))
            return result;
        return CopyPageContent(job, input, pageCount, page, shift);
    }
    if (job.signature != 4) {
        const unsigned shown = page == -1 ? 0u : static_cast<unsigned>(page);
        result = WriteFormatted(job, "%%%%Page: %u %u\r\n", shown, shown);
        if (IsWriteError(result))
            return result;
        if (page != -1)
            return CopyPageContent(job, input, pageCount, page, shift);
        for (const std::string_view text : {"%%BeginPageSetup\n", "%%EndPageSetup\n\n", "showpage\n\n"}) {
            result = Write(job, text);
            if (IsWriteError(result))
                return result;
        }
        return result;
    }
    result = WritePageLabelsAndSetup(job, page, slot, sheetOfSlot, coverSheet, bodySheet, shift, creepTotal);
    if (IsWriteError(result) || page == -1)
        return result;
    return CopyPageContent(job, input, pageCount, page, shift);
}

int WriteBookletOutput(BookletJobParameters& job)
{
    const std::unique_ptr<char[]> lineBuffer(new (std::nothrow) char[kLineSize]);
    if (!lineBuffer)
        return BookletCode::kOutputNoLineBuffer;
    char* const buffer = lineBuffer.get();

    const std::int32_t setupSize = job.pageSizes[0];
    job.lastPageWidth = PackedWidth(setupSize);
    job.lastPageHeight = PackedHeight(setupSize);
    if (job.paperFromDevmode != 0 && setupSize != 0) {
        job.paperWidth = PackedWidth(setupSize);
        job.paperLength = PackedHeight(setupSize);
    }
    job.signature = job.booklet != 0 ? 4 : (job.duplex == 1 ? 1 : 2);
    if (job.booklet == 0)
        job.duplexCode = job.duplex;
    job.lastPageEnd = -1;

    const OutputFile closeOutput(job);
    job.outputHandle = CreateFileW(job.outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (job.outputHandle == INVALID_HANDLE_VALUE)
        return BookletCode::kOutputCannotCreate;
    BookletInputFile input;
    if (!input.Open(job.inputPath))
        return BookletCode::kOutputCannotOpenInput;

    int state = 2;
    if (job.signature == 4)
        state = 1;
    else if (job.twoUpOnly != 0 && job.twoUpSignature == 2 && job.pageCount < job.twoUpPageThreshold)
        state = 0;

    std::size_t length = 0;
    while (input.LinesRead() < job.separatorLine - 1) {
        if (!input.ReadLine(buffer, kLineSize, length))
            return BookletCode::kOutputSkipReadError;
    }

    int result = BookletCode::kWroteNothing;
    bool restart = true;
    bool nestedPrologFound = false;
    for (;;) {
        const int read = ReadDscChunk(job, input, restart);
        restart = false;
        if (read < 0)
            return read;
        if (job.endOfInput)
            break;
        if (state < 3 && job.nestedJobReplaced != 0 && !nestedPrologFound &&
            StartsWith("%%BeginProlog", CommentLine(job))) {
            const int skipped = SkipToNestedProlog(job, input, buffer, kLineSize);
            if (skipped < 0)
                return skipped;
            nestedPrologFound = true;
            restart = true;
        }
        const std::string_view line = CommentLine(job);
        bool pagesStart = false;
        switch (state) {
            case 0:
                if (StartsWith("%%OID_ATT_CONTENT_ORIENTATION", line)) {
                    result =
                        Write(job, line.find("PORTRAIT") != std::string_view::npos
                                       ? "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_LANDSCAPE;\r\n"
                                       : "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\r\n");
                } else if (StartsWith("%%ViewingOrientation:", line)) {
                    result = WriteTurnedViewingOrientation(job, line);
                    state = 2;
                } else if (IsPageLine(line)) {
                    // No orientation to turn: the pages start all the same.
                    pagesStart = true;
                } else {
                    result = Write(job, line);
                }
                break;
            case 1:
                result = Write(job, line);
                if (StartsWith("%%BeginProlog", line) && !IsWriteError(result)) {
                    result = FlushOutput(job);
                    if (IsWriteError(result))
                        return result;
                    if (!LoadProcSetResource(job.moduleHandle, job.procSetResourceId, job.outputHandle,
                                             job.printerHandle))
                        return BookletCode::kOutputNoProcSet;
                    result = Write(job, "\n");
                    state = 2;
                }
                break;
            case 2:
                if (IsPageLine(line))
                    pagesStart = true;
                else
                    result = Write(job, line);
                break;
            default:
                result = Write(job, line);
                break;
        }
        if (IsWriteError(result))
            return result;
        if (pagesStart) {
            if (IndexedLineEnd(job) != job.pagePositions[0])
                return BookletCode::kOutputPagesElsewhere;
            result = WritePageSequence(job, input, buffer, kLineSize);
            if (IsWriteError(result))
                return result;
            result = PositionAfterPages(job, input);
            if (IsWriteError(result))
                return result;
            restart = true;
            state = 3;
        }
    }
    if (state != 3)
        return BookletCode::kOutputPagesElsewhere;
    const int flushed = FlushOutput(job);
    return flushed == BookletCode::kWroteNothing ? result : flushed;
}

int ImposeBooklet(BookletJobParameters& job)
{
    job.outputHandle = INVALID_HANDLE_VALUE;
    job.pass1Result = job.pass2Result = 0;
    job.pageCount = 0;
    job.capacity = kTableGrowth;
    job.signature = 1;
    job.separatorLine = 0;
    const auto release = [&job] {
        job.readBuffer = {};
        job.outputBuffer = {};
        job.pagePositions = {};
        job.pageSizes = {};
    };
    try {
        job.readBuffer.assign(kReadBlockSize, 0);
        job.outputBuffer.assign(kOutputBlockSize, 0);
        job.outputBuffered = 0;
        job.pagePositions.assign(static_cast<std::size_t>(job.capacity) + 1, 0);
        job.pageSizes.assign(static_cast<std::size_t>(job.capacity) + 1, 0);
    } catch (const std::bad_alloc&) {
        release();
        return BookletCode::kNoMemory;
    }
    if (job.invertRotations != 0) {
        job.rotate180 = job.rotate180 == 0 ? 1 : 0;
        job.rotatePagelet180 = job.rotatePagelet180 == 0 ? 1 : 0;
    }
    int last = 0;
    try {
        job.pass1Result = last = IndexSpoolPages(job);
        if (job.pass1Result >= 1) {
            job.pageCount = job.pass1Result;
            job.pass2Result = last = WriteBookletOutput(job);
        }
    } catch (const std::bad_alloc&) {
        last = BookletCode::kNoMemory;
    }
    release();
    return last < 0 ? last : job.pageCount;
}
