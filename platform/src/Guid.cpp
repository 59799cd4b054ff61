#include "platform/Guid.h"

#include <cerrno>
#include <cstddef>

#include <sys/random.h>

namespace {

bool FillRandom(std::uint8_t* bytes, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(bytes + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void PutHex(WCHAR*& out, std::uint64_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *out++ = static_cast<WCHAR>(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

extern "C" {

HRESULT CoCreateGuid(GUID* pguid)
{
    if (pguid == nullptr)
        return E_INVALIDARG;
    std::uint8_t bytes[16];
    if (!FillRandom(bytes, sizeof bytes))
        return E_FAIL;
    pguid->Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                   static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    pguid->Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    // Version 4 in the high nibble of Data3, the RFC 4122 variant in the top bits of Data4[0].
    pguid->Data3 = static_cast<std::uint16_t>(((bytes[6] & 0x0F) | 0x40) << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        pguid->Data4[i] = bytes[8 + i];
    pguid->Data4[0] = static_cast<std::uint8_t>((pguid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    constexpr int kCharacters = 39;
    if (lpsz == nullptr || cchMax < kCharacters)
        return 0;
    WCHAR* out = lpsz;
    *out++ = u'{';
    PutHex(out, rguid.Data1, 8);
    *out++ = u'-';
    PutHex(out, rguid.Data2, 4);
    *out++ = u'-';
    PutHex(out, rguid.Data3, 4);
    *out++ = u'-';
    PutHex(out, rguid.Data4[0], 2);
    PutHex(out, rguid.Data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        PutHex(out, rguid.Data4[i], 2);
    *out++ = u'}';
    *out = u'\0';
    return kCharacters;
}

}  // extern "C"
