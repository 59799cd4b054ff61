#include "msdevmode/DevModeRequests.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "msdevmode/PaperFixup.h"

#include "platform/Kernel.h"
#include "t2util/LittleEndian.h"

#include <algorithm>

namespace {

HRESULT InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
}

// The length of a block the core driver hands over: what its own header says, capped at the
// plug-in's block size (nothing past that is ever read).
std::size_t SourceBlockLength(const void* block)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // The core driver's header always holds the size; read only that word to learn the rest.
    const std::size_t declared = LittleEndian::ReadU32(bytes, 4, OemDevmode::SizeOffset);
    return std::min(declared, static_cast<std::size_t>(OemDevmode::Size));
}

}  // namespace

HRESULT HandleOemDevModeSizeOrDefault(DWORD mode, POEMDMPARAM param)
{
    if (param == nullptr || (mode != OEMDM_SIZE && mode != OEMDM_DEFAULT))
        return InvalidParameter();
    if (mode == OEMDM_SIZE) {
        param->cbBufSize = OemDevmode::Size;
        return S_OK;
    }
    XDevmode::ClearOemDevmode(param->pOEMDMOut, param->cbBufSize);
    if (DEVMODEW* publicDm = param->pPublicDMIn; publicDm != nullptr) {
        // The core driver's public DEVMODE: as long as its dmSize says; an older one may lack the
        // later fields.
        const std::size_t length = publicDm->dmSize;
        SetDefaultPublicDmPaper(publicDm, length);
        if (length >= DevModeOffset::ICMMethod + sizeof(publicDm->dmICMMethod))
            publicDm->dmICMMethod = kIcmMethodDevice;
    }
    return S_OK;
}

HRESULT HandleOemDevModeConvertOrMerge(DWORD mode, POEMDMPARAM param)
{
    if (param == nullptr || (mode != OEMDM_CONVERT && mode != OEMDM_MERGE))
        return InvalidParameter();
    void* out = param->pOEMDMOut;
    const std::size_t outLength = param->cbBufSize;
    if (out == nullptr || outLength < OemDevmode::Size)
        return InvalidParameter();
    if (param->pOEMDMIn == nullptr) {
        // Nothing to take over: a valid empty block.
        XDevmode::ClearOemDevmode(out, outLength);
    } else if (!ConvertOemDevmode(param->pOEMDMIn, SourceBlockLength(param->pOEMDMIn), out, outLength)) {
        return InvalidParameter();
    }
    if (mode == OEMDM_MERGE && !StampOemDevmodeHeader(out, outLength))
        return InvalidParameter();
    return S_OK;
}
