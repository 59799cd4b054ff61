// WorkflowSettings: what a printer's definition tells its workflow object to be and to answer, read
// from the printer's data. Every value is optional; a missing one keeps the default below.
//
//   "WorkflowType"                  REG_DWORD   the workflow type (default 1; 2 is the spooling mode)
//   "WorkflowOnCommand"             REG_DWORD   the HRESULT of OnCommand (default E_NOTIMPL)
//   "WorkflowHandleSpoolFile"       REG_DWORD   the HRESULT of HandleSpoolFile (default E_NOTIMPL)
//   "WorkflowCommandData"           REG_BINARY  a DEVMODE that GetCommandData hands out with S_OK
//                                               (default: none, GetCommandData fails)
//   "WorkflowFirstLastPageSupport"  REG_DWORD   QueryFirstLastPageSupport answers true with this as
//                                               its flag (default: answers false)
//   "WorkflowConfiguredMediaType"   REG_DWORD   GetConfiguredValue for kind 8 (default: none)
//   "WorkflowConfiguredMediaColor"  REG_DWORD   the same for kind 9
//   "WorkflowConfiguredTray"        REG_DWORD   the same for kind 10
//   "WorkflowGraphicsCapsSet"       REG_DWORD   bits OnEnablePdev sets in the DEVINFO's graphics caps
//   "WorkflowGraphicsCapsClear"     REG_DWORD   bits OnEnablePdev clears there (before the set)
//   "WorkflowUpdateRegistry"        REG_DWORD   the HRESULT of UpdateRegistryWithDataModelData (S_OK)
//   "WorkflowUpdateDevmode"         REG_DWORD   the HRESULT of UpdatePublicAndPrivateDevmode... (S_OK)
//   "WorkflowFailRelease"           REG_DWORD   non-zero: ReleaseWorkflowObject throws once the
//                                               object is destroyed (default 0)
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"

#include <cstdint>
#include <optional>

class WorkflowSettings {
public:
    // Reads the printer's values. A value of the wrong type or size throws ExceptionInvalidData naming
    // the printer and the value; spooler failures throw ExceptionPrinterFailure.
    static WorkflowSettings Read(HANDLE printer);

    int workflowType = 1;
    HRESULT onCommand = E_NOTIMPL;
    HRESULT handleSpoolFile = E_NOTIMPL;
    std::optional<ByteBuffer> commandData;
    std::optional<bool> firstLastPageSupport;
    std::optional<int> configuredMediaType;
    std::optional<int> configuredMediaColor;
    std::optional<int> configuredTray;
    std::uint32_t graphicsCapsSet = 0;
    std::uint32_t graphicsCapsClear = 0;
    HRESULT updateRegistry = S_OK;
    HRESULT updateDevmode = S_OK;
    bool failRelease = false;
};
