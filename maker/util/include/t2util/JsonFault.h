// How every reader of a JSON file reports a fault, so that all of them read alike: the file, the
// JSON pointer of the offending node (RFC 6901; "/" for the whole document), then the fault:
//   "printers/x/printer.json (/driver/version): \"5.1\" is not a version of four numbers"
// A text that is not JSON names the offset of the byte the parser stopped at and the parser's words:
//   "printers/x/printer.json (offset 31): not valid JSON: parse error at line 2, column 15: ..."
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstddef>
#include <string>
#include <string_view>

class T2UTIL_API JsonFault {
public:
    // The pointer of member name of the node at pointer ("~" is written "~0", "/" is written "~1").
    static std::string Member(const std::string& pointer, std::string_view name);
    // The pointer of element index of the array at pointer.
    static std::string Element(const std::string& pointer, std::size_t index);

    // "<file> (<pointer>): <fault>"; file and pointer are UTF-8.
    static CXString Message(const std::string& file, const std::string& pointer, const CXString& fault);
    // Throws ExceptionInvalidData from method with that message.
    [[noreturn]] static void Throw(const char16_t* method, const std::string& file, const std::string& pointer,
                                   const CXString& fault);
    // Throws ExceptionInvalidData from method for text, which the caller's parser has refused: where
    // parsing stops and why (a syntax error, a number too large for a double, ...).
    [[noreturn]] static void ThrowNotJson(const char16_t* method, const std::string& file, std::string_view text);
};
