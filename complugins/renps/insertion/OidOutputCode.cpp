// The OID-attribute generator's colour, output, finishing and media steps: colour correction, bin,
// delivery, offset, staple, punch and fold, media colour and type, feed edge, rotation, colour
// sources, the interleave and cover lines, and the driver's comments last.
#include "renps/insertion/OidSteps.h"

#include "renps/insertion/PjlValue.h"
#include "renps/insertion/PostScriptString.h"
#include "renps/queue/InsertionQueue.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <cmath>

using namespace DataModelIds;

namespace {

using namespace oid;

// The finishing the list asks for, and what it settles for the feed edge and the covers.
struct Finishing {
    // staple and punch start as ready "off" blocks in ReadFinishing, so they hold text even for a
    // job without finishing. bookletFold and fold stay empty until an item asks for them.
    CXString staple;
    CXString punch;
    CXString bookletFold;
    CXString fold;
    // The three flags tell later steps that a real item was accepted, which the texts alone cannot
    // show because staple and punch hold an "off" block by default. stapleSet and punchSet steer
    // the short-edge feed of PM15, and bookletFoldSet drops the back cover.
    bool stapleSet = false;
    bool punchSet = false;
    bool bookletFoldSet = false;
    // True when the chosen fold code sets /LeadingEdge itself. The feed-edge step is then skipped,
    // as its later setpagedevice would replace that edge.
    bool foldEdge = false;
};

// Wraps literal keywords so that the finishing table in ReadFinishing stays readable; the code
// itself is passed through unchanged.
CXString Block(const char16_t* feature, const char16_t* option, const CXString& code)
{
    return TPSInsertionCode::MakeFeatureBlock(CXString(feature), CXString(option), code);
}

// The hole count lands in /NumHoles, so PunchCode(3) asks for three holes. The plain "On" item
// passes 1.
CXString PunchCode(int holes)
{
    return CXString::Formatted(u"(<<) cvx exec /Punch 4 /PunchDetails (<<) cvx exec /Type 6 /NumHoles %d (>>) cvx "
                               u"exec (>>) cvx exec setpagedevice\n",
                               holes);
}

// Besides the fold and the staple count, this code sets /LeadingEdge 2. Any case that uses it must
// therefore also set foldEdge, or the feed-edge step would write over that edge.
CXString BookletFoldCode(int staples)
{
    return CXString::Formatted(u"(<<)cvx exec /Booklet true (>>) cvx exec setpagedevice (<<) cvx exec /BookletDetails "
                               u"(<<) cvx exec /Type 2 /Staples %d (>>) cvx exec /LeadingEdge 2 (>>) cvx exec "
                               u"setpagedevice\n",
                               staples);
}

// The location is pasted between the parentheses of a PostScript string without escaping. Pass
// only plain literals here, with no parenthesis or backslash in them.
CXString StapleCode(const char16_t* location)
{
    return CXString(u"<< /Staple 3 /StapleDetails << /Type 1 /StapleLocation (") + CXString(location) +
           CXString(u") >> >> setpagedevice\n");
}

// Walks the list in its own order and fills one slot for each kind of finishing, so a staple, a
// punch and a fold can stand together while two items of one kind cannot. A list with 2-hole and
// then 3-hole punching ends with the 3-hole block alone.
Finishing ReadFinishing(TPSInsertionCode& code, XOemPdev& pdev, MsFeatureManager& features,
                        const AttributeBytesIndexedList& docProps, bool portrait)
{
    Finishing f;
    // The "off" blocks are sent when no item replaces them, so a job without staples says /Staple
    // 0 outright. The punch default holds only a PostScript comment and changes nothing on the
    // device.
    f.staple = Block(u"Stapling", u"None", CXString(u"<< /Staple 0 >> setpagedevice\n"));
    f.punch = Block(u"Punching", u"None", CXString(u"%% Punch Off\n"));
    // A later item replaces what an earlier one set.
    const std::size_t count = docProps.GetIndexedCollectionCount(FEAT_FINISHING);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = docProps.GetOptionValueByIndex(FEAT_FINISHING, i);
        // A refused value is passed over completely: what an earlier item set, or the "off" block,
        // stays in place and no flag is raised. The question is put for every item, not just for
        // staples.
        if (!code.AllowsCollatedStaple(pdev, features, value))
            continue;
        switch (value) {
            case VAL_STAPLE_SINGLE_PORTRAIT:
                // The single staple is the one item here whose location depends on the page
                // orientation, which is why the caller passes it in.
                f.staple = portrait ? Block(u"Stapling", u"Single-Portrait", StapleCode(u"SinglePortrait"))
                                    : Block(u"Stapling", u"Single-Landscape", StapleCode(u"SingleLandscape"));
                f.stapleSet = true;
                break;
            case VAL_STAPLE_DUAL_LANDSCAPE:
                f.staple = Block(u"Stapling", u"Dual-Landscape", StapleCode(u"DualLandscape"));
                f.stapleSet = true;
                break;
            case VAL_STAPLE_QUAD:
            case VAL_STAPLE_MULTIPLE:
                f.staple = Block(u"Stapling", u"Multiple", StapleCode(u"Multiple"));
                f.stapleSet = true;
                break;
            case VAL_PUNCH_2_HOLE:
                f.punch = Block(u"Punching", u"2-Hole", PunchCode(2));
                f.punchSet = true;
                break;
            case VAL_PUNCH_3_HOLE:
                f.punch = Block(u"Punching", u"3-Hole", PunchCode(3));
                f.punchSet = true;
                break;
            case VAL_PUNCH_4_HOLE:
                f.punch = Block(u"Punching", u"4-Hole", PunchCode(4));
                f.punchSet = true;
                break;
            case VAL_PUNCH_ON:
                f.punch = Block(u"Punching", u"On", PunchCode(1));
                f.punchSet = true;
                break;
            case VAL_BOOKLET_FOLD_STAPLE:
                f.bookletFold = Block(u"Booklet Fold", u"Fold, Staple", BookletFoldCode(2));
                f.bookletFoldSet = true;
                // BookletFoldCode has set the leading edge already, so the feed-edge step must
                // keep out.
                f.foldEdge = true;
                break;
            case VAL_BOOKLET_FOLD_NO_STAPLE:
                f.bookletFold = Block(u"Booklet Fold", u"Fold, No Staple", BookletFoldCode(0));
                f.bookletFoldSet = true;
                f.foldEdge = true;
                break;
            case VAL_FOLD_Z_HALFSHEET_LEFT:
            case VAL_FOLD_Z_HALFSHEET:
                f.fold = Block(u"Fold", u"Z Fold (Halfsheet)",
                               CXString(u"<</Fold 3>> setpagedevice << /FoldDetails << /Type 5 /FoldMethod 3 >> >> "
                                        u"setpagedevice\n"));
                // This fold code has no /LeadingEdge of its own, so the feed-edge step still has
                // to supply one.
                f.foldEdge = false;
                break;
            case VAL_FOLD_C:
                f.fold = Block(u"Fold", u"C Fold",
                               CXString(u"<</Fold 3>> setpagedevice << /FoldDetails << /Type 5 /FoldMethod 1 >> >> "
                                        u"setpagedevice << /LeadingEdge 0 >> setpagedevice\n"));
                // The C fold sets /LeadingEdge 0 at the end of its code, and so does the Z fold
                // below.
                f.foldEdge = true;
                break;
            case VAL_FOLD_Z:
                f.fold = Block(u"Fold", u"Z Fold",
                               CXString(u"<</Fold 3>> setpagedevice << /FoldDetails << /Type 5 /FoldMethod 2 >> >> "
                                        u"setpagedevice << /LeadingEdge 0 >> setpagedevice\n"));
                f.foldEdge = true;
                break;
            // A value without a case changes neither the texts nor the flags.
            default:
                break;
        }
    }
    return f;
}

// The products whose printers know card stock only as light card stock.
bool TakesLightCardStock(const CXString& productId)
{
    // Asked for the job's own paper and again for the covers, so both name card stock in the same
    // way.
    return IsProduct(productId, {u"PM13", u"PM14", u"PM66", u"PM70"});
}

// For lines that need only the printer's name of a value and not its code. A value the table lacks
// gives the fallback word, so the quoted field in the line is still filled.
CXString OptionKeyword(std::span<const OptionTableRow> rows, std::int32_t value, const char16_t* otherwise)
{
    const OptionTableRow* row = FindRow(rows, value);
    return CXString(row != nullptr ? row->optionKeyword : otherwise);
}

// Rounds to whole millimetres by adding just under a half and cutting off: 215.9 becomes
// 216.399999 and gives 216, while an exact 210.5 becomes 210.999999 and gives 210.
CXString Millimetres(const Dimension& length)
{
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(length.GetValue(Dimension::Millimeter) + 0.499999)));
}

}  // namespace

// Runs as the last step of GenerateOidOrPjlCommentFeatures and relies on the run state being
// complete: orientation, colour gate, envelope flag and the paper's width and length must be set
// before the call.
void TPSInsertionCode::AddOidOutputFeatures(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                            MsFeatureManager& features, InsertionQueue& queue, OidRunState& run)
{
    const bool pjl = job_.pjlCommentForm;
    const CXString& productId = job_.productId;
    AttributeBytesIndexedList& docProps = settings.GetDocPropAttributeBytesIndexedList();

    // Output colour correction: the printer's colour-mode line, and its colour mode in userdict.
    if ((job_.jobColorMode == VAL_COLOR_MODE_COLOR && run.colorGate) || job_.jobColorMode == VAL_COLOR_MODE_MONOCHROME) {
        // A colour job gets here only with the colour gate open, a monochrome one in either case.
        // The custom correction changes which feature is read; the rows searched are the same two
        // tables.
        const std::int32_t feature = job_.customColorCorrection ? FEAT_CUSTOM_COLOR_CORRECTION
                                                                : FEAT_OUTPUT_COLOR_CORRECTION;
        constexpr int kWrapNone = 1;
        constexpr int kWrapFeatureBlock = 0;
        constexpr int kSettingsValue = 1;
        // The first call queues the bare comment line for the header section, so it must not be
        // wrapped in a feature block.
        AddProductDataFeatureCode(printer, true, kSettingsValue, kWrapNone, settings, features, feature,
                                  OptionTables::kOidOutputColorCorrectionCommentRows.data(),
                                  static_cast<int>(OptionTables::kOidOutputColorCorrectionCommentRows.size()), 0,
                                  queue, PSINJECT_PSADOBE, REPEAT_ONCE_PER_CHANGE);
        // The second call reads the same setting through the other table and queues wrapped code
        // for the set-up section.
        AddProductDataFeatureCode(printer, true, kSettingsValue, kWrapFeatureBlock, settings, features, feature,
                                  OptionTables::kOidOutputColorCorrectionRows.data(),
                                  static_cast<int>(OptionTables::kOidOutputColorCorrectionRows.size()), 0, queue,
                                  PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_CHANGE);
    }

    // The bin has no fallback row, unlike delivery and offset below: for a value missing from the
    // table nothing is queued about the bin.
    if (const OptionTableRow* bin =
            FindRow(OptionTables::kOidOutputBinRows, settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN)))
        Queue(queue, RowBlock(*bin), PSINJECT_BEGINSETUP);
    // An unknown delivery value takes row 0, so a delivery block goes out in each case and the
    // table must have at least one row.
    Queue(queue,
          RowBlock(RowOr(OptionTables::kOidPageDeliveryRows,
                         settings.GetOptionValueFromAttributeBytes(FEAT_PAGE_DELIVERY), 0)),
          PSINJECT_BEGINSETUP);
    // Only the first offset item of the list counts; a value without a row takes row 0.
    Queue(queue,
          RowBlock(RowOr(OptionTables::kOidJobOffsetRows, docProps.GetOptionValueByIndex(FEAT_OFFSET_STACKING, 0), 0)),
          PSINJECT_BEGINSETUP);

    // Taken from the run state and not read again from the settings, so the staple position agrees
    // with the orientation line already queued.
    const bool portrait = run.orientation == VAL_ORIENTATION_PORTRAIT;
    // Kept for the rest of the method, because the feed edge and the covers below depend on its
    // flags.
    const Finishing finishing = ReadFinishing(*this, pdev, features, docProps, portrait);
    for (const CXString* text : {&finishing.staple, &finishing.punch, &finishing.bookletFold, &finishing.fold})
        Queue(queue, *text, PSINJECT_BEGINSETUP);

    // Media colour: the printer takes the colour only for a sheet it chooses itself.
    CXString command;
    // A command from the product's own data wins over the table. It comes without keywords, so the
    // block takes the name of the colour value as its option.
    if (ProductCommand(*this, FEAT_MEDIA_COLOR, job_.mediaColor, command)) {
        QueueBlock(queue, CXString(u"Media Color"), ValueId(job_.mediaColor).GetValueName(), command, FeatureCodePoint,
                   FEAT_MEDIA_COLOR);
    } else {
        const OptionTableRow* row = FindRow(OptionTables::kOidMediaColorRows, job_.mediaColor);
        // Row 0 stands in for an unknown colour and also for a known one when the tray is fixed. A
        // listed colour therefore reaches the printer only with automatic tray selection.
        if (row == nullptr || job_.tray != VAL_TRAY_AUTO_SELECT)
            row = &OptionTables::kOidMediaColorRows[0];
        Queue(queue, RowBlock(*row), FeatureCodePoint, FEAT_MEDIA_COLOR);
    }

    // Media type.
    AttributeBytesIndexedList outputPaper;
    // Without a media entry in the output paper nothing is queued about the type, and the
    // adjustments to job_.mediaType below do not happen either.
    if (docProps.GetCollection(FEAT_OUTPUT_PAPER, outputPaper) && outputPaper.Contains(FEAT_MEDIA)) {
        CXString text;
        if (ProductCommand(*this, FEAT_MEDIA_TYPE, job_.mediaType, command)) {
            text = MakeFeatureBlock(CXString(u"MediaType"), ValueId(job_.mediaType).GetValueName(), command);
        } else {
            // The change is made in job_ itself, so the transparency test and the covers' fallback
            // further down see the envelope type. A media type configured for the tray is left as
            // it is.
            if (run.envelopePaper && !job_.trayHasConfiguredMediaType)
                job_.mediaType = VAL_MEDIA_TYPE_ENVELOPE;
            // Must come before the row lookup, which would otherwise find the ordinary card stock
            // row for these products.
            if (TakesLightCardStock(productId) && job_.mediaType == VAL_MEDIA_TYPE_CARDSTOCK)
                job_.mediaType = VAL_MEDIA_TYPE_LIGHT_CARDSTOCK;
            const std::span<const OptionTableRow> rows = OptionTables::kOidMediaTypeRows;
            const OptionTableRow* row = FindRow(rows, job_.mediaType);
            const bool known = row != nullptr;
            // From here on row is not null: an unknown type borrows row 1, so the table needs at
            // least two rows. The known flag remembers the difference for the user-type case.
            if (!known)
                row = &rows[1];
            // Both ends of the user range count as user types.
            const bool userMediaType =
                job_.mediaType >= VAL_MEDIA_TYPE_USER_FIRST && job_.mediaType <= VAL_MEDIA_TYPE_USER_LAST;
            // With a fixed tray the tray decides the paper, so row 0's code goes out as
            // "Unspecified" and the row found above is not used.
            if (job_.tray != VAL_TRAY_AUTO_SELECT) {
                text = MakeFeatureBlock(CXString(rows[0].featureKeyword), CXString(u"Unspecified"),
                                        CXString(rows[0].code));
            } else if (!known && userMediaType) {
                // The user's own name: through the string writer into the string, and without what
                // would end the comment line into the option keyword.
                const CXString name = ValueId(job_.mediaType).GetAsCpssString();
                // The writer fills a byte buffer, which is turned back into text before it is
                // joined to the code. The parentheses that enclose the string are added in the
                // block below.
                ByteBuffer escaped;
                AppendPostScriptString(escaped, name, 0);
                const CXString inString = CXString::FromMultiByte(
                    std::string_view(reinterpret_cast<const char*>(escaped.data()), escaped.size()), 0);
                text = MakeFeatureBlock(CXString(u"MediaType"), SanitizePjlValue(name),
                                        CXString(u"      (<<) cvx exec /MediaType (") + inString +
                                            CXString(u") (>>) cvx exec setpagedevice"));
            } else if (IsProduct(productId, {u"PM18", u"PM19", u"PM20", u"PM21", u"PM22"}) &&
                       job_.mediaType == VAL_MEDIA_TYPE_PREPRINTED) {
                // For these products the row gives only the two keywords; its code is replaced by
                // one that names the type as Preprinted.
                text = MakeFeatureBlock(CXString(row->featureKeyword), CXString(row->optionKeyword),
                                        CXString(u"      (<<) cvx exec /MediaType (Preprinted) (>>) cvx exec "
                                                 u"setpagedevice"));
            } else {
                // Serves the listed types and also unknown ones outside the user range, which go
                // out with row 1.
                text = RowBlock(*row);
            }
        }
        Queue(queue, text, FeatureCodePoint, FEAT_MEDIA_TYPE);
    }

    // Feed edge, unless a fold has set the leading edge.
    if (!finishing.foldEdge) {
        // An edge that is neither long nor short queues nothing, and so does the long edge on
        // PM14. The short edge is /LeadingEdge 0, except on PM15 with a staple or punch accepted
        // above, where it is 2.
        const std::int32_t edge = settings.GetOptionValueFromAttributeBytes(FEAT_FEED_EDGE);
        if (edge == VAL_FEED_LONG_EDGE && productId.Compare(u"PM14") != 0)
            QueueBlock(queue, CXString(u"FeedEdge"), CXString(u"LongEdgeFeed"),
                       CXString(u"(<<) cvx exec /LeadingEdge 1  (>>) cvx exec setpagedevice"));
        else if (edge == VAL_FEED_SHORT_EDGE)
            QueueBlock(queue, CXString(u"FeedEdge"), CXString(u"ShortEdgeFeed"),
                       CXString::Formatted(u"(<<) cvx exec /LeadingEdge %d  (>>) cvx exec setpagedevice",
                                           productId.Compare(u"PM15") == 0 && (finishing.stapleSet || finishing.punchSet)
                                               ? 2
                                               : 0));
    }

    // Rotation: a booklet's imposition turns the pages itself.
    ProductData& product = Product();
    bool rotate = ShouldRotatePage(&product, settings, features, pdev, printer, false);
    // The run state holds the paper in tenths of a millimetre, so A4 arrives as 2100 by 2970, and
    // the unit must be named when the dimensions are made.
    AddPageTurn(pdev, settings, queue, features, Dimension(run.width, Dimension::TenthMillimeter),
                Dimension(run.length, Dimension::TenthMillimeter), rotate,
                BookletTurnsPortraitPages(settings, features, run.orientation));

    // The bare 1 and 0 are the same arguments as kSettingsValue and kWrapFeatureBlock above: the
    // value comes from the settings and its code is wrapped. The CMYK call below works alike.
    AddProductDataFeatureCode(printer, true, 1, 0, settings, features, FEAT_RGB_SOURCE,
                              OptionTables::kOidRgbSourceRows.data(),
                              static_cast<int>(OptionTables::kOidRgbSourceRows.size()), 0, queue, PSINJECT_BEGINSETUP,
                              REPEAT_ONCE_PER_CHANGE);
    AddProductDataFeatureCode(printer, true, 1, 0, settings, features, FEAT_CMYK_SOURCE,
                              OptionTables::kOidCmykSourceRows.data(),
                              static_cast<int>(OptionTables::kOidCmykSourceRows.size()), 0, queue, PSINJECT_BEGINSETUP,
                              REPEAT_ONCE_PER_CHANGE);

    if (productId.Compare(u"PM14") == 0 && !job_.colorDevice) {
        const CXString tabs(std::u16string(21, u'\t'));
        // If the resource exists, resourcestatus leaves two values under its true, and the closing
        // "pop pop" takes them off again. If it does not, only false is left, "if" consumes it and
        // the set-up goes on unchanged.
        QueueBlock(queue, CXString(u"XLastImgFeatCmd"), CXString(u"LastImgFeatCmd"),
                   CXString(u"/X_RenderingSetup /ProcSet resourcestatus {\n") + tabs +
                       CXString(u" /X_RenderingSetup /ProcSet findresource\n") + tabs +
                       CXString(u" /X_SetupObjectRendering get exec setpagedevice\n") + tabs +
                       CXString(u" pop pop} if"));
    }

    // The printer's lines of the job's header go, in the PJL form, into the PJL header.
    const std::int32_t lineSection = OidLineSection(pjl);

    // Interleaved sheets of a transparency job.
    if (job_.mediaType == VAL_MEDIA_TYPE_TRANSPARENCY) {
        // NONE is the answer for a transparency job that does not specify slip sheets; the colour
        // then stays empty and its line is left out.
        CXString kind(u"NONE");
        CXString color;
        AttributeBytesIndexedList slipSheets;
        docProps.GetCollection(FEAT_SLIP_SHEETS, slipSheets);
        const std::int32_t imaging = slipSheets.GetOptionValue(FEAT_SLIP_SHEET_IMAGING);
        if (imaging != VAL_UNSPECIFIED) {
            if (imaging == VAL_INTERLEAVE_BLANK)
                kind = CXString(u"BLANK");
            else if (imaging == VAL_INTERLEAVE_PRINTED)
                kind = CXString(u"IMAGED");
            AttributeBytesIndexedList media;
            slipSheets.GetCollection(FEAT_MEDIA, media);
            // Once the imaging is specified, a colour missing from the table is still named, as
            // "Unspecified".
            color = OptionKeyword(OptionTables::kOidMediaColorRows, media.GetOptionValue(FEAT_MEDIA_COLOR),
                                  u"Unspecified");
        }
        Queue(queue, OidLine(pjl, CXString(u"OID_ATT_INTERLEAVE OID_VAL_INTERLEAVE_") + kind + CXString(u"\n")),
              lineSection);
        if (!color.IsEmpty())
            Queue(queue, OidLine(pjl, CXString(u"OID_ATT_INTERLEAVE_COLOR \"") + color + CXString(u"\"\n")),
                  lineSection);
    }

    // Covers: the back cover of a booklet is the booklet's own.
    AttributeBytesIndexedList front;
    AttributeBytesIndexedList back;
    const bool hasFront = docProps.GetCollection(FEAT_FRONT_COVER, front);
    bool bookletPresent = false;
    // The booklet value counts only if the setting is present, which is why the flag is tested
    // along with it below.
    const bool booklet = docProps.GetBooleanValue(FEAT_BOOKLET, &bookletPresent);
    // A booklet fold accepted by ReadFinishing drops the back cover too, even when the booklet
    // setting itself is off.
    const bool hasBack = docProps.GetCollection(FEAT_BACK_COVER, back) && !(bookletPresent && booklet) &&
                         !finishing.bookletFoldSet;
    // The lines are left out only when the query succeeds and also reports that the printer
    // handles the covers. A query that fails leads to the lines being written.
    bool printerHandlesCovers = false;
    if ((hasFront || hasBack) &&
        !(workflow_->QueryFirstLastPageSupport(printer, true, printerHandlesCovers) && printerHandlesCovers)) {
        // With both covers present a single set of lines speaks for both, and its values are taken
        // from the front cover.
        const AttributeBytesIndexedList& cover = hasFront ? front : back;
        const char16_t* which = hasFront && hasBack ? u"FIRSTLAST_PAGE_" : hasFront ? u"FIRST_PAGE_" : u"LAST_PAGE_";
        // Each cover line starts with this text, for example "%%OID_ATT_FIRST_PAGE_" followed by
        // "IMAGED TRUE;". It is handed to the formatter as an argument and not as the format, so
        // its percent signs survive.
        const CXString prefix = OidLine(pjl, CXString(u"OID_ATT_") + CXString(which));

        AttributeBytesIndexedList coverPaper;
        AttributeBytesIndexedList coverPaperMedia;
        AttributeBytesIndexedList coverMedia;
        // The cover's type and size come from the media inside its output paper, but its colour
        // comes from the media directly under the cover.
        cover.GetCollection(FEAT_OUTPUT_PAPER, coverPaper);
        coverPaper.GetCollection(FEAT_MEDIA, coverPaperMedia);
        cover.GetCollection(FEAT_MEDIA, coverMedia);

        std::int32_t mediaType = coverPaperMedia.GetOptionValueOrNewId(FEAT_MEDIA_TYPE);
        // The fallback is the job's type as the media step left it, with any change to envelope or
        // light card stock already made.
        if (mediaType == VAL_UNSPECIFIED)
            mediaType = job_.mediaType;
        // Done after the fallback, so that it covers the cover's own type as well as the job's.
        if (TakesLightCardStock(productId) && mediaType == VAL_MEDIA_TYPE_CARDSTOCK)
            mediaType = VAL_MEDIA_TYPE_LIGHT_CARDSTOCK;
        std::int32_t mediaColor = coverMedia.GetOptionValueOrNewId(FEAT_MEDIA_COLOR);
        if (mediaColor == VAL_UNSPECIFIED)
            mediaColor = job_.mediaColor;
        // The job's paper size is filled in first, so the size line has values to print when the
        // cover names no size of its own.
        Dimension width(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH), Dimension::TenthMillimeter);
        Dimension length(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH), Dimension::TenthMillimeter);
        coverPaperMedia.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length);

        // Only a cover marked blank is reported as not imaged; any other value gives TRUE.
        Queue(queue,
              CXString::Formatted(u"%sIMAGED %s;\r\n", prefix,
                                  CXString(cover.GetOptionValue(FEAT_COVER_IMAGED) == VAL_COVER_BLANK ? u"FALSE"
                                                                                                      : u"TRUE")),
              lineSection);
        Queue(queue,
              CXString::Formatted(u"%sMEDIA_TYPE \"%s\";\r\n", prefix,
                                  OptionKeyword(OptionTables::kOidMediaTypeRows, mediaType, u"System-Default")),
              lineSection);
        Queue(queue,
              CXString::Formatted(u"%sMEDIA_COLOR \"%s\";\r\n", prefix,
                                  OptionKeyword(OptionTables::kOidMediaColorRows, mediaColor, u"Unspecified")),
              lineSection);
        // Whole millimetres, width first: an A4 cover gives "210 297".
        Queue(queue,
              CXString::Formatted(u"%sMEDIA_SIZE \"%s %s\";\r\n", prefix, Millimetres(width), Millimetres(length)),
              lineSection);
    }

    AddDriverInfoComments(printer, queue, features);
}
