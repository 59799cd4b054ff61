// BookletInputFile: the spool file as the booklet imposition engine reads it: buffered, in blocks for
// copying and in lines for indexing, with 64-bit positions to come back to a page. Memory stays the
// same whatever the file's size or the length of its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class BookletInputFile {
public:
    BookletInputFile();
    ~BookletInputFile();
    BookletInputFile(const BookletInputFile&) = delete;
    BookletInputFile& operator=(const BookletInputFile&) = delete;

    // Opens the file of a Windows path for reading in binary; false when it cannot be opened. A path
    // holding a NUL is refused: it would name another file.
    bool Open(const std::u16string& path);
    void Close();

    // Up to size bytes at the current position; 0 at the end of the file or on a read error (Failed).
    std::size_t ReadBlock(std::uint8_t* buffer, std::size_t size);
    // The next line, up to and including its line feed (or the end of the file), into buffer (size
    // at least 2): at most size - 1 bytes of it, terminated; the rest of a longer line is read and
    // dropped. length gets the bytes kept, which may include NUL bytes. False at the end of the file
    // or on a read error (Failed). Every line read is counted.
    bool ReadLine(char* buffer, std::size_t size, std::size_t& length);
    // Moves to a position from the start; false when the file refuses it.
    bool Seek(std::int64_t position);
    // The current position.
    std::int64_t Tell() const { return bufferOffset_ + static_cast<std::int64_t>(position_); }

    bool Failed() const { return failed_; }
    std::int64_t LinesRead() const { return lines_; }

private:
    // Makes bytes available at the position; false at the end of the file or on a read error.
    bool Fill();

    // Pages are read from their positions in booklet order, most a few kilobytes long.
    static constexpr std::size_t kBufferSize = 16 * 1024;
    std::FILE* file_ = nullptr;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t valid_ = 0;
    std::size_t position_ = 0;
    std::int64_t bufferOffset_ = 0;  // the file position of buffer_[0]
    bool failed_ = false;
    std::int64_t lines_ = 0;
};
