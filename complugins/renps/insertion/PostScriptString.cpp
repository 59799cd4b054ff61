#include "renps/insertion/PostScriptString.h"

void AppendPostScriptStringBytes(ByteBuffer& out, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == '\\' || byte == '(' || byte == ')') {
            out.appendByte('\\');
            out.appendByte(byte);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.appendByte(byte);
        } else {
            // Octal, always three digits: a digit that follows can never be taken into the escape.
            out.appendByte('\\');
            out.appendByte(static_cast<std::uint8_t>('0' + (byte >> 6)));
            out.appendByte(static_cast<std::uint8_t>('0' + ((byte >> 3) & 7)));
            out.appendByte(static_cast<std::uint8_t>('0' + (byte & 7)));
        }
    }
}

void AppendPostScriptString(ByteBuffer& out, const CXString& text, unsigned codePage)
{
    const ByteBuffer bytes = text.GetAsMultiByte(codePage);
    // The conversion ends with one terminating zero, which is no part of the text.
    AppendPostScriptStringBytes(out, bytes.data(), bytes.empty() ? 0 : bytes.size() - 1);
}
