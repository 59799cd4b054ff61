#include "platform/Random.h"

#include <cerrno>

#include <sys/random.h>

extern "C" NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer, ULONG dwFlags)
{
    if (hAlgorithm != nullptr || dwFlags != BCRYPT_USE_SYSTEM_PREFERRED_RNG || (pbBuffer == nullptr && cbBuffer != 0))
        return STATUS_INVALID_PARAMETER;
    ULONG filled = 0;
    while (filled < cbBuffer) {
        const ssize_t got = getrandom(pbBuffer + filled, cbBuffer - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return STATUS_UNSUCCESSFUL;
        }
        filled += static_cast<ULONG>(got);
    }
    return STATUS_SUCCESS;
}
