// The core driver's DEVMODE requests for the plug-in's private DEVMODE part (the OemDevmode
// block). pOEMDMOut is a buffer of cbBufSize bytes; pOEMDMIn is a block the core driver owns, as
// long as its header's own size says; the public DEVMODE is as long as its dmSize says.
#pragma once

#include "platform/PrintOem.h"

// OEMDM_SIZE: cbBufSize := the block's size. OEMDM_DEFAULT: an empty block in pOEMDMOut, and the
// public DEVMODE (when given) gets the default paper of the user's country and the device's ICM.
// A null record or another mode: ERROR_INVALID_PARAMETER and E_FAIL. A null or short output block
// throws, which RenPs::DevMode answers with E_FAIL.
HRESULT HandleOemDevModeSizeOrDefault(DWORD mode, POEMDMPARAM param);
// OEMDM_CONVERT: pOEMDMIn copied into pOEMDMOut when it is the plug-in's block, else an empty
// block (also for a null pOEMDMIn). OEMDM_MERGE: the same, then the header stamped. A null record,
// another mode, or a null or short output block: ERROR_INVALID_PARAMETER and E_FAIL.
HRESULT HandleOemDevModeConvertOrMerge(DWORD mode, POEMDMPARAM param);
