// What the host does with text from outside (command lines, settings files, printer definitions)
// before it uses it: names that would mean something else where they are passed on are refused, and
// messages show such text in one safe, bounded form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The longest stretch of outside text a message shows, in bytes; longer text is cut and ends in "...".
inline constexpr std::size_t kShownTextLimit = 160;

// The text as a message shows it: control bytes and bytes that are not UTF-8 as \xNN, cut to
// kShownTextLimit bytes on a character boundary.
std::string Printable(std::string_view text);
// Printable(text) in double quotes.
std::string Quoted(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// Throws HostError when a name (a path, a printer's name) holds a NUL byte: a NUL ends it early
// wherever it is passed on as a C string, so another file or printer than the one named would be used.
// what names the input ("the settings file").
void RefuseNul(std::string_view name, std::string_view what);

// Throws HostError, naming the folder, when path holds a NUL, does not exist or is not a folder.
// what names the folder ("the printer definition folder").
void RequireFolder(const std::string& path, std::string_view what);

}  // namespace host
