// The media, finishing and image-processing code of the virtual-colour-device generator
// (GenerateVirtualColorDeviceFeatures): each setting is a piece of two texts, an entry of the one
// combined page-device request and a feature block that sets the same value alone when the printer
// refuses the combined request. The generator runs the steps at their points of its sequence; the
// last one joins the pieces and queues them.
#pragma once

#include "renps/insertion/TPSInsertionCode.h"

#include "t2util/CXString.h"
#include "t2util/Dimension.h"

#include <cstdint>

class InsertionQueue;
class MsFeatureManager;
class XDevmode;
class XOemPdev;

namespace vcd {

// The pieces in the order the combined request places them.
enum PieceIndex : int {
    kCopies,
    kCollation,
    kPageDelivery,
    kJobOffset,
    kStaple,
    kPunch,
    kBooklet,
    kFold,
    kColorTrapping,
    kBlackTrapping,
    kEdgeEnhancement,
    kThinLineEnhancement,
    kBlackEnhancement,
    kPageSize,
    kMediaColor,
    kMediaType,
    kInputSlot,
    kOutputType,
    kDuplex,
    kPieceCount
};

// Either text may be empty.
struct Piece {
    CXString entry;     // between "<<" and ">> setpagedevice" of the combined request
    CXString fallback;  // a feature block with its own setpagedevice
};

// An image-processing choice: every chosen one changes the same copy of the page device's
// details in the combined request, so that none of them is lost to a duplicate key.
struct ImageChange {
    bool chosen = false;
    CXString comment;   // the entry's feature comment line
    bool enhance = false;  // the entry also turns the enhancement on
    CXString change;    // "dup /ColorTrapping true put"
};

// The working values of one run.
struct MediaRun {
    MediaRun(HANDLE printer_, XOemPdev& pdev_, XDevmode& settings_, MsFeatureManager& features_,
             InsertionQueue& queue_, InsertionCodeJobData& job_, TPSInsertionCode& code_)
        : printer(printer_), pdev(pdev_), settings(settings_), features(features_), queue(queue_), job(job_),
          code(code_)
    {
    }

    HANDLE printer;
    XOemPdev& pdev;
    XDevmode& settings;
    MsFeatureManager& features;
    InsertionQueue& queue;
    InsertionCodeJobData& job;
    TPSInsertionCode& code;
    int orientation = 0;  // the effective orientation, for the staple
    Piece pieces[kPieceCount];
    ImageChange image[kBlackEnhancement - kColorTrapping + 1];
    Dimension width{0, Dimension::TenthMillimeter};
    Dimension length{0, Dimension::TenthMillimeter};
    CXString widthText;   // points
    CXString lengthText;
    bool envelopeKind = false;  // the paper is of page-size kind PAGE_SIZE_TYPE_ENVELOPE
    std::int32_t duplex = 0;
    int leadingEdge = -1;  // -1 none
};

// Page size, media colour and type, input slot, output type, duplex, copies and collation.
void AddPaperAndMedia(MediaRun& run);
// Page delivery, job offset and the finishing items.
void AddDeliveryAndFinishing(MediaRun& run);
// Trapping and the enhancements.
void AddImageProcessing(MediaRun& run);
// The combined request with its one-by-one retry (once per job), the page-level request for the
// pages after the first, the third marker block and the feed-edge line.
void QueueMediaBlocks(MediaRun& run);

// The combined image-processing entry: one copy of the page device's details, every chosen change
// applied to it; the copy starts empty on a printer whose page device has no details.
CXString ImageProcessingEntry(const MediaRun& run);

}  // namespace vcd
