#include "renbase/TlvTicketComments.h"

#include "t2core/DataModelManager.h"
#include "t2util/DataModelIds.h"

#include <array>

namespace {

using namespace DataModelIds;

// Windows-1252's bytes 0x80 to 0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::uint8_t AnsiByte(char16_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return ' ';
    if (c < 0x80 || c <= 0xFF)
        return static_cast<std::uint8_t>(c);
    for (std::size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] != 0 && kCp1252High[k] == c)
            return static_cast<std::uint8_t>(0x80 + k);
    return '?';
}

class TicketLines {
public:
    explicit TicketLines(DataModelFeatureServices& services) : root_(services.GetRootListOfFeatures()) {}

    void Line(const char* keyword, const CXString& value)
    {
        block_.appendAscii("%TLV");
        block_.appendAscii(keyword);
        block_.appendAscii(": ");
        AppendTlvValue(block_, value);
        block_.appendByte('\n');
    }
    void Line(const char* keyword, const char16_t* value) { Line(keyword, CXString(value)); }

    int Option(std::initializer_list<int> path) const
    {
        return root_.GetOptionFeature(Path(path)).GetValue().GetNumber();
    }
    // "set": any value but VAL_UNSPECIFIED.
    bool IsSet(std::initializer_list<int> path) const { return Option(path) != VAL_UNSPECIFIED; }
    CXString ValueName(std::initializer_list<int> path) const
    {
        return root_.GetOptionFeature(Path(path)).GetValue().GetValueName();
    }
    // A text "has a value" when it is not empty.
    CXString Text(int feature) const { return root_.GetStringFeature(FeatureId(feature)).GetValue(); }
    // A number or length "can be read" when the ticket holds it.
    bool Readable(std::initializer_list<int> path) const
    {
        const FeatureRef feature = root_.GetFeature(Path(path));
        return feature.IsSupported() && feature.IsSpecified();
    }
    std::int32_t Integer(std::initializer_list<int> path) const
    {
        return root_.GetIntegerFeature(Path(path)).GetValue();
    }
    long Millimetres(int feature) const
    {
        return root_.GetDimensionFeature(FeatureId(feature)).GetValue().GetLongValue(Dimension::Millimeter);
    }

    ByteBuffer& Block() { return block_; }

private:
    static FeatureIdWithContext Path(std::initializer_list<int> features)
    {
        FeatureIdWithContext path;
        for (const int feature : features)
            path.PushFeature(FeatureId(feature));
        return path;
    }

    ListOfFeaturesRef root_;
    ByteBuffer block_;
};

CXString Number(long value)
{
    return CXString::Formatted(u"%ld", value);
}

void WriteFinishing(TicketLines& lines)
{
    if (lines.IsSet({FEAT_BOOKLET_FINISHING, FEAT_OUTPUT_LOCATION})) {
        lines.Line("outputLocation",
                   CXString(u"FinishingBypass ") + lines.ValueName({FEAT_BOOKLET_FINISHING, FEAT_OUTPUT_LOCATION}));
        return;
    }
    CXString booklet;
    CXString stitching;
    CXString binding;
    if (lines.IsSet({FEAT_SLIP_SHEET_SETTINGS, FEAT_SLIP_SHEETING})) {
        lines.Line("requirements", u"slipSheeting");
    } else {
        switch (lines.Option({FEAT_FINISHING})) {
            case VAL_FINISHING_BOOKLET_MAKER:
                booklet = u"True";
                break;
            case VAL_STAPLE_SINGLE_PORTRAIT:
                stitching = u"SinglePortrait";
                break;
            case VAL_STAPLE_SINGLE_LANDSCAPE:
                stitching = u"SingleLandscape";
                break;
            case VAL_STAPLE_RIGHT_SINGLE_PORTRAIT:
                stitching = u"RightSinglePortrait";
                break;
            case VAL_STAPLE_RIGHT_SINGLE_LANDSCAPE:
                stitching = u"RightSingleLandscape";
                break;
            case VAL_STAPLE_DUAL_LANDSCAPE:
                stitching = u"DualLandscape";
                break;
            case VAL_STAPLE_DUAL_PORTRAIT:
                stitching = u"DualPortrait";
                break;
            case VAL_STAPLE_RIGHT_DUAL_LANDSCAPE:
                stitching = u"RightDualLandscape";
                break;
            case VAL_STAPLE_RIGHT_DUAL_PORTRAIT:
                stitching = u"RightDualPortrait";
                break;
            case VAL_EDGE_STITCH_LEFT:
                binding = u"left";
                break;
            case VAL_EDGE_STITCH_RIGHT:
                binding = u"right";
                break;
            default:
                break;
        }
    }
    lines.Line("binding", binding.IsEmpty() ? CXString(u"None") : binding);
    lines.Line("edgeStitching", stitching.IsEmpty() ? CXString(u"None") : stitching);
    lines.Line("bookletMaker", booklet.IsEmpty() ? CXString(u"False") : booklet);
}

void WritePaperType(TicketLines& lines)
{
    const int type = lines.Option({FEAT_MEDIA, FEAT_MEDIA_TYPE});
    if (type == VAL_UNSPECIFIED)
        return;
    const bool drilled = lines.Option({FEAT_MEDIA, FEAT_MEDIA_PREDRILLED}) == VAL_MEDIA_PREDRILLED;
    const long tabs =
        lines.Readable({FEAT_MEDIA, FEAT_MEDIA_TAB_COUNT}) ? lines.Integer({FEAT_MEDIA, FEAT_MEDIA_TAB_COUNT}) : 0;
    const CXString tabText = tabs != 0 ? Number(tabs) : CXString(u"0");
    lines.Line("paperType-opacity", type == VAL_MEDIA_TYPE_TRANSPARENCY ? u"transparency" : u"opaque");
    CXString preFinish;
    switch (type) {
        case VAL_MEDIA_TYPE_PLAIN:
        case VAL_MEDIA_TYPE_TRANSPARENCY:
            preFinish = drilled ? u"PlainDrilled 3 0" : u"Plain 0 0";
            break;
        case VAL_MEDIA_TYPE_PRECUT_TABS:
        case VAL_MEDIA_TYPE_DRILLED_PRECUT_TAB:
            preFinish = CXString(drilled ? u"DrilledPreCutTab 3 " : u"PlainPreCutTab 0 ") + tabText;
            break;
        case VAL_MEDIA_TYPE_PREPRINTED_FORM:
            preFinish = drilled ? u"PreprintedDrilled 3 0" : u"Preprinted 0 0";
            break;
        default:
            preFinish = lines.ValueName({FEAT_MEDIA, FEAT_MEDIA_TYPE}) + CXString(drilled ? u" 3 " : u" 0 ") + tabText;
            break;
    }
    lines.Line("paperType-preFinish", preFinish);
}

const char16_t* HighlightPrintingColor(int value)
{
    switch (value) {
        case 5750:
            return u"red";
        case 5751:
            return u"green";
        case 5752:
            return u"blue";
        case 5753:
            return u"cyan";
        case 5754:
            return u"magenta";
        case 5755:
            return u"black";
        case 5756:
            return u"cardinal";
        case 5757:
            return u"royal";
        case 5758:
            return u"ruby";
        case 5759:
            return u"violet";
        case 5760:
            return u"brown";
        case 5762:
            return u"other";
        default:
            return nullptr;
    }
}

const char16_t* HighlightMappingColor(int value)
{
    static constexpr const char16_t* kNames[] = {u"red",   u"green",    u"blue",  u"cyan", u"magenta",
                                                 u"black", u"cardinal", u"royal", u"ruby", u"violet",
                                                 u"brown", u"yellow",   u"other"};
    return value >= 5800 && value <= 5812 ? kNames[value - 5800] : nullptr;
}

const char16_t* HighlightMappingAlgorithm(int value)
{
    static constexpr const char16_t* kNames[] = {u"Automatic",      u"Pictorial",        u"Presentation",
                                                 u"PictorialTable", u"ColorToHighlight", u"Monochrome"};
    return value >= 5850 && value <= 5855 ? kNames[value - 5850] : nullptr;
}

const char16_t* MismatchedHighlight(int value)
{
    static constexpr const char16_t* kNames[] = {u"selectCurrent", u"hold", u"abort"};
    return value >= 5900 && value <= 5902 ? kNames[value - 5900] : nullptr;
}

const char16_t* PaperColor(int value)
{
    static constexpr const char16_t* kNames[] = {u"noColor", u"white",     u"pink", u"yellow", u"blue",  u"green",
                                                 u"buff",    u"goldenrod", u"red",  u"gray",   u"ivory", u"orange"};
    return value >= VAL_MEDIA_COLOR_CLEAR && value <= VAL_MEDIA_COLOR_ORANGE ? kNames[value - VAL_MEDIA_COLOR_CLEAR]
                                                                             : nullptr;
}

}  // namespace

void AppendTlvValue(ByteBuffer& line, const CXString& value)
{
    const std::u16string& text = value.str();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            line.appendByte('?');  // one character outside the code page
            ++i;
            continue;
        }
        line.appendByte((c >= 0xD800 && c <= 0xDFFF) ? '?' : AnsiByte(c));
    }
}

bool WriteTlvTicketComments(DataModelManager& model, ByteBuffer& ticket, std::uint64_t)
{
    TicketLines lines(model.GetFeatureServices());
    lines.Line("begin", u"001.0300");
    const CXString title = lines.Text(FEAT_JOB_NAME);
    lines.Line("title", title.IsEmpty() ? CXString(u"Default job") : title);
    const CXString sender = lines.Text(FEAT_SENDER_NAME);
    lines.Line("senderName", sender.IsEmpty() ? CXString(u"Default Sender") : sender);
    if (const CXString recipient = lines.Text(FEAT_RECIPIENT_NAME); !recipient.IsEmpty())
        lines.Line("recipientName", recipient);
    if (const CXString message = lines.Text(FEAT_MESSAGE); !message.IsEmpty())
        lines.Line("message", message);
    if (const CXString start = lines.Text(FEAT_JOB_START_MESSAGE); !start.IsEmpty())
        lines.Line("jobStartMessage", start);

    const int signature = lines.Option({FEAT_SIGNATURE});
    if (signature == VAL_UNSPECIFIED || signature == VAL_SIGNATURE_OFF)
        lines.Line("signature", u"False");
    else if (signature == VAL_SIGNATURE_ON)
        lines.Line("signature", u"True");

    if (lines.Readable({FEAT_COPY_COUNT}))
        lines.Line("copyCount", Number(lines.Integer({FEAT_COPY_COUNT})));

    const int sides = lines.Option({FEAT_SIDES_IMAGED});
    if (sides == VAL_SIMPLEX)
        lines.Line("requirements", u"simplex");
    else if (sides == VAL_DUPLEX_LONG_EDGE)
        lines.Line("requirements", u"duplex");
    else if (sides == VAL_DUPLEX_SHORT_EDGE)
        lines.Line("requirements", u"duplex(tumble)");

    WriteFinishing(lines);

    const int collation = lines.Option({FEAT_COLLATION});
    if (collation == VAL_COLLATED)
        lines.Line("requirements", u"collated");
    else if (collation == VAL_UNCOLLATED)
        lines.Line("requirements", u"uncollated");

    const int rotation = lines.Option({FEAT_ROTATION});
    if (rotation != VAL_UNSPECIFIED) {
        long angle = 0;
        if (rotation == VAL_ROTATION_90)
            angle = 90;
        else if (rotation == VAL_ROTATION_180)
            angle = 180;
        else if (rotation == VAL_ROTATION_270)
            angle = 270;
        lines.Line("rotation", Number(angle));
    }

    if (lines.Readable({FEAT_X_IMAGE_SHIFT}))
        lines.Line("xImageShift", Number(lines.Millimetres(FEAT_X_IMAGE_SHIFT)));
    if (lines.Readable({FEAT_Y_IMAGE_SHIFT}))
        lines.Line("yImageShift", Number(lines.Millimetres(FEAT_Y_IMAGE_SHIFT)));
    if (sides != VAL_SIMPLEX) {
        if (lines.Readable({FEAT_X2_IMAGE_SHIFT}))
            lines.Line("x2ImageShift", Number(lines.Millimetres(FEAT_X2_IMAGE_SHIFT)));
        if (lines.Readable({FEAT_Y2_IMAGE_SHIFT}))
            lines.Line("y2ImageShift", Number(lines.Millimetres(FEAT_Y2_IMAGE_SHIFT)));
    }

    switch (lines.Option({FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION})) {
        case VAL_DISPOSITION_PRINT:
            lines.Line("disposition", u"PRINT");
            break;
        case VAL_DISPOSITION_SAVE:
            lines.Line("disposition", u"SAVE");
            break;
        case VAL_DISPOSITION_PRINT_AND_SAVE:
            lines.Line("disposition", u"PRINT&SAVE");
            break;
        default:
            break;
    }

    if (const char16_t* name = HighlightPrintingColor(lines.Option({FEAT_HIGHLIGHT_PRINTING_COLOR})))
        lines.Line("highlightPrintingColor", name);
    if (const char16_t* name = HighlightMappingColor(lines.Option({FEAT_HIGHLIGHT_MAPPING_COLOR})))
        lines.Line("highlightMappingColor", name);
    if (const char16_t* name = HighlightMappingAlgorithm(lines.Option({FEAT_HIGHLIGHT_MAPPING_ALGORITHM})))
        lines.Line("highlightMappingAlgorithm", name);
    if (const char16_t* name = MismatchedHighlight(lines.Option({FEAT_MISMATCHED_HIGHLIGHT_PRINTING_COLOR})))
        lines.Line("mismatchedHighlightPrintingColor", name);

    if (const int color = lines.Option({FEAT_MEDIA, FEAT_MEDIA_COLOR}); color != VAL_UNSPECIFIED) {
        const char16_t* name = PaperColor(color);
        lines.Line("documentPaperColors",
                   name != nullptr ? CXString(name) : lines.ValueName({FEAT_MEDIA, FEAT_MEDIA_COLOR}));
    }

    WritePaperType(lines);

    if (lines.Readable({FEAT_MEDIA, FEAT_MEDIA_WEIGHT}))
        lines.Line("paperType-weight", Number(lines.Integer({FEAT_MEDIA, FEAT_MEDIA_WEIGHT})));
    lines.Block().appendAscii("%TLVend\n");
    ticket.append(lines.Block());
    return true;
}
