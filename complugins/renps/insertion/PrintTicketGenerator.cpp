// The print-ticket generator: the products whose settings travel in the job ticket, of any family.
// The stream carries a short PJL wrapper (print-ticket level 1 and above) and one page-level block
// with the page-device requests that must follow the page, asked for in one setpagedevice and, when
// the printer refuses that, once more one value at a time.
#include "renps/insertion/TPSInsertionCode.h"

#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/PageDeviceSteps.h"
#include "renps/insertion/SimpleGenerators.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Number.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"

using namespace DataModelIds;

namespace {

constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GeneratePrintTicketFeatures";
// The queue's id of the third marker block, so that a later generation replaces it.
constexpr std::int32_t kMarkerCommentsFeatureId = -2000;

// One page-device request: its part of the common dictionary and its request of its own.
struct Request {
    CXString dictionary;
    CXString fallback;
};

void Queue(InsertionQueue& queue, std::int32_t featureId, const CXString& text, std::int32_t section,
           std::int32_t repeatType)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, repeatType, 0))
        queue.AddOrReplaceInsertion(record);
}

// A value's name as the content of a PostScript string.
CXString ValueName(std::int32_t value)
{
    return pagedevice::PostScriptStringText(ValueId(value).GetAsCpssString());
}

// A named request of the common form: "%%BeginFeature: *<title> <name>" and "(<name>)" after key.
Request NamedRequest(const char16_t* title, const char16_t* key, const CXString& name)
{
    return {CXString::Formatted(u"\n\t%%%%BeginFeature: *%s %s\n\t/%s (%s)\n", title, name, key, name),
            CXString::Formatted(u"\n\tfeaturebegin{<< /%s (%s) >> setpagedevice}featurecleanup", key, name)};
}

Request InputSlotRequest(const CXString& slot)
{
    return {CXString::Formatted(u"\n\t%%%%BeginFeature: *InputSlot %s\n\t(%s) talvo$MediaInputTray\n", slot, slot),
            CXString::Formatted(u"\n\tfeaturebegin{<< (%s) talvo$MediaInputTray >> setpagedevice}featurecleanup",
                                slot)};
}

}  // namespace

void TPSInsertionCode::GeneratePrintTicketFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                                   MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GeneratePrintTicketFeatures");
    // A job to be held under a passcode it does not have would be held under a code nobody chose:
    // it is not sent.
    RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);
    ProductData& product = Product();
    AttributeBytesIndexedList& docProps = settings.GetDocPropAttributeBytesIndexedList();

    if (Number::GetDoubleValue(product.GetInfo(CXString(u"TCPT_SUPPORT"))) >= 1.0) {
        Queue(queue, 0, CXString(u"\x1b%-12345X@PJL JOB\n"), PjlProloguePoint, REPEAT_ONCE_PER_CHANGE);
        Queue(queue, 0, CXString(u"@PJL ENTER LANGUAGE = POSTSCRIPT\n"), PSINJECT_BEGINSTREAM, REPEAT_ONCE_PER_CHANGE);
        Queue(queue, 0, CXString(u"\x1b%-12345X@PJL EOJ\n\x1b%-12345X"), PSINJECT_ENDSTREAM, REPEAT_ONCE_PER_CHANGE);
    }

    auto [paper, custom, envelope, sizeKeyword, note] = SelectJobPaperSize(printer, features);
    // A fitted page is printed on the output paper: its kind decides the envelope rule.
    if (IsFitToPageActive(printer, settings, &pdev))
        envelope = ResolveJobPaperSizes(printer, settings).outputPaper.kind == PAGE_SIZE_TYPE_ENVELOPE;

    const CXString width = PaperPointsText(paper.width);
    const CXString length = PaperPointsText(paper.length);
    if (!note.IsEmpty())
        note += CXString(u"\n\t");
    const char16_t* customFlag = custom ? u"true" : u"false";
    const Request pageSize{
        CXString::Formatted(u"\n\t%%%%BeginFeature: *PageSize %s\n\t%s/PageSize [%s %s] /CustomPageSize %s\n",
                            sizeKeyword, note, width, length, customFlag),
        CXString::Formatted(
            u"\n\tfeaturebegin{<< /PageSize [%s %s] /CustomPageSize %s >> setpagedevice}featurecleanup", width,
            length, customFlag)};

    // An envelope's paper on a tray without a media type of its own is an envelope, for the rest of
    // the run too.
    if (envelope && !job_.trayHasConfiguredMediaType)
        job_.mediaType = VAL_MEDIA_TYPE_ENVELOPE;
    Request mediaType;
    if (job_.mediaType == VAL_UNSPECIFIED) {
        mediaType = {CXString(u"\n\t%%BeginFeature: *Media Type Auto-Select\n\t/MediaType null\n"),
                     CXString(u"\n\tfeaturebegin{<< /MediaType null >> setpagedevice}featurecleanup")};
    } else {
        CXString name;
        if (job_.mediaType < VAL_FIRST_RUN_TIME_VALUE) {
            name = ValueName(job_.mediaType);
        } else {
            // A media type of the printer's own list, known by its name.
            AttributeBytesIndexedList outputPaper;
            AttributeBytesIndexedList media;
            CXString own;
            if (docProps.GetCollection(FEAT_OUTPUT_PAPER, outputPaper) && outputPaper.GetCollection(FEAT_MEDIA, media))
                media.GetOptionValueOrNewId(FEAT_MEDIA_TYPE, &own);
            name = pagedevice::PostScriptStringText(own);
        }
        mediaType = NamedRequest(u"Media Type", u"MediaType", name);
    }

    Request collation;
    if (!settings.GetBooleanValueFromAttributeBytes(FEAT_SEND_JOB_TICKET)) {
        collation = GetCollationValue(pdev, features) == VAL_COLLATED
                        ? Request{CXString(u"\n\t%%BeginFeature: *Collation On\n\t/Collate true\n"),
                                  CXString(u"\n\tfeaturebegin{<< /Collate true >> setpagedevice}featurecleanup")}
                        : Request{CXString(u"\n\t%%BeginFeature: *Collation Off\n\t/Collate false\n"),
                                  CXString(u"\n\tfeaturebegin{<< /Collate false >> setpagedevice}featurecleanup")};
    }

    const Request mediaColor =
        job_.mediaColor == VAL_UNSPECIFIED
            ? Request{CXString(u"\n\t%%BeginFeature: *Media Color Auto-Select\n\t/MediaColor null\n"),
                      CXString(u"\n\tfeaturebegin{<< /MediaColor null >> setpagedevice}featurecleanup")}
            : NamedRequest(u"Media Color", u"MediaColor", ValueName(job_.mediaColor));

    AttributeBytesIndexedList media;
    docProps.GetCollection(FEAT_MEDIA, media);
    Request inputSlot;
    if (media.GetOptionValue(FEAT_MANUAL_FEED) == VAL_MANUAL_FEED_ON) {
        inputSlot = {CXString(u"\n\t%%BeginFeature: *InputSlot manual-check\n\t(manual-check) talvo$MediaInputTray\n"),
                     CXString(u"\n\tfeaturebegin{<< (manual-check) talvo$MediaInputTray >> "
                              u"setpagedevice}featurecleanup")};
    } else if (job_.tray == VAL_UNSPECIFIED || job_.tray == VAL_TRAY_AUTO_SELECT) {
        inputSlot = {CXString(u"\n\t%%BeginFeature: *InputSlot Automatic\n\t(automatic) talvo$MediaInputTray\n"),
                     CXString(u"\n\tfeaturebegin{<< (automatic) talvo$MediaInputTray >> setpagedevice}featurecleanup")};
    } else {
        inputSlot = InputSlotRequest(ValueName(job_.tray));
    }

    Request imageQuality;
    const std::int32_t quality = settings.GetOptionValueFromAttributeBytes(FEAT_PRINT_QUALITY);
    if (quality != VAL_UNSPECIFIED) {
        const CXString name = ValueName(quality);
        imageQuality = {
            CXString::Formatted(u"\n\t%%%%BeginFeature: *Image Quality %s\n\t/PostRenderingEnhance true\n"
                                u"\t/PostRenderingEnhanceDetails currentpagedevice\n\t1 index get 1 dict copy\n"
                                u"\tdup /Type 33 put\n\tdup /OutputMode (%s) put\n",
                                name, name),
            CXString::Formatted(u"\n\tfeaturebegin{<< /PostRenderingEnhance true /PostRenderingEnhanceDetails "
                                u"currentpagedevice 1 index get 1 dict copy dup /Type 33 put dup /OutputMode (%s) "
                                u"put >> setpagedevice}featurecleanup",
                                name)};
    }

    Request colorModel;
    if (job_.devmodeColorMode != VAL_UNSPECIFIED) {
        const char16_t* model = job_.devmodeColorMode == VAL_COLOR_MODE_COLOR ? u"DeviceCMYK" : u"DeviceGray";
        colorModel = {
            CXString::Formatted(u"\n\t%%%%BeginFeature: *Output Color Mode %s\n\t /ProcessColorModel /%s\n", model,
                                model),
            CXString::Formatted(u"\n\tfeaturebegin{<< /ProcessColorModel /%s>> setpagedevice}featurecleanup", model)};
    }

    // The duplex comments have no colon after "BeginFeature", as the printer has always had them.
    const int duplexValue = features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    Request duplex;
    switch (duplexValue) {
        case VAL_SIMPLEX:
            duplex = {CXString(u"\n\t%%BeginFeature *Duplex None\n\t/Duplex false /Tumble false\n"),
                      CXString(u"\n\tfeaturebegin{<< /Duplex false /Tumble false >> setpagedevice}featurecleanup")};
            break;
        case VAL_DUPLEX_LONG_EDGE:
            duplex = {CXString(u"\n\t%%BeginFeature *Duplex DuplexNoTumble\n\t/Duplex true /Tumble false\n"),
                      CXString(u"\n\tfeaturebegin{<< /Duplex true /Tumble false >> setpagedevice}featurecleanup")};
            break;
        case VAL_DUPLEX_SHORT_EDGE:
            duplex = {CXString(u"\n\t%%BeginFeature *Duplex DuplexTumble\n\t/Duplex true /Tumble true\n"),
                      CXString(u"\n\tfeaturebegin{<< /Duplex true /Tumble true >> setpagedevice}featurecleanup")};
            break;
        default:
            break;
    }

    const int orientation = GetEffectiveOrientation(settings, features);
    if (pdev.GetPageCount() == 1)
        pdev.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation);

    // A failure inside the dictionary leaves the dictionary's own mark above the block's, so the
    // retry clears down to a marker of the block's own: the stack is as it was either way.
    PrepareMarkerComments(printer, settings);
    CXString block(u"\n% *Page-Level Media Commands\n(talvo$PageLevelMediaCommands) mark {\n<<\n\n");
    block += job_.markerComments[0];
    const Request* const requests[] = {&collation, &pageSize,  &mediaType,    &mediaColor,
                                       &inputSlot, &duplex,    &imageQuality, &colorModel};
    for (const Request* request : requests)
        block += request->dictionary;
    block += CXString(u">> setpagedevice\n} stopped { {(talvo$PageLevelMediaCommands) eq {exit} if} loop\n"
                      u"(setpagedevice failed, retrying one value at a time.) =\n");
    block += job_.markerComments[1];
    for (const Request* request : requests)
        block += request->fallback;
    block += CXString(u"\n} {pop pop} ifelse\n% *Page-Level Media Commands\n");
    Queue(queue, FEAT_MS_INTERNAL_PAPER_SIZE, block, FeatureCodePoint, REPEAT_ONCE_PER_CHANGE);

    Queue(queue, kMarkerCommentsFeatureId, job_.markerComments[2], PSINJECT_BEGINPAGESETUP,
          duplexValue == VAL_SIMPLEX ? REPEAT_EVERY_NUP_SHEET : REPEAT_EVERY_PHYSICAL_SHEET);

    bool rotate = ShouldRotatePageForPrintTicket(&product, settings, features, pdev, printer, false);
    AddPageTurn(pdev, settings, queue, features, Dimension(paper.width, Dimension::TenthMillimeter),
                Dimension(paper.length, Dimension::TenthMillimeter), rotate,
                BookletTurnsPortraitPages(settings, features, orientation));

    AddDriverInfoComments(printer, queue, features);
}
