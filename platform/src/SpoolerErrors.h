// How the spooler calls turn their internal faults into Windows answers: a database fault becomes
// the call's error code and nothing is thrown through the C interface.
#pragma once

#include "platform/Kernel.h"
#include "platform/WinTypes.h"

#include <exception>
#include <new>

namespace platform::detail {

// Runs body, answering its error code; a database fault answers faultError.
template <typename Body>
DWORD Guarded(DWORD faultError, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::exception&) {
        return faultError;
    }
}

// TRUE for ERROR_SUCCESS; otherwise FALSE with the error as the thread's last error.
inline BOOL Result(DWORD error)
{
    if (error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

}  // namespace platform::detail
