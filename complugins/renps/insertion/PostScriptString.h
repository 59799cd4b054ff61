// The one writer of outside text into a PostScript string literal. Every generator that puts text
// it did not write itself (client data, job and user names, settings texts) between "(" and ")"
// goes through it, so that no text can end the string early or run PostScript of its own.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>

// Appends the bytes as the content of a PostScript string literal, without the parentheses: '\',
// '(' and ')' get a backslash before them, every byte outside the printable ASCII range (0x20 to
// 0x7E) becomes a backslash and three octal digits (a line feed is "\012", a byte 0xE9 "\351").
// The result holds printable ASCII only.
void AppendPostScriptStringBytes(ByteBuffer& out, const std::uint8_t* bytes, std::size_t count);

// The same for a text: converted to the code page first (0 or 1252 the ANSI code page, 65001 UTF-8;
// see CXString::GetAsMultiByte), without its terminating zero. Another code page throws
// ExceptionInvalidArgument, and out is left as it was.
void AppendPostScriptString(ByteBuffer& out, const CXString& text, unsigned codePage);
