// BookletJobParameters: one booklet imposition: the job's layout, paper, margin and option values, as
// the booklet post-processing gathers them, and the imposition engine's working state. A record made
// with its defaults is "cleared to zero"; the caller fills the job's values, ImposeBooklet
// (booklet/BookletImposer.h) sets up and uses the working state.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct BookletJobParameters {
    // The resource id of the booklet procset ("PSPROC" 106) in the caller's module.
    static constexpr std::int32_t kBookletProcSetResourceId = 106;
    // The longest comment line the chunk reader collects, in characters.
    static constexpr std::size_t kCommentLineLimit = 256;

    // --- The job, as the caller fills it. Lengths in points unless said otherwise.
    HANDLE printerHandle = nullptr;  // null: the output goes to the output file
    HMODULE moduleHandle = nullptr;  // the module that holds the procset resource
    std::int32_t procSetResourceId = 0;
    std::u16string inputPath;     // the finished spool file, a Windows path
    std::u16string outputPath;    // the imposed file to make, a Windows path
    std::u16string documentName;  // the job's name
    std::int32_t duplex = 0;      // dmDuplex: 1 simplex, 2 long edge, 3 short edge
    std::int32_t booklet = 0;     // 1: impose as a booklet
    std::int32_t twoUpOnly = 0;   // 1: a 2-up job the plug-in folds itself
    std::int32_t copies = 0;
    std::int32_t collate = 0;
    std::int32_t paperFromDevmode = 0;  // 1: the document setup's page size becomes the sheet
    std::int32_t paperWidth = 0;        // the sheet
    std::int32_t paperLength = 0;
    std::int32_t customSize = 0;  // 1: the sheet is not a paper-database size
    std::int32_t horizontalMargin = 0;
    std::int32_t verticalMargin = 0;
    std::int32_t gutter = 0;
    std::int32_t creepPerSheet = 0;  // tenths of a point
    std::int32_t invertRotations = 0;
    std::int32_t borderStyle = 0;  // 0 none, 1 a fold line, 2 a frame round each page
    std::int32_t rotate180 = 0;
    std::int32_t rotatePagelet180 = 0;
    std::int32_t pageletsPerPage = 0;
    std::int32_t pageOrder = 0;  // 1 outermost sheet first, 2 innermost sheet first
    std::int32_t followNestedJob = 0;

    // --- Working state, first group.
    std::int32_t nestedJobReplaced = 0;  // pass 1: a nested document took the outer job's place
    std::int32_t pass1Result = 0;
    std::int32_t pass2Result = 0;
    std::int32_t pageCount = 0;
    std::int32_t signature = 0;  // slots per sheet group: 1, 2 or 4
    HANDLE outputHandle = INVALID_HANDLE_VALUE;
    std::int32_t capacity = 0;  // of the page tables, which hold capacity + 1 entries
    // Entry n: the input position right after the "%%Page:" line of page n + 1; the entry after the
    // last page: the position after the one "%%Trailer" (0: none, or more than one).
    std::vector<std::int64_t> pagePositions;
    // Entry 0: the document setup's page size, then page 1's; entry n - 1: page n's; packed as
    // width x 65536 + height.
    std::vector<std::int32_t> pageSizes;
    std::int32_t lastPageWidth = 0;  // the page size last set in the output
    std::int32_t lastPageHeight = 0;

    std::int32_t duplexCode = 0;  // the engine sets it for jobs that are not booklets

    // --- Working state, second group: the separator and the chunk reader.
    std::int64_t separatorLine = 0;        // the input line that holds the separator marker (0: none)
    std::vector<std::uint8_t> readBuffer;  // the chunk reader's block
    std::int32_t chunkValid = 0;           // valid bytes in the read buffer
    std::int32_t chunkPosition = 0;        // the next byte to look at
    std::int32_t chunkCopyFrom = 0;        // the next byte to copy out
    std::uint8_t previousByte = 0;
    std::int32_t commentState = 0;  // 0 data, 1 collecting a comment line, 2 its line end seen
    char commentLine[kCommentLineLimit + 1] = {};
    std::int32_t commentLength = 0;
    bool endOfInput = false;
    std::int32_t nestingDepth = 0;  // of "%%BeginDocument" inside the page being copied
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesInCommentLines = 0;
    std::uint64_t bytesWritten = 0;
    // Input positions: of the read buffer's first byte, and of the start and the end of the comment
    // line last answered.
    std::int64_t chunkBlockOffset = 0;
    std::int64_t commentStartOffset = 0;
    std::int64_t commentEndOffset = 0;
    // The output gathered for the next file write (none: each write goes to the file at once).
    std::vector<std::uint8_t> outputBuffer;
    std::size_t outputBuffered = 0;
    // Where the content of the last page (in input order) ended: the rest of the input after the
    // pages is copied from here when there is no one trailer to restart at (-1: not known).
    std::int64_t lastPageEnd = -1;

    // --- The job again.
    std::int32_t twoUpSignature = 0;      // 2-up: 2 or 4; otherwise 1
    std::int32_t twoUpPageThreshold = 0;  // a 2-up job of fewer pages is printed 1-up
    std::int32_t repeatForCopies = 0;     // 1: the sheets are written once per copy
    std::int32_t mirroredOrder = 0;
};
