// The steps of the custom-procset generator (GenerateCustomProcSetFeatures): the job and colour
// steps are in CustomProcSetGenerator.cpp, the paper, tray, cover and media steps in
// CustomProcSetPaperCode.cpp, the finishing, output-bin, rotation and slip-sheet steps in
// CustomProcSetFinishingCode.cpp. The steps share the values one run works out for the later ones.
#pragma once

#include "renps/insertion/TPSInsertionCode.h"

#include "t2util/DataModelIds.h"

class AttributeBytesIndexedList;
class InsertionQueue;
class MsFeatureManager;
class ProductData;
class XDevmode;
class XOemPdev;

namespace procset {

// What the steps of one run read and keep for the steps after them.
struct StepContext {
    HANDLE printer;
    XOemPdev& pdev;
    XDevmode& settings;
    MsFeatureManager& features;
    InsertionQueue& queue;
    TPSInsertionCode& code;
    // The generator's job values; the media-type step replaces the job media type.
    InsertionCodeJobData& job;
    ProductData& product;
    AttributeBytesIndexedList& docProps;

    // The job's paper (tenths of a millimetre), and the tray paper the tray blocks carry: the output
    // paper's when the document's size is overridden.
    std::int32_t width = 0;
    std::int32_t length = 0;
    std::int32_t trayWidth = 0;
    std::int32_t trayLength = 0;
    bool customSize = false;
    CXString pageSizeName{};
    CXString overrideNote{};

    std::int32_t duplex = DataModelIds::VAL_UNSPECIFIED;
    std::int32_t frontCoverTray = DataModelIds::VAL_TRAY_AUTO_SELECT;
    std::int32_t frontCoverImaging = DataModelIds::VAL_COVER_BLANK;
    bool bookletLayout = false;
    bool autoFeed = false;
    bool mediaTypeQueued = false;
    bool colorQueued = false;
    bool colorGate = false;
};

// Queues text (when it is not empty) as one insertion; AddOrReplaceInsertion's answer, false for an
// empty text.
bool Queue(InsertionQueue& queue, std::int32_t featureId, const CXString& text, std::int32_t section,
           std::int32_t repeatType = REPEAT_ONCE_PER_CHANGE);
// A text at the set-up, once per change, as insertion 0.
void QueueAtSetup(const StepContext& step, const CXString& text);
// A feature block at the set-up.
void QueueBlock(const StepContext& step, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code);
// The product's PostScript command for a feature's value and key, as text; false without one.
bool ProductCommand(const StepContext& step, std::int32_t featureId, std::int32_t valueId, const CXString& key,
                    CXString& text);
bool ProductCommand(const StepContext& step, std::int32_t featureId, std::int32_t valueId, CXString& text);
// A length in tenths of a millimetre as whole points ("595" for 2100).
CXString Points(std::int32_t tenthMillimetres);

// Part of the paper, tray, cover and media steps.
void SelectPaper(StepContext& step);
void AddCovers(StepContext& step);
void AddBookletMediaSelection(StepContext& step);
void AddBodyTrays(StepContext& step);
void AddMediaTypeAndTabs(StepContext& step);
void AddMediaColorAndRearm(StepContext& step);
void AddPageSize(StepContext& step);
void AddDuplexAndFeedEdge(StepContext& step);

// The finishing, output-bin, rotation and slip-sheet steps.
void AddFinishing(StepContext& step);
void AddOutputBin(StepContext& step);
void AddPageRotation(StepContext& step);
void AddSlipSheets(StepContext& step);

// The staple placement a position keyword asks for: the leading edge, the staple location and the
// key of the product's command ("TOPLEFT" gives 1, 0, "top-left"; an unknown keyword 0, 0, empty).
struct StaplePlacement {
    int leadingEdge;
    int location;
    const char16_t* key;
};
StaplePlacement StaplePlacementOf(const CXString& keyword);

}  // namespace procset
