// The spooler's built-in forms: the standard paper sizes of the DEVMODE documentation, one per
// DMPAPER_ number from 1 to 118, in that order. They are a constant of the platform, never stored.
#pragma once

#include "platform/WinTypes.h"

#include <span>

namespace platform::detail {

struct BuiltInForm {
    const char16_t* name;
    LONG width;   // thousandths of a millimetre
    LONG length;  // thousandths of a millimetre
};

// The built-in forms; entry i is DMPAPER_ number i + 1.
std::span<const BuiltInForm> BuiltInForms();

}  // namespace platform::detail
