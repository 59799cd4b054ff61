// The job-type, colour-access and image-smoothing texts of the page-device printers: constant global
// texts, made before any generator runs. Each is lines ending in a line feed; the first line stands
// at the left margin, the others are indented by tabs and three spaces as the printer's job log
// shows them. The passcode templates take the passcode in hexadecimal (HexEncodeTemplatePasscode),
// the colour-access template the four-digit PIN; the others are used as they are.
#pragma once

#include "t2util/CXString.h"

#include <cstdint>

extern const CXString SecurePrintTemplate4;
extern const CXString SecurePrintTemplate6;
extern const CXString ProofPrintTemplate;
extern const CXString PersonalPrintTemplate;
extern const CXString PersonalSavedPrintTemplate4;
extern const CXString PersonalSavedPrintTemplate6;
extern const CXString SavedPrintTemplate;
extern const CXString PrintWithTemplate;
extern const CXString PrintWithPasscodeTemplate;
extern const CXString ColorAccessTemplate;
extern const CXString SmoothingOffTemplate;
extern const CXString SmoothingOnTemplate;

// The passcode field of the 4-digit and 6-digit templates: the printer is handed the passcode
// right-aligned in a field of this many digits.
inline constexpr int kTemplatePasscodeField4 = 4;
inline constexpr int kTemplatePasscodeField6 = 6;

// The passcode for talvo$jobpassword in hexadecimal (HexEncodeText in the code page), cut to its
// last fieldDigits bytes: the printer puts the passcode into a field of that many digits, and a
// longer one would fail there and make the printer discard the whole job.
CXString HexEncodeTemplatePasscode(const CXString& passcode, int fieldDigits, std::uint32_t codePage);
