// TPSInsertionCode: one generation of the insertion set. Made for the loaded workflow object at the
// injection point that generates, initialised from the job's settings, the product data and the
// user name, it dispatches to the generator of the product's controller family, which turns the
// job's settings into PdlInsertion records in the PDEV's queue.
//
// The job values, the generators and the PJL headers come with their own work; until then a
// generation adds nothing and every step answers that it did its part.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"

class ApplicationFeatureServices;
class InsertionQueue;
class LoadedWorkflowObject;
class MsFeatureManager;
class XDevmode;
class XOemPdev;

class TPSInsertionCode {
public:
    explicit TPSInsertionCode(LoadedWorkflowObject* workflow);
    ~TPSInsertionCode();
    TPSInsertionCode(const TPSInsertionCode&) = delete;
    TPSInsertionCode& operator=(const TPSInsertionCode&) = delete;

    // Gathers the job's values for the generation.
    void Initialize(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                    InsertionQueue& queue, const CXString& userName, ApplicationFeatureServices* services);
    // The controller family's feature code; always true.
    bool GenerateFamilyFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                                InsertionQueue& queue);
    // The PJL job start, the begin and end comments and the hold header of the products that take them.
    bool WritePjlJobStart(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue);
    // pjl chooses the PJL-comment form of the markers.
    bool WriteBeginComment(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                           InsertionQueue& queue, bool pjl);
    bool AddPjlHoldHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                          InsertionQueue& queue);
    bool WriteEndComment(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                         InsertionQueue& queue, bool pjl);
    // The per-page diagnostics at the page set-up point (no stream output).
    void ReportPageDiagnostics(HANDLE printer, XOemPdev& pdev, XDevmode& settings, MsFeatureManager& features,
                               ApplicationFeatureServices* services);

private:
    [[maybe_unused]] LoadedWorkflowObject* workflow_;
};
