// Application: questions about the application that prints.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API Application {
public:
    // Whether the application's file name (a bare name or a path; only what follows the last '\' or
    // '/' counts) is one of Adobe Acrobat's programs: "acrobat.exe" (Acrobat), "acrord32.exe" and
    // "acrord64.exe" (Reader), "acrodist.exe" (Distiller), "acrotray.exe" (its tray helper) and
    // "acrocef.exe" (its browser process), compared without regard to case.
    static bool IsApplicationFromAdobeAcrobatFamily(const CXString& applicationName);
    // Whether the calling process has the photo printing wizard's module "photowiz.dll" loaded
    // (the platform's GetModuleHandleW).
    static bool IsCallingApplicationUsingPhotoWizDll();
};
