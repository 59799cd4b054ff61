#include "t2util/ByteBuffer.h"

#include "t2util/CXString.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstring>
#include <limits>

ByteBuffer::ByteBuffer(const void* data, std::size_t length)
{
    append(data, length);
}

void ByteBuffer::append(const void* data, std::size_t length)
{
    if (length == 0) {
        return;
    }
    if (data == nullptr) {
        T2_THROW(InvalidArgumentNullPointer, u"ByteBuffer::append", u"data is null but length is %zu", length);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t old = bytes_.size();
    // Growing may move the storage, so a source inside it is found again by its offset.
    const bool inside = old > 0 && bytes >= bytes_.data() && bytes < bytes_.data() + old;
    const std::size_t offset = inside ? static_cast<std::size_t>(bytes - bytes_.data()) : 0;
    bytes_.resize(old + length);
    std::memcpy(bytes_.data() + old, inside ? bytes_.data() + offset : bytes, length);
}

void ByteBuffer::append(const ByteBuffer& other)
{
    append(other.data(), other.size());
}

void ByteBuffer::appendAscii(std::string_view ascii)
{
    append(ascii.data(), ascii.size());
}

void ByteBuffer::appendAscii(const CXString& text)
{
    bytes_.reserve(bytes_.size() + text.GetLength());
    for (char16_t c : text.str()) {
        bytes_.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
}

void ByteBuffer::appendByte(std::uint8_t byte)
{
    bytes_.push_back(byte);
}

std::uint8_t ByteBuffer::at(std::size_t index) const
{
    if (index >= bytes_.size()) {
        T2_THROW(InvalidArgument, u"ByteBuffer::at", u"index %zu is past the end of %zu bytes", index, bytes_.size());
    }
    return bytes_[index];
}

std::uint8_t& ByteBuffer::at(std::size_t index)
{
    if (index >= bytes_.size()) {
        T2_THROW(InvalidArgument, u"ByteBuffer::at", u"index %zu is past the end of %zu bytes", index, bytes_.size());
    }
    return bytes_[index];
}

ByteBuffer ByteBuffer::createFromLongValue(std::int32_t value)
{
    std::uint8_t bytes[4];
    LittleEndian::WriteU32(bytes, sizeof bytes, 0, static_cast<std::uint32_t>(value));
    return ByteBuffer(bytes, sizeof bytes);
}

ByteBuffer ByteBuffer::createFromStringValue(const CXString& text)
{
    ByteBuffer buffer;
    const std::u16string& units = text.str();
    buffer.bytes_.assign(units.size() * 2 + 2, 0);
    for (std::size_t i = 0; i < units.size(); ++i) {
        LittleEndian::WriteU16(buffer.bytes_.data(), buffer.bytes_.size(), 2 * i, units[i]);
    }
    return buffer;
}

std::uint32_t ByteBuffer::getDword() const
{
    // A shorter buffer reads as if zeros followed it.
    std::uint8_t word[4] = {};
    std::copy_n(bytes_.begin(), std::min<std::size_t>(bytes_.size(), sizeof word), word);
    return LittleEndian::ReadU32(word, sizeof word, 0);
}

std::int32_t ByteBuffer::getAsLongValue() const
{
    return static_cast<std::int32_t>(getDword());
}

CXString ByteBuffer::getAsStringValue() const
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes_.size(); i += 2) {
        const char16_t unit = LittleEndian::ReadU16(bytes_.data(), bytes_.size(), i);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return CXString(std::move(text));
}

CXString ByteBuffer::getAsStringValueFromAnsiBuffer() const
{
    std::size_t n = 0;
    while (n < bytes_.size() && bytes_[n] != 0) {
        ++n;
    }
    return CXString::FromMultiByte(std::string_view(reinterpret_cast<const char*>(bytes_.data()), n), 1252);
}

void ByteBuffer::WriteTo(ByteBuffer& stream) const
{
    if (bytes_.size() > std::numeric_limits<std::uint32_t>::max()) {
        T2_THROW(InvalidArgument, u"ByteBuffer::WriteTo", u"%zu bytes do not fit a 4-byte length", bytes_.size());
    }
    if (&stream == this) {
        // The length would otherwise be written into the very bytes being copied.
        const ByteBuffer copy = *this;
        copy.WriteTo(stream);
        return;
    }
    std::uint8_t length[4];
    LittleEndian::WriteU32(length, sizeof length, 0, static_cast<std::uint32_t>(bytes_.size()));
    stream.append(length, sizeof length);
    stream.append(*this);
}

ByteBuffer ByteBuffer::ReadFrom(const std::uint8_t* data, std::size_t length, std::size_t& offset)
{
    if (data == nullptr && length != 0) {
        T2_THROW(InvalidArgumentNullPointer, u"ByteBuffer::ReadFrom", u"data is null but length is %zu", length);
    }
    if (!LittleEndian::Fits(length, offset, 4)) {
        T2_THROW(InvalidData, u"ByteBuffer::ReadFrom",
                 u"ByteBuffer (offset %zu): 4-byte length runs past the end of %zu bytes", offset, length);
    }
    const std::uint32_t size = LittleEndian::ReadU32(data, length, offset);
    if (!LittleEndian::Fits(length, offset + 4, size)) {
        T2_THROW(InvalidData, u"ByteBuffer::ReadFrom",
                 u"ByteBuffer (offset %zu): length %u runs past the end of %zu bytes", offset, size, length);
    }
    ByteBuffer buffer(data + offset + 4, size);
    offset += 4 + size;
    return buffer;
}
