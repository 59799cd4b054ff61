#include "renps/jpeg/PSJpeg.h"

PSJpeg::PSJpeg() = default;

PSJpeg::~PSJpeg() = default;

void PSJpeg::ProcessEnablePDEV(HANDLE, XDevmode&, XOemPdev&, bool) {}

void PSJpeg::ProcessResetPDEV(XOemPdev&, PSJpeg&) {}

void PSJpeg::ProcessStartDoc() {}

void PSJpeg::ProcessStartPage(XOemPdev&)
{
    depth_ = 0;
}

void PSJpeg::ProcessSendPage(XOemPdev&) {}

void PSJpeg::ProcessEndDoc(XOemPdev&) {}

HRESULT PSJpeg::WriteToBuffer(const void*, DWORD, DWORD*)
{
    return E_NOTIMPL;
}

void PSJpeg::WriteImageMarker(XOemPdev&, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, bool) {}
