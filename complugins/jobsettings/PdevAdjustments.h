// The PDEV adjustments the core driver asks for: the paper margins from the product's margin
// tables, and true colour.
#pragma once

#include "platform/Ddi.h"

class LoadedWorkflowObject;
class XDevmode;

// The PDEV_ADJUST_PAPER_MARGIN answer: the buffer is the core driver's imageable-area rectangle
// {left, top, right, bottom} in micrometres (16 bytes), whose right and bottom are taken as the
// paper's width and length and which shrinks by the printer's margins for the paper. recompute
// first takes the paper from the DEVMODE. Edge-to-edge printing keeps the rectangle. A wrong buffer
// size answers S_OK with nothing done; a reader without DEVMODE E_FAIL.
HRESULT GetPrinterMarginsForPdev(LoadedWorkflowObject* workflow, XDevmode* settings, PDEVOBJ pdevobj,
                                 DWORD adjustType, PVOID buffer, DWORD bufferSize, BOOL recompute, BOOL* done);
// The PDEV_USE_TRUE_COLOR answer (a 4-byte flag): a monochrome booklet job turns true colour off.
// E_FAIL for another buffer size or no buffer.
HRESULT AdjustTrueColorForPdev(XDevmode* settings, PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer,
                               DWORD bufferSize, BOOL* done);
