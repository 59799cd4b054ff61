// Initialization (.ini) files, read as Windows reads them: section names compare without regard to
// case, lines are trimmed, blank lines and comment lines (';') are left out. The file is UTF-8 (or
// ASCII); paths are Windows paths as Kernel.h says.
#pragma once

#include "platform/WinTypes.h"

// Copies the lines of the section appName of the file into the buffer, each ended by a NUL, with
// one more NUL after the last (two NULs for an empty or missing section). Answers the number of
// characters copied, not counting the final NUL. A buffer too small for the whole section holds
// what fits, cut at a character, and the answer is size - 2, as Windows answers; a caller that
// must not lose lines asks again with a larger buffer. A missing file or section answers 0.
WINBASEAPI DWORD GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returnedString, DWORD size, LPCWSTR fileName);
