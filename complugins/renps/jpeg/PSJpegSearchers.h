// The fixed patterns of the capture and the re-encoding, each searched with its own table; made
// with the capture file and handed on with it at ResetPDEV.
#pragma once

#include "renps/jpeg/PSJpeg.h"

#include "t2util/HorspoolMatch.h"

struct PSJpeg::Searchers {
    Searchers()
        : beginMarker(kBeginMarker.data(), kBeginMarker.size()),
          endMarker(kEndMarker.data(), kEndMarker.size()),
          imageOperator("doNimage\r\n", 10),
          lineEnd("\r\n", 2),
          restore(" Z\r\n", 4),
          ascii85Start("<~", 2),
          procsetBegin(kProcsetBeginLine.data(), kProcsetBeginLine.size()),
          beginJpeg("/beginjpeg", 10),
          endJpeg("/endjpeg", 8)
    {
    }
    HorspoolMatch beginMarker;
    HorspoolMatch endMarker;
    HorspoolMatch imageOperator;
    HorspoolMatch lineEnd;
    HorspoolMatch restore;
    HorspoolMatch ascii85Start;
    HorspoolMatch procsetBegin;
    HorspoolMatch beginJpeg;
    HorspoolMatch endJpeg;
};

