// The generic-driver generator of product PM12 (family 8430): six standard page-device requests in
// one block (collation, page size, media class, tray position, duplex, process colour model), with
// nothing the printer would have to hold resident.
#include "renps/insertion/TPSInsertionCode.h"

#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/PageDeviceSteps.h"
#include "renps/insertion/SimpleGenerators.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ProductData.h"

using namespace DataModelIds;

namespace {

constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GenerateGenericDriverFeatures";

struct MediaClass {
    std::int32_t mediaType;
    const char16_t* name;
};

constexpr MediaClass kMediaClasses[] = {
    {VAL_MEDIA_TYPE_PLAIN, u"Paper"},
    {VAL_MEDIA_TYPE_TRANSPARENCY, u"Transparency"},
    {VAL_MEDIA_TYPE_LABELS, u"Label"},
    {VAL_MEDIA_TYPE_ENVELOPE, u"Envelope"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT, u"HeavyPaper"},
    {VAL_MEDIA_TYPE_OTHER, u"Special"},
    {VAL_MEDIA_TYPE_CARDSTOCK, u"ThinCardStock"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"CoatedPaper"},
    {VAL_MEDIA_TYPE_LETTERHEAD, u"Letterhead"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"CardStock"},
    {VAL_MEDIA_TYPE_PHOTO, u"PhotoPaper"},
    {VAL_MEDIA_TYPE_COLORED, u"ColoredPaper"},
    {VAL_MEDIA_TYPE_PUNCHED, u"Prepunched"},
    {VAL_MEDIA_TYPE_PREPRINTED, u"Preprinted"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"ThickCardStock"},
};

struct TrayPosition {
    std::int32_t tray;
    const char16_t* position;
};

constexpr TrayPosition kTrayPositions[] = {
    {VAL_TRAY_1, u"0"}, {VAL_TRAY_2, u"1"}, {VAL_TRAY_3, u"2"},
    {VAL_TRAY_4, u"3"}, {VAL_TRAY_5, u"4"}, {VAL_TRAY_6, u"5"},
};

// The media class of a media type, as the content of a PostScript string.
CXString MediaClassName(XDevmode& settings, std::int32_t mediaType)
{
    for (const MediaClass& row : kMediaClasses) {
        if (row.mediaType == mediaType)
            return CXString(row.name);
    }
    if (mediaType >= VAL_MEDIA_TYPE_USER_FIRST && mediaType <= VAL_MEDIA_TYPE_USER_LAST)
        return CXString::Formatted(u"custom-media-type-%d", mediaType - VAL_MEDIA_TYPE_USER_FIRST + 1);
    // The printer's own name for it, as the output paper holds it.
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    CXString name;
    if (settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_OUTPUT_PAPER, outputPaper) &&
        outputPaper.GetCollection(FEAT_MEDIA, media))
        media.GetOptionValueOrNewId(FEAT_MEDIA_TYPE, &name);
    return pagedevice::PostScriptStringText(name);
}

}  // namespace

void TPSInsertionCode::GenerateGenericDriverFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                     MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateGenericDriverFeatures");
    // A job to be held under a passcode it does not have would print openly, or be held under a
    // code nobody chose: it is not sent.
    RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);

    auto [paper, custom, envelope, sizeKeyword, note] = SelectJobPaperSize(printer, features);
    const CXString pageSize =
        CXString::Formatted(u"\n\tfeaturebegin{<< /PageSize [%s %s] >> setpagedevice}featurecleanup",
                            PaperPointsText(paper.width), PaperPointsText(paper.length));

    const CXString mediaClass =
        job_.mediaType == VAL_UNSPECIFIED
            ? CXString(u"\n\tfeaturebegin{<< /MediaClass null >> setpagedevice}featurecleanup")
            : CXString::Formatted(u"\n\tfeaturebegin{<< /MediaClass (%s) >> setpagedevice}featurecleanup",
                                  MediaClassName(settings, job_.mediaType));

    const CXString collation =
        GetCollationValue(pdev, features) == VAL_COLLATED
            ? CXString(u"\n\tfeaturebegin{<< /Collate true >> setpagedevice}featurecleanup")
            : CXString(u"\n\tfeaturebegin{<< /Collate false >> setpagedevice}featurecleanup");

    // Automatic selection, also for a tray without a position of its own (the bypass tray): an
    // empty position would make the request fail on the printer.
    CXString tray(u"\n\tfeaturebegin{<< /MediaPosition null /TraySwitch true >> setpagedevice}featurecleanup");
    for (const TrayPosition& row : kTrayPositions) {
        if (row.tray == job_.tray)
            tray = CXString::Formatted(
                u"\n\tfeaturebegin{<< /MediaPosition %s /TraySwitch false >> setpagedevice}featurecleanup",
                row.position);
    }

    CXString colorModel;
    if (job_.devmodeColorMode != VAL_UNSPECIFIED)
        colorModel =
            CXString::Formatted(u"\n\tfeaturebegin{<< /ProcessColorModel /%s>> setpagedevice}featurecleanup",
                                job_.devmodeColorMode == VAL_COLOR_MODE_COLOR ? u"DeviceCMYK" : u"DeviceGray");

    CXString duplex;
    switch (features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED)) {
        case VAL_SIMPLEX:
            duplex = CXString(u"\n\tfeaturebegin{<< /Duplex false /Tumble false >> setpagedevice}featurecleanup");
            break;
        case VAL_DUPLEX_LONG_EDGE:
            duplex = CXString(u"\n\tfeaturebegin{<< /Duplex true /Tumble false >> setpagedevice}featurecleanup");
            break;
        case VAL_DUPLEX_SHORT_EDGE:
            duplex = CXString(u"\n\tfeaturebegin{<< /Duplex true /Tumble true >> setpagedevice}featurecleanup");
            break;
        default:
            break;
    }

    const CXString block = CXString::Formatted(
        u"\t\t\t\t  \n\t\t\t\t  %% *Basic PostScript Commands\n\t\t\t\t  %s%s%s%s%s%s\n\n", collation, pageSize,
        mediaClass, tray, duplex, colorModel);
    PdlInsertion record;
    if (MakeInsertionFromText(record, FEAT_MS_INTERNAL_PAPER_SIZE, block, FeatureCodePoint,
                              REPEAT_ONCE_PER_CHANGED_GENERATION, 0))
        queue.AddOrReplaceInsertion(record);

    bool rotate = ShouldRotatePage(&Product(), settings, features, pdev, printer, false);
    // The booklet's imposition turns the pages itself.
    AddPageTurn(pdev, settings, queue, features, Dimension(paper.width, Dimension::TenthMillimeter),
                Dimension(paper.length, Dimension::TenthMillimeter), rotate,
                settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET));

    AddDriverInfoComments(printer, queue, features);
}
