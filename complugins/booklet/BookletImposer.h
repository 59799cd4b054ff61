// BookletImposer: rewrites a finished PostScript spool file whose pages carry DSC comments into a new
// file with the pages in booklet order, two pages ("pagelets") to a sheet side, placed by the booklet
// procset ("PSPROC" 106) that it puts after the job's "%%BeginProlog". It also reorders pages for
// plain simplex or duplex output, and relabels a 2-up job the plug-in folds itself.
//
// Two passes over the input: IndexSpoolPages notes where each page starts and the page sizes;
// WriteBookletOutput copies the file, writing the pages in their new order from the noted positions.
// The input is streamed in blocks and lines and the output written as it goes, so memory does not grow
// with the file (the page tables hold 12 bytes a page).
//
// The booklet post-processing calls it so (see ImposeBooklet):
//   BookletJobParameters job;            // cleared
//   job.moduleHandle = <the plug-in's module>;
//   job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
//   job.inputPath = <the spool file>; job.outputPath = <a new temporary file>;
//   ... the job's values (BookletJobParameters.h) ...
//   const int pages = ImposeBooklet(job);  // below 1: keep the spool file as it is
//   // else the output file is complete and closed: put it in the spool file's place.
#pragma once

#include "booklet/BookletInputFile.h"
#include "booklet/BookletJobParameters.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <string_view>

// Result codes. Negative: an error that ends the engine; the output file is then incomplete.
namespace BookletCode {
constexpr int kIndexNoLineBuffer = -101;
constexpr int kIndexCannotOpenInput = -102;
constexpr int kIndexReadError = -103;
constexpr int kIndexAlreadyImposed = -104;  // the prolog already holds the booklet procset
constexpr int kIndexSetupScanEnded = -105;  // also: no memory to grow the page-position table
constexpr int kIndexNoMemoryForSizes = -106;
constexpr int kIndexNoPagePosition = -107;
constexpr int kIndexNoTrailerPosition = -108;
constexpr int kIndexNestedSetupScanEnded = -109;
constexpr int kIndexPageSetupScanEnded = -110;
constexpr int kIndexPageWithoutPageSetup = -111;  // a page ends before its "%%BeginPageSetup"
constexpr int kOutputNoLineBuffer = -201;
constexpr int kOutputCannotCreate = -202;
constexpr int kOutputCannotOpenInput = -204;
constexpr int kOutputSkipReadError = -205;
constexpr int kOutputNoNestedProlog = -206;
constexpr int kOutputNoProcSet = -207;
constexpr int kOutputTrailerNotRestored = -209;
constexpr int kOutputEndNotReached = -210;
// The copy did not find the pages where the index did: a page, or the trailer, does not begin where
// the one before it ends (DSC comments the two passes read apart), or no page was met at all.
constexpr int kOutputPagesElsewhere = -211;
constexpr int kPageNotRestored = -301;
constexpr int kPackedSizeEnded = -401;  // PackPageSize: the end of the file before the end marker
constexpr int kChunkReadError = -501;
constexpr int kWriteShort = -1;
constexpr int kWriteFailed = -2;
constexpr int kNoMemory = -1002;
// A successful write of 0 bytes.
constexpr int kWroteNothing = 9999;
}  // namespace BookletCode

// Imposes job.inputPath into job.outputPath: the page count (0: no pages, nothing written) or a
// negative code. Sets up the working state first; with invert rotations set, both rotation fields are
// turned over. The output file is closed on every way out.
int ImposeBooklet(BookletJobParameters& job);

// Pass 1: indexes the pages of the input. The page count, or a negative code.
int IndexSpoolPages(BookletJobParameters& job);

// Pass 2: creates the output and writes it. The last write's result, or a negative code.
int WriteBookletOutput(BookletJobParameters& job);

// Writes slot `slot` of the sheet sequence with page `page` (-1: a blank slot) of pageCount pages;
// lineBuffer (lineBufferSize bytes) is scratch. 1: the next page was reached or the input ended;
// 2: "%%Trailer" or "%%EOF" was reached; else a write result or a negative code.
int WriteBookletSheet(BookletJobParameters& job, BookletInputFile& input, char* lineBuffer, std::size_t lineBufferSize,
                      int pageCount, int page, int slot);

// The input page that goes into slot `slot` (1 to slotTotal) of the sheet sequence.
int MapBookletPage(const BookletJobParameters& job, int slotTotal, int slot);

// The chunk reader: copies the input's bytes to the output until a comment line (a "%" at the start
// of a line) is complete, and answers 1 with that line, terminated, in job.commentLine, for the caller
// to write or not; or 1 with job.endOfInput set; or a negative code. A comment line longer than
// kCommentLineLimit characters, or holding a NUL byte, is copied as ordinary data. A last line with no
// line end is answered as a line. restart: discard the block and read from the input's current
// position (after every seek), as at the start of a line.
int ReadDscChunk(BookletJobParameters& job, BookletInputFile& input, bool restart);

// Writes bytes to the output file (or, with no valid output handle, to the printer): the byte count,
// kWroteNothing for 0 bytes, kWriteShort when fewer were written, kWriteFailed when the write failed.
int WriteImposerOutput(HANDLE output, HANDLE printer, const void* bytes, DWORD count);

// Writes the module's "PSPROC" resource of that id, its text up to the first NUL byte, whole.
bool LoadProcSetResource(HMODULE module, int resourceId, HANDLE output, HANDLE printer);

// Reads lines up to one that begins with endMarker and answers the last page size given by
// "/PageSize [w h]" among them, packed (0: none), or kPackedSizeEnded at the end of the file. Lines
// of an "*XInputSlot" feature are passed over.
int PackPageSize(BookletInputFile& input, char* lineBuffer, std::size_t lineBufferSize, const char* endMarker);

// Whether text begins with prefix (case-sensitive).
bool StartsWith(std::string_view prefix, std::string_view text);
// Copies text into buffer (size > 0), cut to size - 1 bytes, always terminated.
void CopyBoundedText(char* buffer, std::size_t size, std::string_view text);
// "true" or "false".
const char* BoolWord(bool value);
