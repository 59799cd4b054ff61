// The system's cryptographically secure random numbers (bcrypt.dll on Windows), for what must not
// be guessed: a passcode the driver draws for a job.
#pragma once

#include "platform/WinTypes.h"

using NTSTATUS = std::int32_t;
using UCHAR = unsigned char;
using PUCHAR = UCHAR*;
using BCRYPT_ALG_HANDLE = void*;

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001);
constexpr ULONG BCRYPT_USE_SYSTEM_PREFERRED_RNG = 0x00000002;

extern "C" {
// Fills cbBuffer bytes of pbBuffer from the system's generator. Only the system-preferred generator
// is offered: the algorithm must be null and the flags BCRYPT_USE_SYSTEM_PREFERRED_RNG, else
// STATUS_INVALID_PARAMETER (as is a null buffer of a non-zero size); STATUS_UNSUCCESSFUL when the
// system gives no random bytes.
WINBASEAPI NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer, ULONG dwFlags);
}
