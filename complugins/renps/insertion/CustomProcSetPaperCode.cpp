// The paper, tray, cover and media steps of the custom-procset generator: the job's paper, the
// cover sheets, the trays of the body and of a printed cover (or the overrides the booklet's
// imposition applies), media type and tab stock, media colour, page size, duplex and feed edge.
#include "renps/insertion/CustomProcSetSteps.h"

#include "renps/insertion/JobPaperSize.h"
#include "renps/queue/InsertionQueue.h"

#include "capabilities/CapabilityRecords.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Number.h"
#include "t2util/ValueId.h"

using namespace DataModelIds;

namespace {

// The cover sheet's tray as the printer's cover procedure numbers it, with the block's option.
struct CoverTray {
    // The number written after /CoverSheet or /BackCoverSheet. Trays count from 1 because 0 is
    // what the None blocks and a printed front cover write.
    int sheet;
    const char16_t* option;
};

// Gives a pointer into a static table, so the result stays valid after the call. Null, as for
// automatic selection, means the tray has no cover number; AddCovers then leaves the None block in
// place.
const CoverTray* CoverTrayOf(std::int32_t tray)
{
    static constexpr CoverTray kTrays[] = {{1, u"Tray1"}, {2, u"Tray2"}, {3, u"Tray3"}, {4, u"Tray4"},
                                           {5, u"Tray5"}, {6, u"Tray6"}, {7, u"Tray7"}, {8, u"Tray8"}};
    switch (tray) {
        case VAL_TRAY_1:
            return &kTrays[0];
        case VAL_TRAY_2:
            return &kTrays[1];
        case VAL_TRAY_3:
            return &kTrays[2];
        case VAL_TRAY_4:
            return &kTrays[3];
        // The bypass tray and tray 5 share sheet 5. The booklet overrides pair the same two, as
        // manual feed.
        case VAL_TRAY_BYPASS:
        case VAL_TRAY_5:
            return &kTrays[4];
        case VAL_TRAY_6:
            return &kTrays[5];
        case VAL_TRAY_7:
            return &kTrays[6];
        case VAL_TRAY_8:
            return &kTrays[7];
        default:
            return nullptr;
    }
}

// The media position of a tray in the booklet overrides; -1 for a tray without one.
int BookletMediaPosition(std::int32_t tray)
{
    // The position is not simply the tray number less one: tray 5 has none, so tray 4 gives 3,
    // tray 6 gives 4 and tray 7 gives 5. Callers test for the -1, which must not reach a
    // /MediaPosition entry.
    switch (tray) {
        case VAL_TRAY_1:
            return 0;
        case VAL_TRAY_2:
            return 1;
        case VAL_TRAY_3:
            return 2;
        case VAL_TRAY_4:
            return 3;
        case VAL_TRAY_6:
            return 4;
        case VAL_TRAY_7:
            return 5;
        default:
            return -1;
    }
}

// The booklet body's tray override; empty for a tray without one.
CXString BookletBodyLine(std::int32_t tray)
{
    // Position 0 is valid (tray 1), so the test is for 0 and up, not for non-zero.
    if (const int position = BookletMediaPosition(tray); position >= 0)
        return CXString::Formatted(
            u"userdict /BookletBodyMediaSelOverrides  << /ManualFeed false /MediaPosition %d "
            u"/DeferredMediaSelection true >> put\r\n",
            position);
    // Automatic selection writes a null position, so an override is still sent but names no tray.
    if (tray == VAL_TRAY_AUTO_SELECT)
        return CXString(
            u"userdict /BookletBodyMediaSelOverrides  << /ManualFeed false /MediaPosition null "
            u"/DeferredMediaSelection true >> put\r\n");
    if (tray == VAL_TRAY_BYPASS || tray == VAL_TRAY_5)
        return CXString(u"userdict /BookletBodyMediaSelOverrides  << /ManualFeed true >> put\r\n");
    // Tray 8 ends here, for instance: it has no position and is neither automatic nor fed by hand.
    return {};
}

// The tray's XInputSlot block for paper of width by length; the first row (automatic selection) for
// a tray without one.
CXString InputSlotBlock(std::int32_t tray, std::int32_t width, std::int32_t length)
{
    const auto rows = OptionTables::kProcSetInputSlotRows;
    // Starting from the first row makes it the fallback when the search finds nothing. The table
    // must therefore have at least one row, and automatic selection has to stay first.
    const OptionTableRow* row = &rows.front();
    for (const OptionTableRow& candidate : rows) {
        if (candidate.valueId == tray) {
            row = &candidate;
            break;
        }
    }
    // The row's code is a format that takes width, then length, as point strings: a paper 2100
    // wide puts in 595. A percent sign meant for the printer has to be doubled in these rows.
    return TPSInsertionCode::MakeFeatureBlock(
        CXString(row->featureKeyword), CXString(row->optionKeyword),
        CXString::Formatted(row->code, procset::Points(width), procset::Points(length)));
}

bool IsTabStock(std::int32_t mediaType)
{
    return mediaType == VAL_MEDIA_TYPE_PRECUT_TABS || mediaType == VAL_MEDIA_TYPE_HEAVYWEIGHT_TAB ||
           mediaType == VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_TAB || mediaType == VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_TAB;
}

// The page-size request: the size, no imaging box or leading edge of a former request, the media
// position left to the printer (mediaPosition), and deferred media selection turned off where the
// printer's page-size policy would otherwise wait for the operator.
CXString PageSizeRequest(std::int32_t width, std::int32_t length, bool mediaPosition)
{
    // The dictionary stays on the operand stack while the policy is looked up, and the closing
    // setpagedevice takes it; both else branches pop their two operands so that it is on top
    // again. A /PageSize policy from 3 to 6 adds /DeferredMediaSelection false: 5 adds it, 1 does
    // not. With both optional entries the dictionary holds five, within the six it is made for.
    return CXString::Formatted(u"6 dict dup /PageSize [%s %s] put dup /ImagingBBox null put dup /LeadingEdge null put ",
                               procset::Points(width), procset::Points(length)) +
           CXString(mediaPosition ? u"dup /MediaPosition null put " : u"") +
           CXString(
               u"currentpagedevice /Policies 2 copy known {get /PageSize 2 copy known {get dup 3 ge exch 6 le and "
               u"{dup /DeferredMediaSelection false put} if} {pop pop} ifelse}{pop pop} ifelse setpagedevice");
}

// The leading edge a manually fed sheet goes in with: edge, except for a 340 by 666 point page.
CXString FeedEdgeCode(int edge)
{
    // Runs in the printer and acts only when /ManualFeed is known and true. The edge waits on the
    // stack while the current page size is compared with the list's row, width with width and
    // length with length. A match puts the row's third number in its place: with edge 1, a 340 by
    // 666 page sets /LeadingEdge 2, while a 595 by 842 page, or one of 666 by 340, sets 1.
    return CXString::Formatted(
        u"currentpagedevice /ManualFeed 2 copy known { get { %d currentpagedevice /PageSize get [ [ 340 666 2 ] ] { "
        u"aload pop 3 1 roll 4 -1 roll dup 5 1 roll aload pop 3 -1 roll eq 3 1 roll eq and { 3 1 roll pop exit }{ "
        u"pop } ifelse } forall pop 1 dict begin /LeadingEdge exch def currentdict end setpagedevice }{} ifelse}{pop "
        u"pop} ifelse",
        edge);
}

}  // namespace

namespace procset {

// Fills the paper values that AddBodyTrays and AddPageSize write, so it has to run before them;
// until then the widths and lengths are 0 and the size name is empty.
void SelectPaper(StepContext& step)
{
    PaperDatabaseRecord paper;
    bool envelope = false;
    SelectJobPaperSize(step.printer, step.features, paper, step.customSize, envelope, step.pageSizeName,
                       step.overrideNote);
    step.width = paper.width;
    step.length = paper.length;
    step.trayWidth = paper.width;
    step.trayLength = paper.length;
    // The note doubles as the sign that the document's size is overridden. Without one, the tray
    // blocks keep the job's own paper; with one, only the tray sizes change, and width and length
    // stay as the page-size request needs them.
    if (step.overrideNote.IsEmpty())
        return;
    const JobPaperSizes sizes = ResolveJobPaperSizes(step.printer, step.settings);
    step.trayWidth = sizes.outputPaper.width;
    step.trayLength = sizes.outputPaper.length;
}

// Both blocks start as None and are replaced only when a cover with a usable tray, or a printed
// front cover, is found. A job without covers therefore still sends sheet 0 for front and back.
// The step also leaves the front cover's tray and imaging for AddBookletMediaSelection and
// AddBodyTrays, which must come later.
void AddCovers(StepContext& step)
{
    CXString front = TPSInsertionCode::MakeFeatureBlock(
        CXString(u"XFrontCover"), CXString(u"None"),
        CXString(u"/Custom /ProcSet findresource /setcoversheet 2 copy known {get 1 dict dup /CoverSheet 0 put exch "
                 u"exec pop}{pop pop}ifelse"));
    CXString back = TPSInsertionCode::MakeFeatureBlock(
        CXString(u"XBackCover"), CXString(u"None"),
        CXString(u"/Custom /ProcSet findresource /setcoversheet 2 copy known {get 1 dict dup /BackCoverSheet 0 put "
                 u"exch exec pop}{pop pop} ifelse"));

    std::int32_t covers = step.docProps.GetOptionValue(FEAT_COVER_PAGES);
    if (covers != VAL_NONE_SELECTED) {
        // A booklet has its cover in front.
        if (step.bookletLayout)
            covers = VAL_COVER_PAGES_FRONT;
        // A booklet set to a back cover only arrives here as front: it reads the front cover's
        // settings, and the back block stays None.
        if (covers == VAL_COVER_PAGES_FRONT || covers == VAL_COVER_PAGES_FRONT_AND_BACK) {
            AttributeBytesIndexedList cover;
            AttributeBytesIndexedList media;
            step.docProps.GetCollection(FEAT_FRONT_COVER, cover);
            cover.GetCollection(FEAT_MEDIA, media);
            // These two are kept for the later steps. When no front cover is asked for, they keep
            // their defaults, automatic selection and a blank cover, so AddBodyTrays does not take
            // its printed-cover path.
            step.frontCoverTray = media.GetOptionValue(FEAT_INPUT_TRAY);
            step.frontCoverImaging = cover.GetOptionValue(FEAT_COVER_IMAGED);
            // A printed cover is a page of the job, not a sheet the cover procedure adds, so the
            // sheet number is 0 as in the None block and only the option name differs. Its tray is
            // chosen by the input-slot block AddBodyTrays queues for page 1.
            if (step.frontCoverImaging == VAL_COVER_PRINTED) {
                front = TPSInsertionCode::MakeFeatureBlock(
                    CXString(u"XFrontCover"), CXString(u"Tray0"),
                    CXString(u"/Custom /ProcSet findresource /setcoversheet 2 copy known{get 1 dict dup /CoverSheet 0 "
                             u"put exch exec pop}{pop pop}ifelse"));
            } else if (const CoverTray* tray = CoverTrayOf(step.frontCoverTray)) {
                // A cover that is not printed is fed by the cover procedure: tray 3 gives the
                // option Tray3 and /CoverSheet 3.
                front = TPSInsertionCode::MakeFeatureBlock(
                    CXString(u"XFrontCover"), CXString(tray->option),
                    CXString::Formatted(u"/Custom /ProcSet findresource /setcoversheet 2 copy known{get 1 dict dup "
                                        u"/CoverSheet %d put exch exec pop}{pop pop}ifelse",
                                        tray->sheet));
            }
        }
        if (covers == VAL_COVER_PAGES_BACK || covers == VAL_COVER_PAGES_FRONT_AND_BACK) {
            AttributeBytesIndexedList cover;
            AttributeBytesIndexedList media;
            step.docProps.GetCollection(FEAT_BACK_COVER, cover);
            cover.GetCollection(FEAT_MEDIA, media);
            // The back cover's tray is used at once and not kept in the step. Tray 3 gives
            // /BackCoverSheet 3; a tray without a cover number leaves the None block.
            if (const CoverTray* tray = CoverTrayOf(media.GetOptionValue(FEAT_INPUT_TRAY)))
                back = TPSInsertionCode::MakeFeatureBlock(
                    CXString(u"XBackCover"), CXString(tray->option),
                    CXString::Formatted(u"/Custom /ProcSet findresource /setcoversheet 2 copy known {get 1 dict dup "
                                        u"/BackCoverSheet %d put exch exec pop}{pop pop} ifelse",
                                        tray->sheet));
        }
    }
    QueueAtSetup(step, front);
    QueueAtSetup(step, back);
}

// A booklet with a printed cover: the trays go to the booklet's imposition, which applies them.
void AddBookletMediaSelection(StepContext& step)
{
    // Stays empty for a cover tray with neither a position nor manual feed, such as automatic
    // selection or tray 8. The body differs: automatic selection gets an override with a null
    // position.
    CXString cover;
    const int coverPosition = BookletMediaPosition(step.frontCoverTray);
    // The position table gives 3 for tray 4 as well. This text differs only in having no space
    // before /DeferredMediaSelection, which PostScript reads the same way, since the slash starts
    // a new token.
    if (step.frontCoverTray == VAL_TRAY_4)
        cover = CXString(
            u"userdict /BookletCoverMediaSelOverrides << /ManualFeed false /MediaPosition "
            u"3/DeferredMediaSelection true >> put\r\n");
    else if (coverPosition >= 0)
        cover = CXString::Formatted(
            u"userdict /BookletCoverMediaSelOverrides << /ManualFeed false /MediaPosition %d "
            u"/DeferredMediaSelection true >> put\r\n",
            coverPosition);
    else if (step.frontCoverTray == VAL_TRAY_BYPASS || step.frontCoverTray == VAL_TRAY_5)
        cover = CXString(u"userdict /BookletCoverMediaSelOverrides << /ManualFeed true >> put\r\n");
    QueueAtSetup(step, cover);

    CXString body;
    // The product's own command wins over the general override. The key keeps it apart from the
    // command AddBodyTrays asks for with the same feature and tray.
    if (!ProductCommand(step, FEAT_INPUT_TRAY, step.job.tray, CXString(u"booklet-job-body"), body))
        body = BookletBodyLine(step.job.tray);
    QueueAtSetup(step, body);
}

// Queues the body's tray for the job, then places it again at page level so that a printed cover
// can use another tray. It reads the front cover's values from AddCovers and the tray sizes from
// SelectPaper, and sets autoFeed for AddMediaColorAndRearm.
void AddBodyTrays(StepContext& step)
{
    const std::int32_t tray = step.job.tray;
    CXString body;
    if (!ProductCommand(step, FEAT_INPUT_TRAY, tray, CXString(u"non-booklet-job-body"), body))
        body = InputSlotBlock(tray, step.trayWidth, step.trayLength);
    const bool automatic = tray == VAL_TRAY_AUTO_SELECT;
    // Queue has to stay the first operand: with the tray test first, short-circuiting would leave
    // the block of an ordinary tray unqueued. Automatic selection goes in at the start of the
    // set-up, other trays at the feature code point. autoFeed is set only if the insertion was
    // taken and the tray is automatic or the bypass.
    if (Queue(step.queue, FEAT_INPUT_TRAY, body,
              automatic ? std::int32_t{PSINJECT_BEGINSETUP} : std::int32_t{FeatureCodePoint}) &&
        (automatic || tray == VAL_TRAY_BYPASS))
        step.autoFeed = true;

    if (step.frontCoverImaging == VAL_COVER_PRINTED) {
        // Page 1 comes from the cover's tray; the body's tray returns after the cover sheet.
        Queue(step.queue, FEAT_FRONT_COVER, InputSlotBlock(step.frontCoverTray, step.trayWidth, step.trayLength),
              PSINJECT_BEGINPAGESETUP, REPEAT_FIRST_PAGE);
        // On a simplex job the cover sheet is page 1, so the body's tray returns after it. With
        // any other duplex value the cover is counted as two pages, front and reverse, and
        // switching after page 1 would come in the middle of the sheet.
        Queue(step.queue, FEAT_BODY_TRAY_AFTER_COVER, body, PSINJECT_BEGINPAGESETUP,
              step.duplex == VAL_SIMPLEX ? REPEAT_ONCE_AFTER_PAGE_1 : REPEAT_ONCE_AFTER_PAGE_2);
    } else if (!automatic) {
        // Without a printed cover, a named tray is asked for again on the first page, under a
        // feature id of its own. Automatic selection is queued at the set-up alone.
        Queue(step.queue, FEAT_BODY_TRAY_FIRST_PAGE, body, PSINJECT_BEGINPAGESETUP, REPEAT_FIRST_PAGE);
    }
}

void AddMediaTypeAndTabs(StepContext& step)
{
    // Copied before the job's media type can be cleared below. With tray 2 and precut tabs, the
    // job type becomes unspecified, yet the tab count and shift are still written because this
    // copy keeps the tab type.
    std::int32_t tabType = step.job.mediaType;
    bool bypass = false;
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList outputMedia;
    if (step.settings.GetCollectionFromAttributeBytes(FEAT_OUTPUT_PAPER, outputPaper) &&
        outputPaper.GetCollection(FEAT_MEDIA, outputMedia)) {
        // A chosen tray feeds its own paper.
        if (step.job.tray != VAL_TRAY_AUTO_SELECT)
            step.job.mediaType = VAL_UNSPECIFIED;
        const std::int32_t bypassType = step.settings.GetOptionValueFromAttributeBytes(FEAT_BYPASS_MEDIA_TYPE);
        PdlInsertion record;
        // The bypass tray's own type replaces the job's only when one is set. It then also decides
        // whether the stock is tabs, and where the tab count and shift are read from.
        if (step.job.tray == VAL_TRAY_BYPASS && bypassType != VAL_UNSPECIFIED) {
            step.mediaTypeQueued = step.code.AddMediaTypeCode(record, step.queue, bypassType);
            tabType = bypassType;
            bypass = true;
        } else {
            step.mediaTypeQueued = step.code.AddMediaTypeCode(record, step.queue, step.job.mediaType);
        }
    }
    if (!IsTabStock(tabType))
        return;

    bool countHeld = false;
    std::int32_t count = 0;
    if (bypass) {
        count = step.settings.GetIntegerValueFromAttributeBytes(FEAT_BYPASS_TAB_COUNT, &countHeld);
    } else {
        AttributeBytesIndexedList media;
        step.docProps.GetCollection(FEAT_MEDIA, media);
        count = media.GetIntegerValue(FEAT_MEDIA_TAB_COUNT, &countHeld);
    }
    // The flag, not the number, decides: a count that is held is written even when it is 0, and a
    // missing one writes no line.
    if (countHeld)
        Queue(step.queue, 0, CXString::Formatted(u"@PJL SET JOBATTR=\"@MDOC=%d\"\n", count), PjlProloguePoint);

    bool shiftHeld = false;
    Dimension shift = step.settings.GetDimensionValueFromAttributeBytes(FEAT_TAB_MARGIN_SHIFT, &shiftHeld);
    // The general shift is the condition for all that follows. Without it, neither the PJL line
    // nor the feature block is written, even for bypass stock that holds a shift of its own.
    if (!shiftHeld)
        return;
    if (bypass) {
        bool bypassShiftHeld = false;
        const Dimension bypassShift =
            step.settings.GetDimensionValueFromAttributeBytes(FEAT_BYPASS_TAB_MARGIN_SHIFT, &bypassShiftHeld);
        if (bypassShiftHeld)
            shift = bypassShift;
    }
    // The test below works on whole tenths of a millimetre: a shift of 12.7 mm gives @TABS=127,
    // and a shift that comes out as 0 takes the OFF branch. The PJL line and the PostScript block
    // are chosen together so that they agree.
    const int tenths = Number::GetIntValue(shift.GetValue(Dimension::TenthMillimeter), 0.499999);
    if (tenths != 0) {
        Queue(step.queue, 0, CXString::Formatted(u"@PJL SET JOBATTR=\"@TABS=%d\"\n", tenths), PjlProloguePoint);
        QueueBlock(step, CXString(u"TabMarginShiftEx"), CXString(u"True"),
                   CXString(u"/Custom/ProcSet findresource/setindexprint 2 copy known{get true exch exec}{pop "
                            u"pop}ifelse"));
    } else {
        Queue(step.queue, 0, CXString(u"@PJL SET JOBATTR=\"@TABS=OFF\"\n"), PjlProloguePoint);
        QueueBlock(step, CXString(u"TabMarginShiftEx"), CXString(u"False"),
                   CXString(u"/Custom/ProcSet findresource/setindexprint 2 copy known{get false exch exec}{pop "
                            u"pop}ifelse"));
    }
}

// Has to follow AddBodyTrays and AddMediaTypeAndTabs, whose autoFeed and mediaTypeQueued it reads.
// Run earlier, it would find both false and rearm nothing.
void AddMediaColorAndRearm(StepContext& step)
{
    const std::int32_t color = step.job.mediaColor;
    CXString text;
    CXString command;
    if (ProductCommand(step, FEAT_MEDIA_COLOR, color, command)) {
        text = TPSInsertionCode::MakeFeatureBlock(CXString(u"Media Color"), ValueId(color).GetValueName(), command);
    } else {
        const auto rows = OptionTables::kProcSetMediaColorRows;
        const OptionTableRow* row = &rows.front();
        // The job's colour is looked up only under automatic selection. With a named tray the
        // first row stands whatever the colour, as it does for a colour the table lacks.
        if (step.job.tray == VAL_TRAY_AUTO_SELECT) {
            for (const OptionTableRow& candidate : rows) {
                if (candidate.valueId == color) {
                    row = &candidate;
                    break;
                }
            }
        }
        // This row's code is used as it stands, not as a format, so a percent sign in it is not
        // doubled as it must be in the input-slot rows.
        text = TPSInsertionCode::MakeFeatureBlock(CXString(row->featureKeyword), CXString(row->optionKeyword),
                                                  CXString(row->code));
    }
    Queue(step.queue, FEAT_MEDIA_COLOR, text, FeatureCodePoint);
    step.colorQueued = !text.IsEmpty();

    // A tray the printer chooses or feeds by hand takes the media again at the next point.
    if (step.autoFeed) {
        // Rearming is tied to the flags so that only insertions queued by these steps are armed
        // again. It has to come after the colour has been queued above.
        if (step.mediaTypeQueued)
            step.queue.RearmInsertion(FEAT_MEDIA_TYPE, FeatureCodePoint);
        if (step.colorQueued)
            step.queue.RearmInsertion(FEAT_MEDIA_COLOR, FeatureCodePoint);
    }
}

void AddPageSize(StepContext& step)
{
    const std::int32_t tray = step.job.tray;
    CXString text;
    // A custom size asks for no product command and writes no override note. Its media position is
    // set to null only for an unspecified tray, whereas the named sizes below do so for automatic
    // selection too.
    if (step.customSize) {
        text = TPSInsertionCode::MakeFeatureBlock(CXString(u"CustomPageSize"), CXString(u"Custom"),
                                                  PageSizeRequest(step.width, step.length, tray == VAL_UNSPECIFIED));
    } else {
        AttributeBytesIndexedList outputPaper;
        AttributeBytesIndexedList outputMedia;
        step.docProps.GetCollection(FEAT_OUTPUT_PAPER, outputPaper);
        outputPaper.GetCollection(FEAT_MEDIA, outputMedia);
        // This id serves only to look up the product's command. The block's option name is the
        // size name SelectPaper worked out.
        const std::int32_t pageSize = outputMedia.GetOptionValueOrNewId(FEAT_PAGE_SIZE);
        const bool automatic = tray == VAL_TRAY_AUTO_SELECT || tray == VAL_UNSPECIFIED;
        CXString code;
        if (!ProductCommand(step, FEAT_PAGE_SIZE, pageSize, CXString(automatic ? u"automatic" : u"standard-tray"),
                            code)) {
            // The override note goes ahead of the code; when it is empty, only the line break and
            // tab remain.
            code = step.overrideNote + CXString(u"\n\t");
            // These two envelope sizes, matched without regard to case, set flap type 1 ahead of
            // the page-size request. The procedure is called only if the printer's procset has it;
            // otherwise the operands are popped.
            if (step.pageSizeName.CompareNoCase(CXString(u"EnvKak20")) == 0 ||
                step.pageSizeName.CompareNoCase(CXString(u"EnvKak6")) == 0)
                code += CXString(
                    u"/Custom /ProcSet findresource /setenvelopeflaptype 2 copy known { get 1 exch "
                    u"exec}{ pop pop} ifelse\n\t");
            code += PageSizeRequest(step.width, step.length, automatic);
        }
        text = TPSInsertionCode::MakeFeatureBlock(CXString(u"PageSize"), step.pageSizeName, code);
    }
    Queue(step.queue, FEAT_MS_INTERNAL_PAPER_SIZE, text, FeatureCodePoint);
}

void AddDuplexAndFeedEdge(StepContext& step)
{
    CXString duplex;
    switch (step.duplex) {
        case VAL_SIMPLEX:
            duplex = TPSInsertionCode::MakeFeatureBlock(CXString(u"Duplex"), CXString(u"Simplex"),
                                                        CXString(u"<< /Duplex false /Tumble false >> setpagedevice"));
            break;
        case VAL_DUPLEX_LONG_EDGE:
            duplex = TPSInsertionCode::MakeFeatureBlock(CXString(u"Duplex"), CXString(u"TwoSidedLongEdge"),
                                                        CXString(u"<< /Duplex true /Tumble false >> setpagedevice"));
            break;
        case VAL_DUPLEX_SHORT_EDGE:
            duplex = TPSInsertionCode::MakeFeatureBlock(CXString(u"Duplex"), CXString(u"TwoSidedShortEdge"),
                                                        CXString(u"<< /Duplex true /Tumble true >> setpagedevice"));
            break;
        default:
            break;
    }
    // An unspecified duplex value leaves the text empty, and Queue then adds nothing, so no duplex
    // setting is sent.
    Queue(step.queue, FEAT_MS_INTERNAL_SIDES_IMAGED, duplex, FeatureCodePoint);

    const std::int32_t feedEdge = step.settings.GetOptionValueFromAttributeBytes(FEAT_FEED_EDGE);
    CXString command;
    // The product's command is queued as it is, without a feature block. Otherwise a long-edge
    // feed asks for leading edge 1 and a short-edge feed for 0; another value queues nothing.
    if (ProductCommand(step, FEAT_FEED_EDGE, feedEdge, command))
        QueueAtSetup(step, command);
    else if (feedEdge == VAL_FEED_LONG_EDGE)
        QueueBlock(step, CXString(u"FeedEdge"), CXString(u"LongEdgeFeed"), FeedEdgeCode(1));
    else if (feedEdge == VAL_FEED_SHORT_EDGE)
        QueueBlock(step, CXString(u"FeedEdge"), CXString(u"ShortEdgeFeed"), FeedEdgeCode(0));
}

}  // namespace procset
