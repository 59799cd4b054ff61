#include "booklet/BookletInputFile.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/types.h>

BookletInputFile::BookletInputFile() = default;

BookletInputFile::~BookletInputFile()
{
    Close();
}

bool BookletInputFile::Open(const std::u16string& path)
{
    Close();
    if (path.empty() || path.find(u'\0') != std::u16string::npos)
        return false;
    try {
        buffer_.reset(new std::uint8_t[kBufferSize]);
        const std::string posixPath = platform::PosixPath(platform::ToUtf8(path));
        file_ = std::fopen(posixPath.c_str(), "rb");
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (file_ == nullptr)
        return false;
    // The file is read through buffer_ only; the C library's buffer would be a second copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    valid_ = position_ = 0;
    bufferOffset_ = 0;
    failed_ = false;
    lines_ = 0;
    return true;
}

void BookletInputFile::Close()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

bool BookletInputFile::Fill()
{
    if (position_ < valid_)
        return true;
    if (file_ == nullptr || failed_)
        return false;
    bufferOffset_ += static_cast<std::int64_t>(valid_);
    valid_ = position_ = 0;
    valid_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
    if (valid_ == 0 && std::ferror(file_) != 0)
        failed_ = true;
    return valid_ > 0;
}

std::size_t BookletInputFile::ReadBlock(std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size && Fill()) {
        const std::size_t count = std::min(size - done, valid_ - position_);
        std::memcpy(buffer + done, buffer_.get() + position_, count);
        position_ += count;
        done += count;
    }
    return done;
}

bool BookletInputFile::ReadLine(char* buffer, std::size_t size, std::size_t& length)
{
    length = 0;
    bool any = false;
    bool ended = false;
    while (!ended && Fill()) {
        any = true;
        const std::uint8_t* start = buffer_.get() + position_;
        const std::size_t available = valid_ - position_;
        const void* feed = std::memchr(start, '\n', available);
        const std::size_t count = feed != nullptr ? static_cast<const std::uint8_t*>(feed) - start + 1 : available;
        const std::size_t kept = std::min(count, size - 1 - length);
        std::memcpy(buffer + length, start, kept);
        length += kept;
        position_ += count;
        ended = feed != nullptr;
    }
    buffer[length] = '\0';
    if (any)
        ++lines_;
    return any;
}

bool BookletInputFile::Seek(std::int64_t position)
{
    if (file_ == nullptr || position < 0)
        return false;
    if (position >= bufferOffset_ && position <= bufferOffset_ + static_cast<std::int64_t>(valid_)) {
        position_ = static_cast<std::size_t>(position - bufferOffset_);
        return true;
    }
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    std::clearerr(file_);
    failed_ = false;
    bufferOffset_ = position;
    valid_ = position_ = 0;
    return true;
}
