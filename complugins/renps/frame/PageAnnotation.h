// The client's annotation on a page: a white box with a line of text in 9-point Helvetica, near a
// corner of the page, written at the end of each page the annotation settings choose.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"

class XOemPdevPs;

// Writes the annotation block of the PDEV's current page, if the page gets one, through the PDEV's
// IPrintOemDriverPS (DrvWriteSpoolBuf) and stores that call's result in writeResult. False when
// nothing was written: the settings turn annotations off, the page is not one that carries it, or
// the job's client data lacks the text (parameter 42) or a sound box record (parameter 43: five
// little-endian 32-bit values, box width, box height and baseline offset in device pixels, then the
// horizontal and vertical resolution). The text reaches the PostScript string escaped, so that no
// client text can end it.
bool WritePageAnnotation(PDEVOBJ pdevobj, HRESULT& writeResult, XOemPdevPs& pdev);
