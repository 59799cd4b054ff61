// The device-capability question of the core driver to its plug-in, and the DeviceCapabilities
// indices (DC_) of the Windows documentation.
//
// Windows asks a printer driver what its device can do with DeviceCapabilities; the core driver
// answers from its own printer description and lets its plug-in answer first, with the arguments
// of the documented plug-in DeviceCapabilities method (IPrintOemUI::DeviceCapabilities) less its
// user-interface object. A plug-in that renders only has no user-interface half, so the question
// comes on an interface of its own, which the core driver asks the plug-in object for with
// QueryInterface.
#pragma once

#include "platform/DevMode.h"
#include "platform/Unknown.h"

inline constexpr IID IID_IPrintOemDeviceCapabilities = {
    0x6f3c2a51, 0x9b47, 0x4d0e, {0xa8, 0x3e, 0x52, 0x1b, 0x7c, 0x90, 0x4e, 0x2d}};

struct IPrintOemDeviceCapabilities : IUnknown {
    // Capability wCapability (a DC_ index, or one of the plug-in maker's own negative ones as a
    // 16-bit word) of printer hPrinter for the job's public DEVMODE (and the plug-in's part of it,
    // pOEMDM) into pOutput (null asks for the count). dwOld is what the core driver has answered so
    // far (a count, a word or flags); *dwResult receives the plug-in's answer. S_OK (or another
    // success code) when the plug-in answered, E_NOTIMPL when it leaves the question to the core
    // driver, a failure code when it could not answer.
    virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                                                         PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                                         DWORD dwOld, DWORD* dwResult) = 0;

protected:
    ~IPrintOemDeviceCapabilities() = default;
};

// DeviceCapabilities indices.
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_PRINTRATE = 26;
constexpr WORD DC_PRINTRATEUNIT = 27;
constexpr WORD DC_PRINTERMEM = 28;
constexpr WORD DC_MEDIAREADY = 29;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_PRINTRATEPPM = 31;
constexpr WORD DC_COLORDEVICE = 32;
constexpr WORD DC_MEDIATYPENAMES = 34;
constexpr WORD DC_MEDIATYPES = 35;

// DC_PRINTRATEUNIT answers.
constexpr DWORD PRINTRATEUNIT_PPM = 1;
constexpr DWORD PRINTRATEUNIT_CPS = 2;
constexpr DWORD PRINTRATEUNIT_LPM = 3;
constexpr DWORD PRINTRATEUNIT_IPM = 4;
