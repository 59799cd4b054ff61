// The basic generator of controller family 8432: these printers take three job features from the
// stream, each a standard DSC feature block (duplex, copies, page size). When the job ticket carries
// the settings, duplex is left to the ticket and the stream asks for a single copy.
#include "renps/insertion/TPSInsertionCode.h"

#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/SimpleGenerators.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "t2util/ProductData.h"
#include "t2wf/LoadedWorkflowObject.h"

using namespace DataModelIds;

namespace {

constexpr char16_t kGeneratorMethod[] = u"TPSInsertionCode::GenerateBasicFeatures";

void Queue(InsertionQueue& queue, std::int32_t featureId, const CXString& text, std::int32_t section)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, featureId, text, section, REPEAT_ONCE_PER_CHANGE, 0))
        queue.AddOrReplaceInsertion(record);
}

}  // namespace

void TPSInsertionCode::GenerateBasicFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                             MsFeatureManager& features, InsertionQueue& queue)
{
    Step(u"GenerateBasicFeatures");
    // A job to be held under a passcode it does not have would print openly, or be held under a
    // code nobody chose: it is not sent.
    RequireHeldJobPasscode(pdev, settings, kGeneratorMethod);

    AddDriverInfoComments(printer, queue, features);

    const bool ticketSettings = settings.GetBooleanValueFromAttributeBytes(FEAT_SEND_JOB_TICKET);
    const bool booklet = settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);

    if (!ticketSettings || booklet) {
        CXString block;
        switch (settings.GetOptionValueFromAttributeBytes(FEAT_SIDES_IMAGED)) {
            case VAL_SIMPLEX:
                block = MakeFeatureBlock(CXString(u"Duplex"), CXString(u"Simplex"),
                                         CXString(u"<< /Duplex false /Tumble false >> setpagedevice"));
                break;
            case VAL_DUPLEX_LONG_EDGE:
                block = MakeFeatureBlock(CXString(u"Duplex"), CXString(u"TwoSidedLongEdge"),
                                         CXString(u"<< /Duplex true /Tumble false >> setpagedevice"));
                break;
            case VAL_DUPLEX_SHORT_EDGE:
                block = MakeFeatureBlock(CXString(u"Duplex"), CXString(u"TwoSidedShortEdge"),
                                         CXString(u"<< /Duplex true /Tumble true >> setpagedevice"));
                break;
            default:
                break;
        }
        Queue(queue, FEAT_MS_INTERNAL_SIDES_IMAGED, block, FeatureCodePoint);
    }

    if (settings.GetOptionValueFromAttributeBytes(FEAT_COPY_COUNT_SOURCE) != VAL_COPIES_NOT_IN_STREAM) {
        const CXString copies =
            ticketSettings
                ? MakeFeatureBlock(CXString(u"NumCopies"), CXString(u"1"),
                                   CXString(u"% See Job Ticket for real copy count.  Force to 1 here:\n"
                                            u"/languagelevel where {pop languagelevel}{1} ifelse\n"
                                            u"2 ge { <</NumCopies 1>> setpagedevice }{ userdict /#copies 1 put } "
                                            u"ifelse"))
                : MakeNonPpdFeatureBlock(CXString(u"NumCopies"),
                                         CXString::Formatted(u"%d", GetPrinterCopyCount(pdev, features)),
                                         CXString(u"/languagelevel where {pop languagelevel}{1} ifelse\n"
                                                  u"2 ge { 1 dict dup /NumCopies 4 -1 roll put setpagedevice }{ "
                                                  u"userdict /#copies 3 -1 roll put } ifelse"));
        Queue(queue, 0, copies, PSINJECT_BEGINSETUP);
    }

    const int orientation = GetEffectiveOrientation(settings, features);
    if (pdev.GetPageCount() == 1)
        pdev.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation);

    bool rotate = ShouldRotatePage(&Product(), settings, features, pdev, printer, false);

    auto [paper, custom, envelope, sizeKeyword, note] = SelectJobPaperSize(printer, features);
    const CXString width = PaperPointsText(paper.width);
    const CXString length = PaperPointsText(paper.length);
    const CXString pageSize =
        custom ? MakeFeatureBlock(CXString(u"CustomPageSize"), CXString(u"Custom"),
                                  CXString::Formatted(u"%s %s \n    2 dict begin\n               2 array astore\n"
                                                      u"               /PageSize exch def\n"
                                                      u"               /ImagingBBox null def\n"
                                                      u"               currentdict\n       end\n       setpagedevice\n",
                                                      width, length))
               : MakeFeatureBlock(CXString(u"PageSize"), sizeKeyword,
                                  CXString::Formatted(u"%s\n\t(<<) cvx exec /PageSize [%s %s] /ImagingBBox null (>>) "
                                                      u"cvx exec setpagedevice",
                                                      note, width, length));
    Queue(queue, FEAT_MS_INTERNAL_PAPER_SIZE, pageSize, FeatureCodePoint);

    AddPageTurn(pdev, settings, queue, features, Dimension(paper.width, Dimension::TenthMillimeter),
                Dimension(paper.length, Dimension::TenthMillimeter), rotate,
                BookletTurnsPortraitPages(settings, features, orientation));
}
