// The comment ticket, byte for byte: the empty ticket, a full one, the finishing bypass, the value
// tables that matter, and outside texts that can never break a line.

#include "TicketTestSupport.h"

#include "renbase/TlvTicketComments.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace {

using namespace DataModelIds;
using renbasetest::At;
using renbasetest::TicketModel;

// Every feature the comment ticket reads; options allow any value.
const char* const kCommentModel = R"(
    {"feature": "FEAT_JOB_NAME", "type": "string"},
    {"feature": "FEAT_SENDER_NAME", "type": "string"},
    {"feature": "FEAT_RECIPIENT_NAME", "type": "string"},
    {"feature": "FEAT_MESSAGE", "type": "string"},
    {"feature": "FEAT_JOB_START_MESSAGE", "type": "string"},
    {"feature": "FEAT_SIGNATURE", "type": "option"},
    {"feature": "FEAT_COPY_COUNT", "type": "integer", "default": 1},
    {"feature": "FEAT_SIDES_IMAGED", "type": "option"},
    {"feature": "FEAT_BOOKLET_FINISHING", "type": "collection", "features": [
      {"feature": "FEAT_OUTPUT_LOCATION", "type": "option"}]},
    {"feature": "FEAT_SLIP_SHEET_SETTINGS", "type": "collection", "features": [
      {"feature": "FEAT_SLIP_SHEETING", "type": "option"}]},
    {"feature": "FEAT_FINISHING", "type": "list", "items": "option"},
    {"feature": "FEAT_COLLATION", "type": "option"},
    {"feature": "FEAT_ROTATION", "type": "option"},
    {"feature": "FEAT_X_IMAGE_SHIFT", "type": "dimension"},
    {"feature": "FEAT_Y_IMAGE_SHIFT", "type": "dimension"},
    {"feature": "FEAT_X2_IMAGE_SHIFT", "type": "dimension"},
    {"feature": "FEAT_Y2_IMAGE_SHIFT", "type": "dimension"},
    {"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
      {"feature": "FEAT_SAVE_DISPOSITION", "type": "option"}]},
    {"feature": "FEAT_HIGHLIGHT_PRINTING_COLOR", "type": "option"},
    {"feature": "FEAT_HIGHLIGHT_MAPPING_COLOR", "type": "option"},
    {"feature": "FEAT_HIGHLIGHT_MAPPING_ALGORITHM", "type": "option"},
    {"feature": "FEAT_MISMATCHED_HIGHLIGHT_PRINTING_COLOR", "type": "option"},
    {"feature": "FEAT_MEDIA", "type": "collection", "features": [
      {"feature": "FEAT_MEDIA_COLOR", "type": "option"},
      {"feature": "FEAT_MEDIA_TYPE", "type": "option"},
      {"feature": "FEAT_MEDIA_PREDRILLED", "type": "option"},
      {"feature": "FEAT_MEDIA_TAB_COUNT", "type": "integer"},
      {"feature": "FEAT_MEDIA_WEIGHT", "type": "integer"}]}
)";

std::string Comments(TicketModel& model)
{
    ByteBuffer ticket;
    ticket.appendAscii("before|");
    EXPECT_TRUE(WriteTlvTicketComments(model.Manager(), ticket, 0x200));
    return std::string(reinterpret_cast<const char*>(ticket.data()), ticket.size()).substr(7);
}

void Mm(TicketModel& model, int feature, double millimetres)
{
    model.Root().GetDimensionFeature(FeatureId(feature)).SetValue(Dimension(millimetres, Dimension::Millimeter));
}

TEST(TlvTicketComments, ATicketWithoutValues)
{
    TicketModel model("");
    EXPECT_EQ(Comments(model),
              "%TLVbegin: 001.0300\n"
              "%TLVtitle: Default job\n"
              "%TLVsenderName: Default Sender\n"
              "%TLVsignature: False\n"
              "%TLVbinding: None\n"
              "%TLVedgeStitching: None\n"
              "%TLVbookletMaker: False\n"
              "%TLVend\n");
}

TEST(TlvTicketComments, AFullTicketLineByLine)
{
    TicketModel model(kCommentModel);
    const ListOfFeaturesRef root = model.Root();
    root.GetStringFeature(FeatureId(FEAT_JOB_NAME)).SetValue(CXString(u"Quarterly"));
    root.GetStringFeature(FeatureId(FEAT_SENDER_NAME)).SetValue(CXString(u"ann"));
    root.GetStringFeature(FeatureId(FEAT_RECIPIENT_NAME)).SetValue(CXString(u"bob"));
    root.GetStringFeature(FeatureId(FEAT_MESSAGE)).SetValue(CXString(u"hello"));
    root.GetStringFeature(FeatureId(FEAT_JOB_START_MESSAGE)).SetValue(CXString(u"start"));
    model.SetOption({FEAT_SIGNATURE}, VAL_SIGNATURE_ON);
    root.GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).SetValue(4);
    model.SetOption({FEAT_SIDES_IMAGED}, VAL_DUPLEX_SHORT_EDGE);
    root.GetListOfValues(FeatureId(FEAT_FINISHING)).AppendOptionItem(ValueId(VAL_STAPLE_DUAL_LANDSCAPE));
    model.SetOption({FEAT_COLLATION}, VAL_COLLATED);
    model.SetOption({FEAT_ROTATION}, VAL_ROTATION_180);
    Mm(model, FEAT_X_IMAGE_SHIFT, 2.5);
    Mm(model, FEAT_Y_IMAGE_SHIFT, -3.6);
    Mm(model, FEAT_X2_IMAGE_SHIFT, 1);
    Mm(model, FEAT_Y2_IMAGE_SHIFT, 0);
    model.SetOption({FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION}, VAL_DISPOSITION_PRINT_AND_SAVE);
    model.SetOption({FEAT_HIGHLIGHT_PRINTING_COLOR}, 5762);
    model.SetOption({FEAT_HIGHLIGHT_MAPPING_COLOR}, 5811);
    model.SetOption({FEAT_HIGHLIGHT_MAPPING_ALGORITHM}, 5854);
    model.SetOption({FEAT_MISMATCHED_HIGHLIGHT_PRINTING_COLOR}, 5901);
    model.SetOption({FEAT_MEDIA, FEAT_MEDIA_COLOR}, VAL_MEDIA_COLOR_GOLDENROD);
    model.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_PRECUT_TABS);
    model.SetOption({FEAT_MEDIA, FEAT_MEDIA_PREDRILLED}, VAL_MEDIA_PREDRILLED);
    root.GetIntegerFeature(At({FEAT_MEDIA, FEAT_MEDIA_TAB_COUNT})).SetValue(5);
    root.GetIntegerFeature(At({FEAT_MEDIA, FEAT_MEDIA_WEIGHT})).SetValue(90);
    EXPECT_EQ(Comments(model),
              "%TLVbegin: 001.0300\n"
              "%TLVtitle: Quarterly\n"
              "%TLVsenderName: ann\n"
              "%TLVrecipientName: bob\n"
              "%TLVmessage: hello\n"
              "%TLVjobStartMessage: start\n"
              "%TLVsignature: True\n"
              "%TLVcopyCount: 4\n"
              "%TLVrequirements: duplex(tumble)\n"
              "%TLVbinding: None\n"
              "%TLVedgeStitching: DualLandscape\n"
              "%TLVbookletMaker: False\n"
              "%TLVrequirements: collated\n"
              "%TLVrotation: 180\n"
              "%TLVxImageShift: 2\n"
              "%TLVyImageShift: -4\n"
              "%TLVx2ImageShift: 1\n"
              "%TLVy2ImageShift: 0\n"
              "%TLVdisposition: PRINT&SAVE\n"
              "%TLVhighlightPrintingColor: other\n"
              "%TLVhighlightMappingColor: yellow\n"
              "%TLVhighlightMappingAlgorithm: ColorToHighlight\n"
              "%TLVmismatchedHighlightPrintingColor: hold\n"
              "%TLVdocumentPaperColors: goldenrod\n"
              "%TLVpaperType-opacity: opaque\n"
              "%TLVpaperType-preFinish: DrilledPreCutTab 3 5\n"
              "%TLVpaperType-weight: 90\n"
              "%TLVend\n");
}

// The lines of a block that hold a keyword.
std::vector<std::string> LinesOf(const std::string& block, const std::string& keyword)
{
    std::vector<std::string> lines;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("%TLV" + keyword + ": ", 0) == 0)
            lines.push_back(line.substr(keyword.size() + 6));
    return lines;
}

TEST(TlvTicketComments, TheFinishingBypassWritesNoFinishingLines)
{
    TicketModel model(kCommentModel);
    model.SetOption({FEAT_BOOKLET_FINISHING, FEAT_OUTPUT_LOCATION}, VAL_OUTPUT_BIN_TOP);
    model.SetOption({FEAT_SLIP_SHEET_SETTINGS, FEAT_SLIP_SHEETING}, 8000);
    const std::string block = Comments(model);
    EXPECT_EQ(LinesOf(block, "outputLocation"), std::vector<std::string>{"FinishingBypass OUTPUT_BIN_TOP"});
    EXPECT_TRUE(LinesOf(block, "binding").empty()) << block;
    EXPECT_TRUE(LinesOf(block, "edgeStitching").empty()) << block;
    EXPECT_TRUE(LinesOf(block, "bookletMaker").empty()) << block;
    EXPECT_EQ(block.find("slipSheeting"), std::string::npos) << block;
}

TEST(TlvTicketComments, ValueTables)
{
    struct Case {
        const char* name;
        std::function<void(TicketModel&)> set;
        const char* keyword;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"slip sheeting with the finishing lines",
         [](TicketModel& m) {
             m.SetOption({FEAT_SLIP_SHEET_SETTINGS, FEAT_SLIP_SHEETING}, 8000);
             m.Root().GetListOfValues(FeatureId(FEAT_FINISHING)).AppendOptionItem(ValueId(VAL_EDGE_STITCH_RIGHT));
         },
         "binding",
         {"None"}},
        {"edge stitch",
         [](TicketModel& m) {
             m.Root().GetListOfValues(FeatureId(FEAT_FINISHING)).AppendOptionItem(ValueId(VAL_EDGE_STITCH_LEFT));
         },
         "binding",
         {"left"}},
        {"booklet maker",
         [](TicketModel& m) {
             m.Root().GetListOfValues(FeatureId(FEAT_FINISHING)).AppendOptionItem(ValueId(VAL_FINISHING_BOOKLET_MAKER));
         },
         "bookletMaker",
         {"True"}},
        {"rotation of another value", [](TicketModel& m) { m.SetOption({FEAT_ROTATION}, 5650); }, "rotation", {"0"}},
        {"simplex: no second shifts",
         [](TicketModel& m) {
             m.SetOption({FEAT_SIDES_IMAGED}, VAL_SIMPLEX);
             Mm(m, FEAT_X2_IMAGE_SHIFT, 3);
         },
         "x2ImageShift",
         {}},
        {"sides not set: second shifts", [](TicketModel& m) { Mm(m, FEAT_X2_IMAGE_SHIFT, 3); }, "x2ImageShift", {"3"}},
        {"signature of another value", [](TicketModel& m) { m.SetOption({FEAT_SIGNATURE}, 5512); }, "signature", {}},
        {"transparency",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_TRANSPARENCY);
         },
         "paperType-opacity",
         {"transparency"}},
        {"plain drilled",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_PLAIN);
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_PREDRILLED}, VAL_MEDIA_PREDRILLED);
         },
         "paperType-preFinish",
         {"PlainDrilled 3 0"}},
        {"tabs without a count",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_DRILLED_PRECUT_TAB);
         },
         "paperType-preFinish",
         {"PlainPreCutTab 0 0"}},
        {"preprinted",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_PREPRINTED_FORM);
         },
         "paperType-preFinish",
         {"Preprinted 0 0"}},
        {"another type by its name",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_TYPE}, VAL_MEDIA_TYPE_BOND);
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_PREDRILLED}, VAL_MEDIA_PREDRILLED);
             m.Root().GetIntegerFeature(At({FEAT_MEDIA, FEAT_MEDIA_TAB_COUNT})).SetValue(2);
         },
         "paperType-preFinish",
         {"MEDIA_TYPE_BOND 3 2"}},
        {"another paper colour by its name",
         [](TicketModel& m) {
             m.SetOption({FEAT_MEDIA, FEAT_MEDIA_COLOR}, VAL_MEDIA_COLOR_CUSTOM_1);
         },
         "documentPaperColors",
         {"MEDIA_COLOR_CUSTOM_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketModel model(kCommentModel);
        c.set(model);
        const std::string block = Comments(model);
        EXPECT_EQ(LinesOf(block, c.keyword), c.lines) << block;
    }
}

TEST(AppendTlvValue, NoValueCanEndItsLineOrLeaveTheCodePage)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"plain text 123", "plain text 123"},
        {u"two\r\nlines\n%TLVcopyCount: 99", "two  lines %TLVcopyCount: 99"},
        {u"tab\there\x01\x7f\x85", "tab here   "},
        {u"Z\u00fcrich \u20ac \u0152", "Z\xFCrich \x80 \x8C"},
        {u"\u010a\u010d\u0100", "???"},  // low bytes of LF, CR and NUL: never those bytes
        {u"\U0001F600\xD800", "??"},
    };
    for (const auto& [text, expected] : cases) {
        ByteBuffer line;
        AppendTlvValue(line, CXString(text));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.data()), line.size()), expected);
    }
}

TEST(TlvTicketComments, OutsideTextsParseBackLineByLine)
{
    TicketModel model(kCommentModel);
    model.Root().GetStringFeature(FeatureId(FEAT_JOB_NAME)).SetValue(CXString(u"Q\"<&>\r\n%TLVcopyCount: 99"));
    model.Root().GetStringFeature(FeatureId(FEAT_SENDER_NAME)).SetValue(CXString(u"\u0130smail \u6f22"));
    model.Root().GetStringFeature(FeatureId(FEAT_MESSAGE)).SetValue(CXString(u"a\nb"));
    const std::string block = Comments(model);
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
        ASSERT_EQ(line.rfind("%TLV", 0), 0u) << line;
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            fields[line.substr(4, colon - 4)].push_back(line.substr(colon + 2));
    }
    EXPECT_EQ(fields["title"], std::vector<std::string>{"Q\"<&>  %TLVcopyCount: 99"});
    EXPECT_EQ(fields["senderName"], std::vector<std::string>{"?smail ?"});
    EXPECT_EQ(fields["message"], std::vector<std::string>{"a b"});
    EXPECT_EQ(fields.count("copyCount"), 0u) << block;
}

}  // namespace
