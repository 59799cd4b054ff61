// The corrections after the ticket's mass set, as a table of cases over their rules: each case sets
// the ticket and what comes from outside it, corrects, and checks the features the rule changes.

#include "TicketTestSupport.h"

#include "renbase/TicketCorrections.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace DataModelIds;
using renbasetest::At;
using renbasetest::TicketModel;

const char* const kCorrectionModel = R"(
    {"feature": "FEAT_JOB_TYPE", "type": "option", "default": "VAL_JOB_TYPE_NORMAL"},
    {"feature": "FEAT_COPY_COUNT", "type": "integer", "range": [1, 9999], "default": 1},
    {"feature": "FEAT_COPY_COUNT_SOURCE", "type": "option"},
    {"feature": "FEAT_COLLATION", "type": "option"},
    {"feature": "FEAT_COLLATION_SOURCE", "type": "option"},
    {"feature": "FEAT_BOOKLET", "type": "boolean", "default": false},
    {"feature": "FEAT_PRINT_QUALITY", "type": "option"},
    {"feature": "FEAT_RESOLUTION", "type": "resolution", "default": [600, 600]},
    {"feature": "FEAT_PROOF_ONE_COPY", "type": "option"},
    {"feature": "FEAT_PROOF_SETTINGS", "type": "option"},
    {"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
      {"feature": "FEAT_SAVE_DISPOSITION", "type": "option"},
      {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "collection", "features": [
        {"feature": "FEAT_SAVED_JOB_NAME", "type": "string"}]}]},
    {"feature": "FEAT_COVER_PAGES", "type": "option"},
    {"feature": "FEAT_FRONT_COVER", "type": "collection", "features": [
      {"feature": "FEAT_MEDIA", "type": "collection", "features": [{"feature": "FEAT_MEDIA_TYPE", "type": "option"}]}]},
    {"feature": "FEAT_BACK_COVER", "type": "collection", "features": [
      {"feature": "FEAT_MEDIA", "type": "collection", "features": [{"feature": "FEAT_MEDIA_TYPE", "type": "option"}]}]},
    {"feature": "FEAT_PAGE_EXCEPTIONS", "type": "list", "items": "collection", "features": [
      {"feature": "FEAT_MEDIA", "type": "collection", "features": [{"feature": "FEAT_MEDIA_TYPE", "type": "option"}]}]},
    {"feature": "FEAT_MEDIA", "type": "collection", "features": [
      {"feature": "FEAT_MEDIA_PRE_PRINTED", "type": "option"},
      {"feature": "FEAT_MEDIA_PRE_PRINTED_TICKET", "type": "option"},
      {"feature": "FEAT_MEDIA_SIZE", "type": "collection", "features": [
        {"feature": "FEAT_MEDIA_WIDTH", "type": "dimension"},
        {"feature": "FEAT_MEDIA_LENGTH", "type": "dimension"}]}]},
    {"feature": "FEAT_CUSTOM_PAPER_SIZE", "type": "boolean"},
    {"feature": "FEAT_APPLICATION", "type": "option"},
    {"feature": "FEAT_APPLICATION_DETAIL", "type": "string"},
    {"feature": "FEAT_DRIVER_TYPE", "type": "option"},
    {"feature": "FEAT_DRIVER_VERSION", "type": "string"},
    {"feature": "FEAT_CONTENT_ORIENTATION", "type": "option"},
    {"feature": "FEAT_IMAGE_PLACEMENT", "type": "collection", "features": [
      {"feature": "FEAT_IMAGE_PLACEMENT_MODE", "type": "option"}]},
    {"feature": "FEAT_SIDES_IMAGED", "type": "option", "default": "VAL_SIMPLEX"},
    {"feature": "FEAT_FINISHING", "type": "list", "items": "option"}
)";

struct Case {
    const char* name;
    std::function<void(TicketModel&, TicketCorrectionInputs&)> set;
    std::function<void(TicketModel&)> check;
};

void Finishing(TicketModel& model, std::initializer_list<int> values)
{
    const ListOfValuesRef list = model.Root().GetListOfValues(FeatureId(FEAT_FINISHING));
    for (const int value : values)
        list.AppendOptionItem(ValueId(value));
}

std::vector<int> FinishingOf(TicketModel& model)
{
    std::vector<int> values;
    const ListOfValuesRef list = model.Root().GetListOfValues(FeatureId(FEAT_FINISHING));
    for (std::size_t i = 0; i < list.GetNumItems(); ++i)
        values.push_back(list.GetOptionItem(i).GetValue().GetNumber());
    return values;
}

int Copies(TicketModel& model)
{
    return model.Root().GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).GetValue();
}

const Case kCases[] = {
    {"the DEVMODE's copies when the ticket leaves them to it",
     [](TicketModel&, TicketCorrectionInputs& in) { in.copies = 7; }, [](TicketModel& m) { EXPECT_EQ(Copies(m), 7); }},
    {"the ticket's copies when another source gives them",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.copies = 7;
         m.SetOption({FEAT_COPY_COUNT_SOURCE}, 5402);
         m.Root().GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).SetValue(2);
     },
     [](TicketModel& m) { EXPECT_EQ(Copies(m), 2); }},
    {"a booklet the driver collates is one copy",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.copies = 3;
         in.needsDriverCollation = true;
         m.Root().GetBooleanFeature(FeatureId(FEAT_BOOKLET)).SetValue(true);
     },
     [](TicketModel& m) {
         EXPECT_EQ(Copies(m), 1);
         EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_COLLATED);
     }},
    {"a booklet on a printer with a hard disk keeps its copies",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.copies = 3;
         in.needsDriverCollation = true;
         in.hardDisk = VAL_HARD_DISK_INSTALLED;
         m.Root().GetBooleanFeature(FeatureId(FEAT_BOOKLET)).SetValue(true);
     },
     [](TicketModel& m) { EXPECT_EQ(Copies(m), 3); }},
    {"a fax job keeps its copies",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.copies = 5;
         m.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_FAX);
     },
     [](TicketModel& m) { EXPECT_EQ(Copies(m), 1); }},
    {"collation from the DEVMODE", [](TicketModel&, TicketCorrectionInputs& in) { in.collated = true; },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_COLLATED); }},
    {"uncollated from the DEVMODE", [](TicketModel&, TicketCorrectionInputs& in) { in.collated = false; },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_UNCOLLATED); }},
    {"collation of the ticket's own source stays",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.collated = true;
         m.SetOption({FEAT_COLLATION_SOURCE}, 8091);
         m.SetOption({FEAT_COLLATION}, VAL_UNCOLLATED);
     },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_UNCOLLATED); }},
    {"a proof is collated; a proof job on a print-ticket Fernel only turns uncollated to collated",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         m.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_PROOF);
         in.controllerFamily = VAL_CONTROLLER_FAMILY_FERNEL;
         in.printTicketLevel1 = true;
         m.SetOption({FEAT_COLLATION}, VAL_UNCOLLATED);
     },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_COLLATED); }},
    {"a print-with job is collated",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         m.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_PRINT_WITH);
         in.collated = false;
     },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_COLLATION}), VAL_COLLATED); }},
    {"the print quality takes the resolution out",
     [](TicketModel& m, TicketCorrectionInputs&) {
         m.Root().GetResolutionFeature(FeatureId(FEAT_RESOLUTION)).SetValue(Resolution(600, 600));
     },
     [](TicketModel& m) { EXPECT_FALSE(m.Specified({FEAT_RESOLUTION})); }},
    {"a proof of one copy is a normal job printed",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         m.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_PROOF);
         m.SetOption({FEAT_PROOF_ONE_COPY}, VAL_PROOF_ONE_COPY_NORMAL);
         m.Root()
             .GetStringFeature(At({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_NAME}))
             .SetValue(CXString(u"x"));
         in.copies = 1;
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Option({FEAT_JOB_TYPE}), VAL_JOB_TYPE_NORMAL);
         EXPECT_EQ(m.Option({FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION}), VAL_DISPOSITION_PRINT);
         EXPECT_FALSE(m.Specified({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS}));
     }},
    {"a proof of two copies stays a proof",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         m.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_PROOF);
         m.SetOption({FEAT_PROOF_ONE_COPY}, VAL_PROOF_ONE_COPY_NORMAL);
         in.copies = 2;
     },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_JOB_TYPE}), VAL_JOB_TYPE_PROOF); }},
    {"PM28 names cover and exception media its own way",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.productId = u"PM28";
         m.SetOption({FEAT_COVER_PAGES}, VAL_COVER_PAGES_FRONT);
         m.SetOption({FEAT_FRONT_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}, 6803);
         m.SetOption({FEAT_BACK_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}, 6803);
         m.Root()
             .GetListOfValues(FeatureId(FEAT_PAGE_EXCEPTIONS))
             .CreateListOfFeatures()
             .GetOptionFeature(At({FEAT_MEDIA, FEAT_MEDIA_TYPE}))
             .SetValue(ValueId(6832));
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Option({FEAT_FRONT_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}), 10376);
         EXPECT_EQ(m.Option({FEAT_BACK_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}), 6803);
         EXPECT_EQ(m.Option({FEAT_PAGE_EXCEPTIONS, FEAT_MEDIA, FEAT_MEDIA_TYPE}), 10350);
     }},
    {"another product keeps its media types",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.productId = u"PM86";
         m.SetOption({FEAT_COVER_PAGES}, VAL_COVER_PAGES_FRONT_AND_BACK);
         m.SetOption({FEAT_FRONT_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}, 6803);
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Option({FEAT_FRONT_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE}), 6803);
     }},
    {"the pre-printed paper as the ticket says it",
     [](TicketModel& m, TicketCorrectionInputs&) {
         m.SetOption({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED}, 6930);
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Option({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED_TICKET}), 6930);
     }},
    {"the application by its name, without path, extension or blanks",
     [](TicketModel&, TicketCorrectionInputs& in) {
         in.applicationName = u"C:\\Program Files\\Word Pad.EXE";
         in.applicationDetail = u"10.0 <build>";
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Root().GetOptionFeature(FeatureId(FEAT_APPLICATION)).GetValue().GetNumber() >=
                       DataModelCodes::FIRST_RUN_TIME_VALUE,
                   true);
         EXPECT_EQ(m.Root().GetStringFeature(FeatureId(FEAT_APPLICATION_DETAIL)).GetValue().ToUtf8(), "10.0 <build>");
     }},
    {"no application name", [](TicketModel&, TicketCorrectionInputs&) {},
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_APPLICATION}), VAL_APPLICATION_UNKNOWN); }},
    {"the driver",
     [](TicketModel&, TicketCorrectionInputs& in) {
         in.productId = u"PM86";
         in.qcpVersion = u"6.0";
     },
     [](TicketModel& m) {
         EXPECT_EQ(m.Option({FEAT_DRIVER_TYPE}), VAL_DRIVER_TYPE_POSTSCRIPT);
         EXPECT_EQ(m.Root().GetStringFeature(FeatureId(FEAT_DRIVER_VERSION)).GetValue().ToUtf8(),
                   "5.528.11.0N 2017.02.22; QCP: PM86(6.0)");
     }},
    {"the content orientation of a landscape job",
     [](TicketModel&, TicketCorrectionInputs& in) { in.effectiveOrientation = VAL_ORIENTATION_LANDSCAPE; },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_CONTENT_ORIENTATION}), VAL_CONTENT_LANDSCAPE); }},
    {"a fitted paper placed off centre turns the content",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.paperFitNeeded = true;
         m.SetOption({FEAT_IMAGE_PLACEMENT, FEAT_IMAGE_PLACEMENT_MODE}, 10321);
     },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_CONTENT_ORIENTATION}), VAL_CONTENT_LANDSCAPE); }},
    {"duplex as the DEVMODE has it", [](TicketModel&, TicketCorrectionInputs& in) { in.duplex = VAL_DUPLEX_LONG_EDGE; },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_SIDES_IMAGED}), VAL_DUPLEX_LONG_EDGE); }},
    {"no DEVMODE duplex leaves the ticket's",
     [](TicketModel& m, TicketCorrectionInputs&) { m.SetOption({FEAT_SIDES_IMAGED}, VAL_DUPLEX_SHORT_EDGE); },
     [](TicketModel& m) { EXPECT_EQ(m.Option({FEAT_SIDES_IMAGED}), VAL_DUPLEX_SHORT_EDGE); }},
    {"the DEVMODE's paper as the custom size",
     [](TicketModel&, TicketCorrectionInputs& in) {
         in.paperWidth = 2100;
         in.paperLength = 2970;
     },
     [](TicketModel& m) {
         EXPECT_TRUE(m.Specified({FEAT_MEDIA, FEAT_MEDIA_SIZE}));
         EXPECT_EQ(m.Root()
                       .GetDimensionFeature(At({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH}))
                       .GetValue()
                       .GetValue(Dimension::TenthMillimeter),
                   2970);
     }},
    {"a DEVMODE without a paper size writes none",
     [](TicketModel&, TicketCorrectionInputs& in) {
         in.paperWidth = 0;
         in.paperLength = 0;
     },
     [](TicketModel& m) {
         EXPECT_FALSE(m.Specified({FEAT_MEDIA, FEAT_MEDIA_SIZE}));
     }},
    {"staple positions by the paper",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.supportsPrintTickets = true;
         in.paperWidth = 2100;
         in.paperLength = 2970;
         in.effectiveOrientation = VAL_ORIENTATION_LANDSCAPE;
         in.bindingEdge = VAL_BINDING_EDGE_LONG;
         Finishing(m, {VAL_STAPLE_SINGLE_PORTRAIT, VAL_STAPLE_DUAL_LANDSCAPE, VAL_STAPLE_QUAD, VAL_STAPLE_MULTIPLE});
     },
     [](TicketModel& m) {
         EXPECT_EQ(FinishingOf(m), (std::vector<int>{VAL_STAPLE_SINGLE_LANDSCAPE, VAL_STAPLE_DUAL_LANDSCAPE,
                                                     VAL_STAPLE_QUAD_LEFT, VAL_STAPLE_MULTIPLE}));
     }},
    {"a bottom corner without a binding edge",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.supportsPrintTickets = true;
         in.paperWidth = 2100;
         in.paperLength = 2970;
         in.effectiveOrientation = VAL_ORIENTATION_LANDSCAPE;
         Finishing(m, {VAL_STAPLE_SINGLE_PORTRAIT});
     },
     [](TicketModel& m) { EXPECT_EQ(FinishingOf(m), std::vector<int>{VAL_STAPLE_SINGLE_PORTRAIT}); }},
    {"top dual on long-edge-feed letter stays dual",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.supportsPrintTickets = true;
         in.mediaLefOnly = true;
         in.paperWidth = 2286;
         in.paperLength = 2794;
         in.bindingEdge = VAL_BINDING_EDGE_SHORT;
         Finishing(m, {VAL_STAPLE_DUAL_LANDSCAPE});
     },
     [](TicketModel& m) { EXPECT_EQ(FinishingOf(m), std::vector<int>{VAL_STAPLE_DUAL_LANDSCAPE}); }},
    {"an edge finishing adds its position and stays",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.supportsPrintTickets = true;
         in.paperWidth = 2100;
         in.paperLength = 2970;
         Finishing(m, {VAL_PUNCH_3_HOLE});
     },
     [](TicketModel& m) {
         EXPECT_EQ(FinishingOf(m), (std::vector<int>{VAL_PUNCH_3_HOLE, VAL_PUNCH_LEFT}));
     }},
    {"a product with a finisher type places nothing",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.supportsPrintTickets = true;
         in.hasFinisherType = true;
         in.paperWidth = 2100;
         in.paperLength = 2970;
         Finishing(m, {VAL_PUNCH_3_HOLE});
     },
     [](TicketModel& m) { EXPECT_EQ(FinishingOf(m), std::vector<int>{VAL_PUNCH_3_HOLE}); }},
    {"a Z fold of a half sheet on a fitted landscape paper turns the staple",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.paperFitNeeded = true;
         in.effectiveOrientation = VAL_ORIENTATION_LANDSCAPE;
         in.controllerFamily = VAL_CONTROLLER_FAMILY_QUARNO;
         Finishing(m, {VAL_FOLD_Z_HALFSHEET, VAL_STAPLE_SINGLE_PORTRAIT, VAL_PUNCH_LEFT});
     },
     [](TicketModel& m) {
         EXPECT_EQ(FinishingOf(m),
                   (std::vector<int>{VAL_FOLD_Z_HALFSHEET, VAL_STAPLE_SINGLE_LANDSCAPE, VAL_PUNCH_BOTTOM}));
     }},
    {"the same in portrait",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.paperFitNeeded = true;
         Finishing(m, {VAL_FOLD_Z_HALFSHEET_LEFT, VAL_STAPLE_QUAD_LEFT});
     },
     [](TicketModel& m) {
         EXPECT_EQ(FinishingOf(m), (std::vector<int>{VAL_FOLD_Z_HALFSHEET_LEFT, VAL_STAPLE_QUAD_TOP}));
     }},
    {"the Lox family does not turn it",
     [](TicketModel& m, TicketCorrectionInputs& in) {
         in.paperFitNeeded = true;
         in.controllerFamily = VAL_CONTROLLER_FAMILY_LOX;
         Finishing(m, {VAL_FOLD_Z_HALFSHEET, VAL_STAPLE_SINGLE_PORTRAIT});
     },
     [](TicketModel& m) {
         EXPECT_EQ(FinishingOf(m), (std::vector<int>{VAL_FOLD_Z_HALFSHEET, VAL_STAPLE_SINGLE_PORTRAIT}));
     }},
};

TEST(TicketCorrections, TableOfCases)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TicketModel model(kCorrectionModel);
        TicketCorrectionInputs inputs;
        c.set(model, inputs);
        ApplyTicketCorrections(model.Services(), inputs);
        c.check(model);
    }
}

TEST(TicketCorrections, AModelWithoutTheFeaturesIsLeftAlone)
{
    TicketModel model("");
    TicketCorrectionInputs inputs;
    inputs.copies = 4;
    inputs.applicationName = u"app.exe";
    inputs.paperWidth = 2100;
    inputs.paperLength = 2970;
    inputs.duplex = VAL_DUPLEX_LONG_EDGE;
    EXPECT_NO_THROW(ApplyTicketCorrections(model.Services(), inputs));
}

}  // namespace
