#include "t2util/HorspoolMatch.h"

#include "t2util/ByteBuffer.h"
#include "t2util/TalvoException.h"

#include <cstring>

HorspoolMatch::HorspoolMatch(const void* pattern, std::size_t length)
{
    if (pattern == nullptr || length == 0)
        T2_THROW(InvalidArgument, u"HorspoolMatch::HorspoolMatch", u"the pattern is empty");
    const auto* bytes = static_cast<const std::uint8_t*>(pattern);
    pattern_.assign(bytes, bytes + length);
    shift_.fill(length);
    for (std::size_t i = 0; i + 1 < length; ++i)
        shift_[pattern_[i]] = length - 1 - i;
}

std::int64_t HorspoolMatch::Search(const void* bytes, std::size_t count, std::size_t start) const
{
    if (count == 0)
        return -1;
    if (bytes == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"HorspoolMatch::Search", u"bytes is null but count is %zu", count);
    const std::size_t length = pattern_.size();
    if (start >= count || count - start < length)
        return -1;
    const auto* text = static_cast<const std::uint8_t*>(bytes);
    if (length == 1) {
        const void* hit = std::memchr(text + start, pattern_[0], count - start);
        return hit == nullptr ? -1 : static_cast<const std::uint8_t*>(hit) - text;
    }
    const std::uint8_t last = pattern_[length - 1];
    for (std::size_t at = start; at <= count - length;) {
        const std::uint8_t tail = text[at + length - 1];
        if (tail == last && std::memcmp(text + at, pattern_.data(), length - 1) == 0)
            return static_cast<std::int64_t>(at);
        at += shift_[tail];
    }
    return -1;
}

std::int64_t HorspoolMatch::Search(const ByteBuffer& buffer, std::size_t start) const
{
    return Search(buffer.data(), buffer.size(), start);
}
