// The paper a job really uses: the document's (the public DEVMODE's) or the output paper the user
// chose to print on, with its PostScript page-size name and the comment that tells the reader of
// the job that the document's size is overridden.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "platform/WinTypes.h"
#include "t2util/CXString.h"

class MsFeatureManager;
class XDevmode;

// Both candidates: the output paper (FEAT_OUTPUT_PAPER > FEAT_MEDIA) and the DEVMODE's paper, each
// taken from the printer's paper records when one matches (custom := false), else made from its
// dimensions (a PAGE_SIZE_TYPE_CUSTOM record, custom := true; false for both when the paper list
// cannot be read). The names are the Adobe names of the page-size dictionary, "Unknown" when it
// has none. override: the output-size mode overrides the document's size with an output paper of
// known dimensions; note is then the comment line "% Note: ... (name):", without line end.
void ResolveJobPaperSizes(HANDLE printer, XDevmode& settings, bool& override, PaperDatabaseRecord& outputPaper,
                          PaperDatabaseRecord& devmodePaper, bool& outputPaperCustom, bool& devmodePaperCustom,
                          CXString& outputPaperName, CXString& devmodePaperName, CXString& note);

// The same answers in one value, for callers that want only some of them.
struct JobPaperSizes {
    bool override = false;
    PaperDatabaseRecord outputPaper;
    PaperDatabaseRecord devmodePaper;
    bool outputPaperCustom = false;
    bool devmodePaperCustom = false;
    CXString outputPaperName;
    CXString devmodePaperName;
    CXString note;
};
JobPaperSizes ResolveJobPaperSizes(HANDLE printer, XDevmode& settings);

// The one the generators request: the output paper for an overridden N-up job (and no note), else
// the DEVMODE's paper, named after the output paper when overridden. isEnvelopeKind: the record is
// of kind PAGE_SIZE_TYPE_ENVELOPE.
void SelectJobPaperSize(HANDLE printer, MsFeatureManager& features, PaperDatabaseRecord& record, bool& isCustom,
                        bool& isEnvelopeKind, CXString& pageSizeName, CXString& note);

// The same in one value, in the order of the out-parameters.
struct SelectedJobPaper {
    PaperDatabaseRecord record;
    bool isCustom = false;
    bool isEnvelopeKind = false;
    CXString pageSizeName;
    CXString note;
};
SelectedJobPaper SelectJobPaperSize(HANDLE printer, MsFeatureManager& features);
