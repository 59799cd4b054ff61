// The output, finishing, media, colour and rendering code of the page-device generator
// (GeneratePageDeviceDictionaryFeatures): one function per kind of feature, each queueing its blocks
// in the order the generator's run needs them.
#pragma once

#include "renps/insertion/TPSInsertionCode.h"

class InsertionQueue;
class MsFeatureManager;
class XDevmode;
class XOemPdev;

namespace pagedevice {

// What every step reads besides the settings.
struct StepContext {
    HANDLE printer;
    XOemPdev& pdev;
    XDevmode& settings;
    MsFeatureManager& features;
    InsertionQueue& queue;
    TPSInsertionCode& code;
    const InsertionCodeJobData& job;
};

// A feature block at the set-up, once per change.
void QueueBlock(const StepContext& step, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code);
// Outside text as the content of a PostScript string literal (the one PostScript-string writer).
CXString PostScriptStringText(const CXString& text);

void AddOutputBin(const StepContext& step);
void AddFinishing(const StepContext& step);
void AddCoverPages(const StepContext& step);
void AddSlipSheets(const StepContext& step);
void AddSizeMismatchPolicy(const StepContext& step);
void AddJobOffset(const StepContext& step);
void AddCollation(const StepContext& step);
void AddImageSmoothing(const StepContext& step);
void AddMediaTray(const StepContext& step);
void AddManualFeed(const StepContext& step);
void AddMediaType(const StepContext& step);

void AddGrayscaleOutput(const StepContext& step);
void AddColorModeSwitching(const StepContext& step);
void AddColorCorrection(const StepContext& step);
void AddAdvancedColorSetup(const StepContext& step);
void AddSettingsSummary(const StepContext& step);
void AddPrinterHalftones(const StepContext& step);
void AddBlackTrapping(const StepContext& step);
void AddNeutralGray(const StepContext& step);
void AddSpotColors(const StepContext& step);
void AddJobLevelColorAdjustments(const StepContext& step);
void AddObjectColorAdjustments(const StepContext& step);
void AddColorCorrectionIntents(const StepContext& step);

}  // namespace pagedevice
