#include "renps/insertion/JobPaperSize.h"

#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "msdevmode/PaperFixup.h"

#include "platform/DevMode.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <cmath>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr std::uint16_t kCustomPaper = 256;  // DMPAPER_USER

PaperDatabaseRecord StartRecord(std::int32_t width, std::int32_t length)
{
    PaperDatabaseRecord record;
    record.msPaperId = kCustomPaper;
    record.formNumber = kCustomPaper;
    record.width = width;
    record.length = length;
    record.pageSizeValue = VAL_UNSPECIFIED;
    record.kind = PAGE_SIZE_TYPE_CUSTOM;
    return record;
}

std::int32_t TenthsOfAMillimetre(const Dimension& dimension)
{
    return static_cast<std::int32_t>(std::floor(dimension.GetValue(Dimension::TenthMillimeter) + 0.499999));
}

bool IsListedKind(std::int32_t kind)
{
    return kind == PAGE_SIZE_TYPE_STANDARD || kind == PAGE_SIZE_TYPE_ENVELOPE || kind == PAGE_SIZE_TYPE_NAMED_FORM;
}

CXString AdobeName(PageSizeDictionary& dictionary, int value)
{
    PageSizeDictionaryEntry* entry = dictionary.GetPageSizeEntryRef(ValueId(static_cast<tagValueEnum>(value)));
    return entry != nullptr ? entry->GetAdobeNameString() : CXString();
}

}  // namespace

void ResolveJobPaperSizes(HANDLE printer, XDevmode& settings, bool& override, PaperDatabaseRecord& outputPaper,
                          PaperDatabaseRecord& devmodePaper, bool& outputPaperCustom, bool& devmodePaperCustom,
                          CXString& outputPaperName, CXString& devmodePaperName, CXString& note)
{
    outputPaperName = u"Unknown";
    devmodePaperName = u"Unknown";
    note.Empty();
    outputPaperCustom = true;
    devmodePaperCustom = true;

    int outputValue = VAL_UNSPECIFIED;
    bool dimensionsFound = false;
    Dimension width(0, Dimension::TenthMillimeter);
    Dimension length(0, Dimension::TenthMillimeter);
    AttributeBytesIndexedList paper;
    AttributeBytesIndexedList media;
    if (settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_OUTPUT_PAPER, paper) &&
        paper.GetCollection(FEAT_MEDIA, media)) {
        outputValue = media.GetOptionValueOrNewId(FEAT_PAGE_SIZE);
        dimensionsFound = media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length);
    }
    override = settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE) == VAL_OUTPUT_SIZE_OVERRIDE &&
               dimensionsFound;

    const DEVMODEW* devmode = settings.GetDevmode();
    outputPaper = StartRecord(dimensionsFound ? TenthsOfAMillimetre(width) : 0,
                              dimensionsFound ? TenthsOfAMillimetre(length) : 0);
    devmodePaper = StartRecord(devmode != nullptr ? devmode->dmPaperWidth : 0,
                               devmode != nullptr ? devmode->dmPaperLength : 0);

    std::vector<PaperDatabaseRecord> records;
    MSDeviceCapabilities capabilities;
    const HRESULT hr = capabilities.GetPaperDatabaseCachedDeviceCapabilitiesVector(printer, &settings, records);
    if (hr == E_FAIL) {
        outputPaperCustom = false;
        devmodePaperCustom = false;
    } else if (SUCCEEDED(hr)) {
        const bool devmodeLooksUp = devmode != nullptr &&
                                    !IsCustomPaperSizeDevmode(devmode, settings.GetDevmodeLength()) &&
                                    (devmode->dmFields & DM_PAPERSIZE) != 0;
        bool outputTaken = false;
        bool devmodeTaken = false;
        for (const PaperDatabaseRecord& record : records) {
            if (!IsListedKind(record.kind))
                continue;
            if (!outputTaken && record.pageSizeValue == outputValue) {
                outputPaper = record;
                outputPaperCustom = false;
                outputTaken = true;
            }
            if (devmodeLooksUp && !devmodeTaken && record.msPaperId == static_cast<std::uint16_t>(devmode->dmPaperSize)) {
                devmodePaper = record;
                devmodePaperCustom = false;
                devmodeTaken = true;
            }
        }
    }

    const std::unique_ptr<PageSizeDictionary> dictionary =
        DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
    if (dictionary->Exists(ValueId(static_cast<tagValueEnum>(outputValue))))
        outputPaperName = AdobeName(*dictionary, outputValue);
    if (devmodePaper.pageSizeValue != VAL_UNSPECIFIED &&
        dictionary->Exists(ValueId(static_cast<tagValueEnum>(devmodePaper.pageSizeValue)))) {
        devmodePaperName = AdobeName(*dictionary, devmodePaper.pageSizeValue);
    } else if (devmode != nullptr) {
        const std::vector<PageSizeDictionaryEntry*> entries =
            dictionary->GetPageSizeEntryRefs(Dimension(devmode->dmPaperWidth, Dimension::TenthMillimeter),
                                             Dimension(devmode->dmPaperLength, Dimension::TenthMillimeter));
        if (!entries.empty())
            devmodePaperName = entries.front()->GetAdobeNameString();
    }

    if (override)
        note.Format(u"%% Note: The following size will be overridden by the output paper size (%s):", outputPaperName);
}

JobPaperSizes ResolveJobPaperSizes(HANDLE printer, XDevmode& settings)
{
    JobPaperSizes sizes;
    ResolveJobPaperSizes(printer, settings, sizes.override, sizes.outputPaper, sizes.devmodePaper,
                         sizes.outputPaperCustom, sizes.devmodePaperCustom, sizes.outputPaperName,
                         sizes.devmodePaperName, sizes.note);
    return sizes;
}

void SelectJobPaperSize(HANDLE printer, MsFeatureManager& features, PaperDatabaseRecord& record, bool& isCustom,
                        bool& isEnvelopeKind, CXString& pageSizeName, CXString& note)
{
    XDevmode* settings = features.GetSettingsReader();
    const JobPaperSizes sizes = ResolveJobPaperSizes(printer, *settings);
    if (features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_NUP) > VAL_NUP_1 && sizes.override) {
        record = sizes.outputPaper;
        pageSizeName = sizes.outputPaperName;
        isCustom = sizes.outputPaperCustom;
        note.Empty();
    } else {
        record = sizes.devmodePaper;
        isCustom = sizes.devmodePaperCustom;
        pageSizeName = sizes.override ? sizes.outputPaperName : sizes.devmodePaperName;
        note = sizes.note;
    }
    isEnvelopeKind = record.kind == PAGE_SIZE_TYPE_ENVELOPE;
}

SelectedJobPaper SelectJobPaperSize(HANDLE printer, MsFeatureManager& features)
{
    SelectedJobPaper paper;
    SelectJobPaperSize(printer, features, paper.record, paper.isCustom, paper.isEnvelopeKind, paper.pageSizeName,
                       paper.note);
    return paper;
}
