// The virtual-colour-device generator's media, finishing and image-processing pieces, and the
// combined page-device request that joins them. One setpagedevice applies every entry; when the
// printer refuses it, the same construct applies the fallbacks one at a time, each in a feature
// block of its own, so that one value the printer cannot honour does not cost the others.
#include "renps/insertion/VirtualColorDeviceSteps.h"

#include "renps/insertion/FeatureBlocks.h"
#include "renps/insertion/JobPaperSize.h"
#include "renps/insertion/OptionTables.h"
#include "renps/insertion/PostScriptString.h"
#include "renps/queue/InsertionQueue.h"

#include "capabilities/CapabilityRecords.h"
#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"

#include "platform/PrintOem.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/ValueId.h"

#include <cmath>
#include <span>

using namespace DataModelIds;

namespace vcd {
namespace {

// What the combined request leaves below itself, so that a failure anywhere in it, even while its
// dictionary is being built, is cleared away whole: "cleartomark" alone reaches only the innermost
// mark, which may be the dictionary's own.
constexpr const char16_t* kRequestSentinel = u"/talvo$VCDRequest";
// Pops one operand per turn and compares it with the sentinel, leaving the loop once they match.
// Both operands of "eq" are consumed, so the sentinel goes too and the stack is back to where it
// stood before the request. The sentinel must be on the stack when this runs, or the loop ends in
// a stack underflow.
constexpr const char16_t* kClearToSentinel = u"{ /talvo$VCDRequest eq { exit } if } loop\n";
// The "=" operator prints the string to the interpreter's standard output and consumes it, so the
// message leaves nothing on the operand stack for the retry that follows.
constexpr const char16_t* kRetryMessage = u"(setpagedevice failed, retrying one value at a time.) =";

// Linear search in table order: the first row with the value wins, and an empty table or an
// unlisted value gives nullptr. The pointer refers into the caller's table, which lets
// AddMediaType compare it with the address of a particular row.
const OptionTableRow* FindRow(std::span<const OptionTableRow> rows, std::int32_t value)
{
    for (const OptionTableRow& row : rows) {
        if (row.valueId == value)
            return &row;
    }
    return nullptr;
}

// Makes the first row of a table its default: a setting value without a row of its own yields that
// row's code. The table must not be empty, since front() on an empty span is undefined, and moving
// another row to the top changes the default.
const OptionTableRow& RowOrFirst(std::span<const OptionTableRow> rows, std::int32_t value)
{
    const OptionTableRow* row = FindRow(rows, value);
    return row != nullptr ? *row : rows.front();
}

// "\n\t%%BeginFeature: *K O\n\tC\n"
CXString RowEntry(const OptionTableRow& row)
{
    // The format turns "%%%%" into the two percent signs of the comment. The row's code goes in as
    // an argument and without a key, so the table text must itself be complete key and value pairs
    // for the combined dictionary.
    return CXString::Formatted(u"\n\t%%%%BeginFeature: *%s %s\n\t%s\n", CXString(row.featureKeyword),
                               CXString(row.optionKeyword), CXString(row.code));
}

// The row's code in the wrapper, as a feature block.
CXString RowFallback(const OptionTableRow& row, const char16_t* wrapper)
{
    // The wrapper is itself a format string and must hold exactly one %s, the place of the row's
    // code. Any literal percent sign in a wrapper has to be doubled.
    return TPSInsertionCode::MakeFeatureBlock(CXString(row.featureKeyword), CXString(row.optionKeyword),
                                              CXString::Formatted(wrapper, CXString(row.code)));
}

// The row's code as the value of a key: "\n\t%%BeginFeature: *K O\n\t/Key (C)\n".
CXString KeyEntry(const OptionTableRow& row, const char16_t* key)
{
    // The code lands between parentheses without escaping, so the table text must already be valid
    // inside a PostScript string. Text from the user takes the PostScriptStringText route instead.
    return CXString::Formatted(u"\n\t%%%%BeginFeature: *%s %s\n\t%s (%s)\n", CXString(row.featureKeyword),
                               CXString(row.optionKeyword), CXString(key), CXString(row.code));
}

// Escapes text for use inside a PostScript string. The escaping works on bytes, which are then
// turned back into a CXString because the pieces are assembled as text. The callers here write the
// enclosing parentheses themselves.
CXString PostScriptStringText(const CXString& text)
{
    ByteBuffer escaped;
    AppendPostScriptString(escaped, text, 0);
    return CXString::FromMultiByte(std::string_view(reinterpret_cast<const char*>(escaped.data()), escaped.size()), 0);
}

// A whole number of points, as the page-size requests take them.
CXString Points(const Dimension& length)
{
    // Rounds to the nearest point, with an exact half going down because the added amount is just
    // under 0.5. A width of 2100 tenths of a millimetre is 595.28 points and gives 595; a length
    // of 2970 is 841.89 points and gives 842.
    return CXString::Formatted(u"%d", static_cast<int>(std::floor(length.GetValue(Dimension::Point) + 0.499999)));
}

// Wraps a finished text in an insertion record and hands it to the queue. When no record can be
// made from the text, nothing is queued and the caller is not told.
void Queue(InsertionQueue& queue, std::int32_t id, const CXString& text, std::int32_t section,
           std::int32_t repeatType)
{
    PdlInsertion record;
    if (TPSInsertionCode::MakeInsertionFromText(record, id, text, section, repeatType, 0))
        queue.AddOrReplaceInsertion(record);
}

// Settles the job's paper and fills the page-size piece. It also leaves width, length, their point
// texts and the envelope flag in the run; AddMediaType reads that flag, so this step has to come
// before it.
void AddPageSize(MediaRun& run)
{
    PaperDatabaseRecord paper;
    bool custom = false;
    CXString keyword;
    CXString note;
    // One call fills the paper record, the custom flag, the envelope flag, the feature keyword and
    // the note. The keyword and note are used in the last branch below, for a size that is not
    // custom.
    SelectJobPaperSize(run.printer, run.features, paper, custom, run.envelopeKind, keyword, note);
    // The paper the page is fitted to decides the envelope rule; the size stays the document's.
    if (IsFitToPageActive(run.printer, run.settings, &run.pdev))
        run.envelopeKind =
            ResolveJobPaperSizes(run.printer, run.settings).outputPaper.kind == PAGE_SIZE_TYPE_ENVELOPE;
    run.width = Dimension(paper.width, Dimension::TenthMillimeter);
    run.length = Dimension(paper.length, Dimension::TenthMillimeter);
    run.widthText = Points(run.width);
    run.lengthText = Points(run.length);
    const CXString& w = run.widthText;
    const CXString& l = run.lengthText;

    Piece& piece = run.pieces[kPageSize];
    // Three cases follow: a custom size on this product, a custom size on the others, and a size
    // with a keyword of its own. The product id matters for custom sizes alone.
    if (custom && run.job.productId == CXString(u"PM60")) {
        piece.fallback = TPSInsertionCode::MakeFeatureBlock(
            CXString(u"CustomPageSize"), CXString(u"Custom"),
            CXString::Formatted(u"%s %s \n    2 dict begin\n               2 array astore\n               /PageSize "
                                u"exch def\n               /ImagingBBox null def\n               currentdict\n       "
                                u"end\n       setpagedevice\n",
                                w, l));
        // Inside the request's dictionary the size must be a key and its value: the dictionary
        // the fallback builds would make the request's item count odd, and so fail every time.
        piece.entry = CXString::Formatted(u"\t%%%%BeginFeature: *PageSize Custom\n\t/PageSize [%s %s] /ImagingBBox null\n",
                                          w, l);
    } else if (custom) {
        // Differs from the product-specific case by the extra /CustomPageSize key, which goes into
        // both texts so that the retry asks for the same thing as the combined request.
        piece.fallback = TPSInsertionCode::MakeFeatureBlock(
            CXString(u"CustomPageSize"), CXString(u"Custom"),
            CXString::Formatted(u"      (<<) cvx exec /PageSize [%s %s] /ImagingBBox null /CustomPageSize true (>>) cvx "
                                u"exec setpagedevice",
                                w, l));
        piece.entry = CXString::Formatted(
            u"\t%%%%BeginFeature: *PageSize Custom\n\t/PageSize [%s %s] /ImagingBBox null /CustomPageSize true\n", w, l);
    } else {
        // The note stands on a line of its own ahead of the dictionary code here and ahead of the
        // /PageSize key in the entry. In the entry it sits inside the open dictionary, so it must
        // not leave a stray operand there.
        piece.fallback = TPSInsertionCode::MakeFeatureBlock(
            CXString(u"PageSize"), keyword,
            CXString::Formatted(u"%s\n\t(<<) cvx exec /PageSize [%s %s] /ImagingBBox null (>>) cvx exec setpagedevice",
                                note, w, l));
        piece.entry = CXString::Formatted(u"\n\t%%%%BeginFeature: *PageSize %s\n\t%s\n\t/PageSize [%s %s] /ImagingBBox null\n",
                                          keyword, note, w, l);
    }
}

void AddMediaColor(MediaRun& run)
{
    const auto rows = OptionTables::kVcdMediaColorRows;
    const OptionTableRow* found = FindRow(rows, run.job.mediaColor);
    // The job's colour counts only while the tray is chosen automatically. With a particular tray,
    // or with a colour the table does not list, the first row is used.
    const OptionTableRow& row = found != nullptr && run.job.tray == VAL_TRAY_AUTO_SELECT ? *found : rows.front();
    run.pieces[kMediaColor] = {KeyEntry(row, u"/MediaColor"),
                               RowFallback(row, u"      (<<) cvx exec /MediaColor (%s) (>>) cvx exec setpagedevice")};
}

// Chooses between a table row and a user-named type. A particular tray gets the first row whatever
// the job's type is; under automatic selection an unlisted type gets the second row, unless it is
// a user type with a name. The table therefore needs at least two rows.
void AddMediaType(MediaRun& run)
{
    // An envelope overrides the document's media type unless the tray has a configured type of its
    // own. The change is written into the job data, not a local copy, so code that reads the job's
    // media type after this step sees the envelope too.
    if (run.envelopeKind && !run.job.trayHasConfiguredMediaType)
        run.job.mediaType = VAL_MEDIA_TYPE_ENVELOPE;
    const auto rows = OptionTables::kVcdMediaTypeRows;
    const OptionTableRow* row = &rows[0];
    if (run.job.tray == VAL_TRAY_AUTO_SELECT) {
        row = FindRow(rows, run.job.mediaType);
        // A missing row is replaced by the second one before the user-type test below, which
        // relies on that: for a user type without a row, the row pointer is then at rows[1].
        if (row == nullptr)
            row = &rows[1];
        // Both range ends are included. A user type that has a different row in the table keeps
        // that row and is not looked up by name.
        if (row == &rows[1] && run.job.mediaType >= VAL_MEDIA_TYPE_USER_FIRST &&
            run.job.mediaType <= VAL_MEDIA_TYPE_USER_LAST) {
            // The user's name for the type: escaped in the string, kept to one line in the comment.
            const CXString name = ValueId(run.job.mediaType).GetAsCpssString();
            // An empty name would ask for a medium called "", so the code falls through to the
            // table row chosen above.
            if (!name.IsEmpty()) {
                const CXString keyword = FeatureCommentKeyword(name);
                const CXString value = PostScriptStringText(name);
                run.pieces[kMediaType] = {
                    CXString::Formatted(u"\n\t%%%%BeginFeature: *%s %s\n\t/MediaType (%s)\n", CXString(u"MediaType"),
                                        keyword, value),
                    TPSInsertionCode::MakeFeatureBlock(CXString(u"MediaType"), keyword,
                                                       CXString(u"      (<<) cvx exec /MediaType (") + value +
                                                           CXString(u") (>>) cvx exec setpagedevice"))};
                // Leaves early so that the assignment after the branches does not overwrite the
                // named type with the generic row.
                return;
            }
        }
    }
    run.pieces[kMediaType] = {KeyEntry(*row, u"/MediaType"),
                              RowFallback(*row, u"      (<<) cvx exec /MediaType (%s) (>>) cvx exec setpagedevice")};
}

void AddInputSlot(MediaRun& run)
{
    // A tray the table does not list is requested through the first row. The row's code holds its
    // own key and value, unlike media colour and type, where the key is supplied here.
    const OptionTableRow& row = RowOrFirst(OptionTables::kVcdTlvInputSlotRows, run.job.tray);
    run.pieces[kInputSlot] = {RowEntry(row), RowFallback(row, u"      (<<) cvx exec %s (>>) cvx exec setpagedevice")};
}

void AddOutputType(MediaRun& run)
{
    const OptionTableRow* row =
        FindRow(OptionTables::kVcdOutputBinRows, run.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN));
    // There is no default row for the output bin: a value the table does not know leaves both
    // texts empty, and the request then says nothing about /OutputType.
    if (row != nullptr)
        run.pieces[kOutputType] = {KeyEntry(*row, u"/OutputType"),
                                   RowFallback(*row, u"(<<) cvx exec /OutputType (%s) (>>) cvx exec setpagedevice")};
}

void AddDuplex(MediaRun& run)
{
    // Kept in the run as well as used here, because QueueMediaBlocks chooses the repeat type of
    // the third marker block by it. This step must therefore run before the blocks are queued.
    run.duplex = run.features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    const OptionTableRow& row = RowOrFirst(OptionTables::kVcdDuplexRows, run.duplex);
    run.pieces[kDuplex] = {RowEntry(row), RowFallback(row, u"     (<<) cvx exec %s (>>) cvx exec setpagedevice")};
}

void AddCopies(MediaRun& run)
{
    const int copies = run.code.GetPrinterCopyCount(run.pdev, run.features);
    // For a single copy, or a count of zero or less, both texts stay empty and the request carries
    // no /NumCopies.
    if (copies <= 1)
        return;
    const CXString count = CXString::Formatted(u"%d", copies);
    // The fallback takes the count from the operand stack, so it must already be there when this
    // code runs. At language level 2 and up, "4 -1 roll" fetches it from under the dictionary, its
    // duplicate and the key, and "put" then stores it; below level 2 it goes into #copies in
    // userdict.
    run.pieces[kCopies] = {
        CXString::Formatted(u"\n\t%%%%BeginNonPPDFeature: *NumCopies %s\n\t/NumCopies %s\n", count, count),
        TPSInsertionCode::MakeNonPpdFeatureBlock(
            CXString(u"NumCopies"), count,
            CXString(u"/languagelevel where {pop languagelevel}{1} ifelse\n2 ge { 1 dict dup /NumCopies 4 -1 roll put "
                     u"setpagedevice }{ userdict /#copies 3 -1 roll put } ifelse"))};
}

void AddCollation(MediaRun& run)
{
    std::int32_t collation = GetCollationValue(run.pdev, run.features);
    // A proof job and a booklet are collated whatever the user's collation setting says, so this
    // override has to come before the row is looked up.
    if (run.job.jobType == VAL_JOB_TYPE_PROOF || run.settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET))
        collation = VAL_COLLATED;
    const OptionTableRow& row = RowOrFirst(OptionTables::kVcdCollateRows, collation);
    run.pieces[kCollation] = {RowEntry(row), RowFallback(row, u"     << %s >> setpagedevice")};
}

// A staple request: "Stapling" with its option keyword and staple location.
void SetStaple(Piece& piece, const char16_t* option, const char16_t* location, int staple)
{
    // The same key text serves the entry and the fallback, so the combined request and its retry
    // cannot ask for different staples.
    const CXString details = CXString::Formatted(u"/Staple %d /StapleDetails << /Type 1 /StapleLocation (%s) >>",
                                                 staple, CXString(location));
    piece.fallback = TPSInsertionCode::MakeFeatureBlock(CXString(u"Stapling"), CXString(option),
                                                        CXString(u"<< ") + details + CXString(u" >> setpagedevice\n"));
    // These literals are joined rather than formatted, so two percent signs are written as two
    // here, where the format strings elsewhere need four.
    piece.entry = CXString(u"\n\t%%BeginFeature: *Stapling ") + CXString(option) + CXString(u"\n\t") + details +
                  CXString(u"\n");
}

void SetPunch(Piece& piece, const char16_t* option, int holes)
{
    // The punch details are a dictionary nested in the request: the inner "(>>) cvx exec" closes
    // the details and the outer one closes the dictionary given to setpagedevice. The hole count
    // must agree with the option keyword, which is passed separately.
    piece.fallback = TPSInsertionCode::MakeFeatureBlock(
        CXString(u"Punching"), CXString(option),
        CXString::Formatted(u"(<<) cvx exec /Punch 4 /PunchDetails (<<) cvx exec /Type 6 /NumHoles %d (>>) cvx exec "
                            u"(>>) cvx exec setpagedevice\n",
                            holes));
    piece.entry = CXString(u"\n\t%%BeginFeature: *Punching ") + CXString(option) +
                  CXString::Formatted(u"\n\t/Punch 4 /PunchDetails << /Type 6 /NumHoles %d >>\n", holes);
}

// The booklet and fold entries carry no leading edge of their own: the request gets one
// /LeadingEdge, the one the feed-edge line reports (a second key would leave it to the interpreter
// which one counts).
void SetBooklet(Piece& piece, const char16_t* option, int staples)
{
    // The fallback makes three requests in a row, for the booklet switch, its details and the
    // leading edge. Standing alone it has to set the edge itself; for the combined request the
    // caller must set run.leadingEdge to the same 2.
    piece.fallback = TPSInsertionCode::MakeFeatureBlock(
        CXString(u"Booklet Fold"), CXString(option),
        CXString::Formatted(u"(<<)cvx exec /Booklet true (>>) cvx exec setpagedevice (<<) cvx exec /BookletDetails "
                            u"(<<) cvx exec /Type 2 /Staples %d (>>) cvx exec (>>) cvx exec setpagedevice (<<) cvx "
                            u"exec /LeadingEdge 2 (>>) cvx exec setpagedevice\n",
                            staples));
    piece.entry = CXString(u"\n\t%%BeginFeature: *Booklet Fold ") + CXString(option) +
                  CXString::Formatted(u"\n\t/Booklet true /BookletDetails << /Type 2 /Staples %d >>\n", staples);
}

void SetFold(Piece& piece, const char16_t* option, int method, const char16_t* edgeRequest)
{
    // The edge request is added to the fallback alone. An empty one leaves the leading edge
    // untouched, as the half-sheet Z fold does; any other must match the value the caller puts in
    // run.leadingEdge.
    piece.fallback = TPSInsertionCode::MakeFeatureBlock(
        CXString(u"Fold"), CXString(option),
        CXString::Formatted(u"<</Fold 3>> setpagedevice << /FoldDetails << /Type 5 /FoldMethod %d >> >> setpagedevice",
                            method) +
            CXString(edgeRequest) + CXString(u"\n"));
    piece.entry = CXString(u"\n\t%%BeginFeature: *Fold ") + CXString(option) +
                  CXString::Formatted(u"\n\t/Fold 3 /FoldDetails << /Type 5 /FoldMethod %d >>\n", method);
}

// Starts from "no staple, no punch" and lets the document's finishing items overwrite those
// pieces. Staple, punch, booklet and fold have a piece each, so items of different kinds add up,
// for example a dual staple with three holes, while of two items of one kind the later wins.
void AddFinishing(MediaRun& run)
{
    Piece& staple = run.pieces[kStaple];
    Piece& punch = run.pieces[kPunch];
    // The default is an explicit /Staple 0, so a job without stapling still states it instead of
    // relying on the printer's current setting. Booklet and fold have no such default and stay
    // empty unless chosen.
    staple.fallback = TPSInsertionCode::MakeFeatureBlock(CXString(u"Stapling"), CXString(u"None"),
                                                         CXString(u"<< /Staple 0 >> setpagedevice\n"));
    staple.entry = CXString(u"\n\t%%BeginFeature: *Stapling None\n\t/Staple 0\n");
    // Punch off is a PostScript comment in both texts: it records the choice in the job but sets
    // no key.
    punch.fallback = TPSInsertionCode::MakeFeatureBlock(CXString(u"Punching"), CXString(u"None"),
                                                       CXString(u"%% Punch Off\n"));
    punch.entry = CXString(u"\n\t%%BeginFeature: *Punching Off\n\t%% Punch Off\n");
    run.leadingEdge = -1;

    AttributeBytesIndexedList& docProps = run.settings.GetDocPropAttributeBytesIndexedList();
    const std::size_t items = docProps.GetIndexedCollectionCount(FEAT_FINISHING);
    for (std::size_t i = 0; i < items; ++i) {
        const std::int32_t value = docProps.GetOptionValueByIndex(FEAT_FINISHING, i);
        // The check is made for every finishing item, not just staples. A rejected item is skipped
        // whole, so the piece keeps its default or what an earlier item put there.
        if (!run.code.AllowsCollatedStaple(run.pdev, run.features, value))
            continue;
        switch (value) {
            case VAL_STAPLE_SINGLE_PORTRAIT:
                // Any orientation other than portrait takes the landscape staple. The orientation
                // is read from the run and is not worked out in this step, so it has to be set
                // beforehand.
                if (run.orientation == VAL_ORIENTATION_PORTRAIT)
                    SetStaple(staple, u"Single-Portrait", u"SinglePortrait", 3);
                else
                    SetStaple(staple, u"Single-Landscape", u"SingleLandscape", 3);
                break;
            case VAL_STAPLE_DUAL_LANDSCAPE:
                SetStaple(staple, u"Dual-Landscape", u"DualLandscape", 3);
                break;
            // Requests the same staple location as the multiple staple below; the two differ only
            // in the option keyword of the feature comment.
            case VAL_STAPLE_QUAD:
                SetStaple(staple, u"4 Staple", u"Multiple", 3);
                break;
            case VAL_STAPLE_MULTIPLE:
                SetStaple(staple, u"Multiple", u"Multiple", 3);
                break;
            case VAL_PUNCH_2_HOLE:
                SetPunch(punch, u"2-Hole", 2);
                break;
            case VAL_PUNCH_3_HOLE:
                SetPunch(punch, u"3-Hole", 3);
                break;
            case VAL_PUNCH_4_HOLE:
                SetPunch(punch, u"4-Hole", 4);
                break;
            case VAL_BOOKLET_FOLD_NO_STAPLE:
                SetBooklet(run.pieces[kBooklet], u"Fold, No Staple", 0);
                // Set beside the piece because the entry has no edge of its own. QueueMediaBlocks
                // turns this one value into both the /LeadingEdge key and the feed-edge line. With
                // several items that set an edge, the last one decides.
                run.leadingEdge = 2;
                break;
            case VAL_BOOKLET_FOLD_STAPLE:
                SetBooklet(run.pieces[kBooklet], u"Fold, Staple", 2);
                run.leadingEdge = 2;
                break;
            case VAL_FOLD_Z_HALFSHEET_LEFT:
            // Both half-sheet values give the same fold. Neither touches run.leadingEdge, so an
            // edge set by an earlier item remains.
            case VAL_FOLD_Z_HALFSHEET:
                SetFold(run.pieces[kFold], u"Z Fold (Halfsheet)", 3, u"");
                break;
            case VAL_FOLD_C:
                SetFold(run.pieces[kFold], u"C Fold", 1, u" << /LeadingEdge 2 >> setpagedevice");
                run.leadingEdge = 2;
                break;
            case VAL_FOLD_Z:
                SetFold(run.pieces[kFold], u"Z Fold", 2, u" << /LeadingEdge 0 >> setpagedevice");
                run.leadingEdge = 0;
                break;
            default:
                break;
        }
    }
}

// One image-processing piece: its feature block as it stands, and its share of the combined entry.
void SetImage(MediaRun& run, PieceIndex index, const char16_t* feature, const char16_t* option, const char16_t* code,
              const char16_t* comment, bool enhance, const char16_t* change)
{
    // The index must lie between kColorTrapping and kBlackEnhancement, because the slot in the
    // image array is its distance from kColorTrapping: kEdgeEnhancement is 10 and kColorTrapping
    // 8, so it uses slot 2. The piece's own entry is left empty here, since the changes are merged
    // later by ImageProcessingEntry.
    run.pieces[index].fallback = TPSInsertionCode::MakeFeatureBlock(CXString(feature), CXString(option), CXString(code));
    ImageChange& image = run.image[index - kColorTrapping];
    image.chosen = true;
    image.comment = CXString(comment);
    image.enhance = enhance;
    image.change = CXString(change);
}

}  // namespace

void AddPaperAndMedia(MediaRun& run)
{
    // The page size comes first because it decides whether the paper is an envelope, which the
    // media type step needs.
    AddPageSize(run);
    AddMediaColor(run);
    AddMediaType(run);
    AddInputSlot(run);
    AddOutputType(run);
    AddDuplex(run);
    AddCopies(run);
    AddCollation(run);
}

CXString ImageProcessingEntry(const MediaRun& run)
{
    CXString comments;
    CXString changes;
    bool enhance = false;
    for (const ImageChange& image : run.image) {
        if (!image.chosen)
            continue;
        comments += image.comment;
        // Each change begins with "dup" and ends with "put", so the details dictionary is still on
        // top of the stack for the next one. A change that left anything else there would spoil
        // the key and value count of the request.
        changes += CXString(u" ") + image.change;
        // One choice that turns the enhancement on is enough. With colour trapping off and black
        // trapping on, the entry has /PostRenderingEnhance true once, followed by both changes. If
        // none asks for it, the key is left out rather than set to false.
        enhance = enhance || image.enhance;
    }
    // With nothing chosen no key is written. Otherwise the details key is still on the stack when
    // its value is built: "1 index" copies it, "2 copy known" tests it against the page device,
    // and the result is either the stored details or an empty dictionary. "1 dict copy" makes a
    // fresh dictionary to change, leaving one key and one value.
    if (changes.IsEmpty())
        return {};
    // The details are read only where the page device has them.
    return comments + CXString(enhance ? u"\t/PostRenderingEnhance true " : u"\t") +
           CXString(u"/PostRenderingEnhanceDetails currentpagedevice 1 index 2 copy known { get } { pop pop 0 dict } "
                    u"ifelse 1 dict copy dup /Type 33 put") +
           changes + CXString(u"\n");
}

void AddDeliveryAndFinishing(MediaRun& run)
{
    // The flag separates a missing setting from an unlisted value: a missing one leaves the piece
    // empty, while an unlisted one is sent as the table's first row.
    bool found = false;
    const std::int32_t delivery = run.settings.GetOptionValueFromAttributeBytes(FEAT_PAGE_DELIVERY, &found);
    if (found) {
        const OptionTableRow& row = RowOrFirst(OptionTables::kVcdPageDeliveryRows, delivery);
        run.pieces[kPageDelivery] = {RowEntry(row), RowFallback(row, u"     << %s >> setpagedevice")};
    }
    // Takes the first item of the offset-stacking collection. Unlike page delivery there is no
    // found test, so this piece is filled in either case, from the first row when the value has no
    // match.
    const std::int32_t offset =
        run.settings.GetDocPropAttributeBytesIndexedList().GetOptionValueByIndex(FEAT_OFFSET_STACKING, 0);
    const OptionTableRow& row = RowOrFirst(OptionTables::kVcdJobOffsetRows, offset);
    run.pieces[kJobOffset] = {RowEntry(row), RowFallback(row, u"     << %s >> setpagedevice")};
    AddFinishing(run);
}

void AddImageProcessing(MediaRun& run)
{
    // One setting drives two pieces: "all" turns on colour and black trapping, "on" turns on black
    // trapping alone, and any other value sends both as off.
    const std::int32_t trapping = run.settings.GetOptionValueFromAttributeBytes(FEAT_TRAPPING);
    if (trapping == VAL_TRAPPING_ALL)
        SetImage(run, kColorTrapping, u"Color-Trapping", u"ON",
                 u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 "
                 u"dict copy\n dup /Type 33 put\n dup /ColorTrapping true put >> setpagedevice",
                 u"\n\t%%BeginFeature: *Color-Trapping ON\n", true, u"dup /ColorTrapping true put");
    else
        SetImage(run, kColorTrapping, u"Color-Trapping", u"OFF",
                 u"<< /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 dict copy\n dup /Type 33 put\n "
                 u"dup /ColorTrapping false put >> setpagedevice",
                 u"\n\t%%BeginFeature: *Color-Trapping OFF\n", false, u"dup /ColorTrapping false put");
    if (trapping == VAL_TRAPPING_ALL || trapping == VAL_TRAPPING_ON)
        SetImage(run, kBlackTrapping, u"Black-Trapping", u"ON",
                 u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 "
                 u"dict copy\n dup /Type 33 put\n dup /BlackTrapping true put >> setpagedevice",
                 u"\n\t%%BeginFeature: *Black-Trapping ON\n", true, u"dup /BlackTrapping true put");
    else
        SetImage(run, kBlackTrapping, u"Black-Trapping", u"OFF",
                 u"<< /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 dict copy\n dup /Type 33 put\n "
                 u"dup /BlackTrapping false put >> setpagedevice",
                 u"\n\t%%BeginFeature: *Black-Trapping OFF\n", false, u"dup /BlackTrapping false put");

    AttributeBytesIndexedList edgeSettings;
    const std::int32_t edge =
        run.settings.GetDocPropAttributeBytesIndexedList().GetCollectionByIndex(FEAT_EDGE_ENHANCEMENT_SETTINGS, 0,
                                                                                edgeSettings)
            ? edgeSettings.GetOptionValue(FEAT_EDGE_ENHANCEMENT)
            : VAL_UNSPECIFIED;
    // Edge enhancement is the one image choice that can be left out: a missing collection or an
    // unknown value matches no case, so nothing is sent and the printer keeps its own level. The
    // four known values send levels 0 to 3, and level 0 does not turn the general enhancement on.
    switch (edge) {
        case VAL_EDGE_ENHANCE_OFF:
            SetImage(run, kEdgeEnhancement, u"Edge-Enhancement", u"OFF",
                     u"<< /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 dict copy\n dup /Type 33 "
                     u"put\n dup /EdgeEnhance 0 put >> setpagedevice",
                     u"\n\t%%%%BeginFeature: *Edge-Enhancement OFF\n", false, u"dup /EdgeEnhance 0 put");
            break;
        case VAL_EDGE_ENHANCE_LIGHT:
            SetImage(run, kEdgeEnhancement, u"Edge-Enhancement", u"Light",
                     u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get "
                     u"1 dict copy dup /Type 33 put\n dup /EdgeEnhance 1 put >> setpagedevice",
                     u"\n\t%%%%BeginFeature: *Edge-Enhancement Light\n", true, u"dup /EdgeEnhance 1 put");
            break;
        case VAL_EDGE_ENHANCE_NORMAL:
            SetImage(run, kEdgeEnhancement, u"Edge-Enhancement", u"Normal",
                     u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get "
                     u"1 dict copy\n dup /Type 33 put\n dup /EdgeEnhance 2 put >> setpagedevice",
                     u"\n\t%%%%BeginFeature: *Edge-Enhancement Normal\n", true, u"dup /EdgeEnhance 2 put");
            break;
        case VAL_EDGE_ENHANCE_HEAVY:
            SetImage(run, kEdgeEnhancement, u"Edge-Enhancement", u"Heavy",
                     u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get "
                     u"1 dict copy\n dup /Type 33 put\n dup /EdgeEnhance 3 put >> setpagedevice",
                     u"\n\t%%%%BeginFeature: *Edge-Enhancement Heavy\n", true, u"dup /EdgeEnhance 3 put");
            break;
        default:
            break;
    }

    // Anything but an explicit "on" is sent as off, so this choice is present in every request.
    if (run.settings.GetOptionValueFromAttributeBytes(FEAT_THIN_LINE_ENHANCEMENT) == VAL_THIN_LINE_ON)
        SetImage(run, kThinLineEnhancement, u"Thin-Line-Enhancement", u"ON",
                 u"<< /PostRenderingEnhance true\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 "
                 u"dict copy\n dup /Type 33 put\n dup /ThinLineEnhance true put\n>>\n setpagedevice",
                 u"\n\t%%%%BeginFeature: *Thin-Line-Enhancement ON\n", true, u"dup /ThinLineEnhance true put");
    else
        SetImage(run, kThinLineEnhancement, u"Thin-Line-Enhancement", u"OFF",
                 u"<<\n /PostRenderingEnhanceDetails\n currentpagedevice\n 1 index get 1 dict copy\n dup /Type 33 "
                 u"put\n dup /ThinLineEnhance false put\n>>\n setpagedevice",
                 u"\n\t%%%%BeginFeature: *Thin-Line-Enhancement OFF\n", false, u"dup /ThinLineEnhance false put");

    AttributeBytesIndexedList blackSettings;
    const std::int32_t black =
        run.settings.GetDocPropAttributeBytesIndexedList().GetCollectionByIndex(FEAT_BLACK_ENHANCEMENT_SETTINGS, 0,
                                                                                blackSettings)
            ? blackSettings.GetOptionValue(FEAT_BLACK_ENHANCEMENT)
            : VAL_UNSPECIFIED;
    // A missing settings collection gives the unspecified value, which ends in the off branch, so
    // black enhancement is stated either way.
    if (black == VAL_BLACK_ENHANCE_ON)
        SetImage(run, kBlackEnhancement, u"Black-Enhancement", u"ON",
                 u" <<\n       /PostRenderingEnhance true\n       /PostRenderingEnhanceDetails\n       "
                 u"currentpagedevice\n       1 index get 1 dict copy\n       dup /Type 33 put\n       dup "
                 u"/BlackEnhance true put\n>>\nsetpagedevice",
                 u"\n\t%%%%BeginFeature: *Black-Enhancement ON\n", true, u"dup /BlackEnhance true put");
    else
        SetImage(run, kBlackEnhancement, u"Black-Enhancement", u"OFF",
                 u" \n<< \n   /PostRenderingEnhanceDetails\n   currentpagedevice\n   1 index get 1 dict copy\n   dup "
                 u"/Type 33            put\n   dup /BlackEnhance false put\n>>\nsetpagedevice",
                 u"\n\t%%%%BeginFeature: *Black-Enhancement OFF\n", false, u"dup /BlackEnhance false put");
    // Must come after all the choices above, since it merges what they recorded. The merged text
    // goes into the first image slot and the other four entries stay empty, so joining the range
    // from kColorTrapping to kBlackEnhancement yields it exactly once.
    run.pieces[kColorTrapping].entry = ImageProcessingEntry(run);
}

// Needs the pieces, the duplex value and the leading edge from the earlier steps, so it has to run
// last. It only joins and queues; a step that was skipped shows up as an empty piece.
void QueueMediaBlocks(MediaRun& run)
{
    const CXString* markers = run.job.markerComments;
    // Joins the entries from first to last, both included, in enum order. Moving a value in
    // PieceIndex therefore moves its text in the job and can carry it into or out of the ranges
    // used below.
    auto entries = [&run](int first, int last) {
        CXString text;
        for (int i = first; i <= last; ++i)
            text += run.pieces[i].entry;
        return text;
    };
    // The same for the retry texts, which run in enum order. Each is a complete feature block, so
    // they stand outside any dictionary.
    auto fallbacks = [&run](int first, int last) {
        CXString text;
        for (int i = first; i <= last; ++i)
            text += run.pieces[i].fallback;
        return text;
    };
    // One /LeadingEdge, after the finishing that asks for it.
    CXString finishing = entries(kCopies, kFold);
    // Zero is a real edge, the one the Z fold asks for, so the test is against negative values; -1
    // writes no key.
    if (run.leadingEdge >= 0)
        finishing += CXString::Formatted(u"\t/LeadingEdge %d\n", run.leadingEdge);

    // Adds a key and its value only where the page device already knows the key, and nothing at
    // all otherwise, so the number of items in the dictionary stays even in both cases. The name
    // used as the value must be defined by the time this runs.
    const CXString renderingInfo(u"currentpagedevice /DeviceRenderingInfo known {/DeviceRenderingInfo "
                                 u"talvo$DeviceRenderingInfo} if\n\n");
    // After success the stack holds the sentinel, the mark and false; "ifelse" takes the false and
    // "pop pop" removes the other two. After a failure "cleartomark" clears to the nearest mark,
    // the retry runs all the pieces from kCopies to kDuplex, and the loop removes whatever is left
    // down to the sentinel. The closing texts must keep this balance.
    CXString combined = CXString(u"\n") + CXString(kRequestSentinel) +
                        CXString(u" mark { <<\n%% Printers without Chroma Dock will ignore these settings gracefully.\n") +
                        renderingInfo + markers[0] + CXString(u"\n%% *Job-Level Media Commands\n") + finishing +
                        CXString(u"\n\n%% *Image Processing Commands\n") + entries(kColorTrapping, kBlackEnhancement) +
                        CXString(u"\n\n\n%% *Page-Level Media Commands\n") + entries(kPageSize, kDuplex) +
                        CXString(u"\n>> setpagedevice\n} stopped { cleartomark\n") + CXString(kRetryMessage) +
                        CXString(u"%% Printers without Chroma Dock will ignore these settings gracefully.\n") +
                        renderingInfo + markers[1] + fallbacks(kCopies, kDuplex) + CXString(u"\n") +
                        CXString(kClearToSentinel) + CXString(u"} {pop pop} ifelse %% fallback mode\n\n");
    // Sent once, in the job's setup section, so its settings are in force before the first page.
    Queue(run.queue, 0, combined, PSINJECT_BEGINSETUP, REPEAT_ONCE_PER_JOB);

    // Repeats the media pieces alone, from kPageSize to kDuplex. Copies, finishing and image
    // processing are left to the job-level request. The sentinel name can be reused because the
    // job-level construct has already removed its own.
    const CXString pageLevel = CXString(u"%% *Page-Level Media Commands Start\n") + CXString(kRequestSentinel) +
                               CXString(u" mark {\n<<") + markers[0] + entries(kPageSize, kDuplex) +
                               CXString(u">> setpagedevice\n} stopped { cleartomark\n") + CXString(kRetryMessage) +
                               markers[1] + fallbacks(kPageSize, kDuplex) + CXString(u"\n") +
                               CXString(kClearToSentinel) +
                               CXString(u"} {pop pop} ifelse %% fallback mode\n\n%% *Page-Level Media Commands End\n");
    // Starts after page 1, which the job-level request has already covered.
    Queue(run.queue, -1, pageLevel, PSINJECT_BEGINPAGESETUP, REPEAT_MIDJOB_AFTER_PAGE_1);

    // A one-sided job repeats the marker for every n-up sheet and any other duplex value for every
    // physical sheet.
    Queue(run.queue, -2000, markers[2], PSINJECT_BEGINPAGESETUP,
          run.duplex == VAL_SIMPLEX ? REPEAT_EVERY_NUP_SHEET : REPEAT_EVERY_PHYSICAL_SHEET);

    // Reports the same edge as the /LeadingEdge key, 2 as short trailing and 0 as short leading.
    // With -1 no line is queued, just as no key is written.
    if (run.leadingEdge == 2)
        Queue(run.queue, 0, CXString(u"%%OID_ATT_FEED_EDGE OID_VAL_FEED_EDGE_SHORT_TRAILING;\n"), PSINJECT_PSADOBE,
              REPEAT_ONCE_PER_CHANGE);
    else if (run.leadingEdge == 0)
        Queue(run.queue, 0, CXString(u"%%OID_ATT_FEED_EDGE OID_VAL_FEED_EDGE_SHORT_LEADING;\n"), PSINJECT_PSADOBE,
              REPEAT_ONCE_PER_CHANGE);
}

}  // namespace vcd
