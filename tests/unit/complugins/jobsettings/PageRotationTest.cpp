// The page-rotation rules: the duplex decision and binding edge as truth tables, the per-page state
// over a job's pages, the job's paper and effective orientation, the family rules and the
// true-colour answer.
#include "jobsettings/PageRotation.h"
#include "jobsettings/PdevAdjustments.h"

#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "DevmodeImage.h"
#include "TestFiles.h"
#include "TestPrinter.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ProductDataFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace DataModelIds;

namespace {

// The DEVMODE's MS features from the test's table (ValueEnums; sizes in tenths of a millimetre).
class ScriptedAccess : public MsDevmodeBase {
public:
    ScriptedAccess(HANDLE printer, std::map<int, int>& values) : MsDevmodeBase(printer, nullptr, 0), values_(values) {}
    int GetMsFeatureValue(int type, int) override
    {
        const auto found = values_.find(type);
        return found != values_.end() ? found->second : VAL_UNSPECIFIED;
    }
    void SetMsFeatureValue(int type, int value, int) override { values_[type] = value; }
    bool IsMsFeatureSupported(int) override { return true; }

private:
    std::map<int, int>& values_;
};

class ListedSettings : public XDevmode {
public:
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList list;
};

// A printer of a driver kind, the job's settings and MS features, and a PDEV.
class RotationBed : public ::testing::Test {
protected:
    RotationBed() { SetKind(0x200); }

    void SetKind(DWORD kind)
    {
        SetPrinterDataW(printer_.Handle(), const_cast<LPWSTR>(u"XDriverCapability"), REG_DWORD,
                        reinterpret_cast<BYTE*>(&kind), sizeof kind);
        features_.reset();
    }

    MsFeatureManager& Features()
    {
        if (!features_)
            features_ = std::make_unique<MsFeatureManager>(
                printer_.Handle(), std::make_unique<ScriptedAccess>(printer_.Handle(), ms_), &settings_, nullptr);
        return *features_;
    }

    std::unique_ptr<ProductDataFile> Product(const std::string& id, int family, bool tcpt = false)
    {
        return ProductDataFile::Parse(R"({"formatVersion": 1, "productId": ")" + id + R"(", "controllerFamily": )" +
                                          std::to_string(family) + R"(, "modelName": "Test", "predicates": {"tcptSupported": )" +
                                          (tcpt ? "true" : "false") + "}}",
                                      "test product data", folder_.String());
    }

    void Letter()
    {
        ms_[FEAT_MS_INTERNAL_PAPER_WIDTH] = 2159;
        ms_[FEAT_MS_INTERNAL_PAPER_LENGTH] = 2794;
    }

    testfiles::TestPrinter printer_;
    testfiles::TempFolder folder_;
    std::map<int, int> ms_;
    ListedSettings settings_;
    XOemPdev pdev_;
    std::unique_ptr<MsFeatureManager> features_;
};

constexpr int P = VAL_ORIENTATION_PORTRAIT;
constexpr int L = VAL_ORIENTATION_LANDSCAPE;
constexpr int LEF = VAL_FEED_LONG_EDGE;
constexpr int SEF = VAL_FEED_SHORT_EDGE;
constexpr int SHORT = VAL_BINDING_EDGE_SHORT;
constexpr int LONG = VAL_BINDING_EDGE_LONG;

TEST(DuplexRotation, TheDecisionTable)
{
    struct Case {
        const char* name;
        int binding, duplex, first, orientation, firstFeed, feed;
        bool toggle, expected;
    } cases[] = {
        {"same feed, same orientation", SHORT, VAL_DUPLEX_SHORT_EDGE, P, P, LEF, LEF, true, false},
        {"same feed, turned, short edge", LONG, VAL_DUPLEX_SHORT_EDGE, P, L, LEF, LEF, false, true},
        {"same feed, turned, simplex bound short", SHORT, VAL_SIMPLEX, P, L, LEF, LEF, false, true},
        {"same feed, turned, simplex bound long", LONG, VAL_SIMPLEX, P, L, LEF, LEF, false, false},
        {"same feed, turned, long edge", SHORT, VAL_DUPLEX_LONG_EDGE, P, L, LEF, LEF, true, false},
        {"feed changed to long edge, short edge, toggle", SHORT, VAL_DUPLEX_SHORT_EDGE, P, P, SEF, LEF, true, true},
        {"feed changed to long edge, short edge, no toggle", SHORT, VAL_DUPLEX_SHORT_EDGE, P, P, SEF, LEF, false, false},
        {"feed changed to short edge, short edge, no toggle", SHORT, VAL_DUPLEX_SHORT_EDGE, P, P, LEF, SEF, false, true},
        {"feed changed to short edge, short edge, toggle", SHORT, VAL_DUPLEX_SHORT_EDGE, P, P, LEF, SEF, true, false},
        {"feed changed, simplex bound short", SHORT, VAL_SIMPLEX, P, L, LEF, SEF, true, false},
        {"feed changed to long edge, long edge, same orientation", LONG, VAL_DUPLEX_LONG_EDGE, P, P, SEF, LEF, false, true},
        {"feed changed to long edge, long edge, turned", LONG, VAL_DUPLEX_LONG_EDGE, P, L, SEF, LEF, false, false},
        {"feed changed to short edge, simplex bound long, same", LONG, VAL_SIMPLEX, P, P, LEF, SEF, true, true},
        {"feed changed to short edge, simplex bound long, turned", LONG, VAL_SIMPLEX, P, L, LEF, SEF, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideDuplexRotation(c.binding, c.duplex, c.first, c.orientation, c.firstFeed, c.feed, c.toggle),
                  c.expected);
    }
}

TEST_F(RotationBed, TheBindingEdgeIsTheJobsOwnElseTheDuplexModes)
{
    struct Case {
        const char* name;
        int binding;  // 0: not set
        int duplex;
        bool fit;
        int expected;
    } cases[] = {
        {"set long", VAL_BINDING_EDGE_LONG, VAL_DUPLEX_SHORT_EDGE, false, VAL_BINDING_EDGE_LONG},
        {"automatic, simplex, fit", VAL_BINDING_EDGE_AUTOMATIC, VAL_SIMPLEX, true, SHORT},
        {"automatic, simplex", VAL_BINDING_EDGE_AUTOMATIC, VAL_SIMPLEX, false, LONG},
        {"unset, long edge, fit", 0, VAL_DUPLEX_LONG_EDGE, true, SHORT},
        {"unset, long edge", 0, VAL_DUPLEX_LONG_EDGE, false, LONG},
        {"unset, short edge", 0, VAL_DUPLEX_SHORT_EDGE, false, SHORT},
        {"unset, unknown duplex", 0, VAL_UNSPECIFIED, true, VAL_UNSPECIFIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.list = AttributeBytesIndexedList();
        if (c.binding != 0)
            settings_.list.SetOptionValue(FEAT_BINDING_EDGE, static_cast<tagValueEnum>(c.binding));
        EXPECT_EQ(GetDuplexFlipValue(settings_, Features(), c.duplex, c.fit), c.expected);
    }
}

TEST_F(RotationBed, EffectiveOrientationAfterNupAndBooklet)
{
    struct Case {
        const char* name;
        int orientation;
        int nup;  // 0: not set
        bool booklet;
        int expected;
    } cases[] = {
        {"portrait", P, 0, false, P},
        {"landscape 1-up", L, VAL_NUP_1, false, L},
        {"landscape 2-up", L, VAL_NUP_2, false, P},
        {"portrait 6-up", P, VAL_NUP_6, false, L},
        {"portrait 4-up", P, VAL_NUP_4, false, P},
        {"rotated landscape with booklet", VAL_ORIENTATION_ROTATED_LANDSCAPE, 0, true, P},
        {"rotated landscape alone", VAL_ORIENTATION_ROTATED_LANDSCAPE, 0, false, VAL_ORIENTATION_ROTATED_LANDSCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.list = AttributeBytesIndexedList();
        if (c.nup != 0)
            settings_.list.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(c.nup));
        settings_.list.SetBooleanValue(FEAT_BOOKLET, c.booklet);
        ms_[FEAT_MS_ORIENTATION] = c.orientation;
        EXPECT_EQ(GetEffectiveOrientation(settings_, Features()), c.expected);
    }
}

TEST_F(RotationBed, TheJobsPaperIsTheOutputPaperOnlyWhenItIsUsed)
{
    Letter();
    AttributeBytesIndexedList media;
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter), Dimension(297, Dimension::Millimeter));
    AttributeBytesIndexedList output;
    output.SetCollection(FEAT_MEDIA, media);
    struct Case {
        const char* name;
        std::function<void(AttributeBytesIndexedList&)> set;
        std::pair<std::int32_t, std::int32_t> expected;
    } cases[] = {
        {"nothing", [](AttributeBytesIndexedList&) {}, {2159, 2794}},
        {"override", [&](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
             l.SetCollection(FEAT_OUTPUT_PAPER, output);
         }, {2100, 2970}},
        {"fit to page", [&](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_SCALING, VAL_SCALING_FIT_TO_PAGE);
             l.SetCollection(FEAT_OUTPUT_PAPER, output);
         }, {2100, 2970}},
        {"override of a fax", [&](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
             l.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
             l.SetCollection(FEAT_OUTPUT_PAPER, output);
         }, {2159, 2794}},
        {"override without an output paper", [](AttributeBytesIndexedList& l) {
             l.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
         }, {2159, 2794}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.list = AttributeBytesIndexedList();
        c.set(settings_.list);
        EXPECT_EQ(GetJobPaperDimensions(settings_, Features()), c.expected);
    }
}

TEST_F(RotationBed, PageStateOverAShortEdgeDuplexJob)
{
    Letter();
    ms_[FEAT_MS_ORIENTATION] = P;
    ms_[FEAT_MS_INTERNAL_SIDES_IMAGED] = VAL_DUPLEX_SHORT_EDGE;
    pdev_.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, P);
    XOemPdev::PageRotationState& state = pdev_.GetPageRotationState();

    // Page 1 records the binding and feed edges and turns nothing.
    pdev_.SetPageCount(1);
    EXPECT_FALSE(ComputePageRotationState(true, settings_, Features(), pdev_));
    EXPECT_EQ(state.bindingEdge, SHORT);
    EXPECT_EQ(state.firstFeedEdge, SEF);  // no feed edge set: short edge with fit
    std::int32_t value = -1;
    EXPECT_TRUE(pdev_.GetDwordProperty(PDEVPROP_ROTATION_CHANGED, value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(pdev_.GetDwordProperty(PDEVPROP_FIRST_PAGE_ROTATE, value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(state.backSideToggle);

    // The same paper page after page: the toggle alternates; asked twice on a page, it stays.
    const bool expected[] = {true, false, true};
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE(page);
        pdev_.SetPageCount(page);
        ComputePageRotationState(true, settings_, Features(), pdev_);
        EXPECT_EQ(state.backSideToggle, expected[page - 2]);
        ComputePageRotationState(true, settings_, Features(), pdev_);
        EXPECT_EQ(state.backSideToggle, expected[page - 2]);
        EXPECT_EQ(state.previousPageCount, page);
    }
    // Another paper on page 5 clears it, and page 6 on that paper sets it again.
    ms_[FEAT_MS_INTERNAL_PAPER_LENGTH] = 3556;
    pdev_.SetPageCount(5);
    ComputePageRotationState(true, settings_, Features(), pdev_);
    EXPECT_FALSE(state.backSideToggle);
    EXPECT_EQ(state.previousLength, 3556);
    pdev_.SetPageCount(6);
    ComputePageRotationState(true, settings_, Features(), pdev_);
    EXPECT_TRUE(state.backSideToggle);
    // A change of tray clears it too.
    state.tray = VAL_TRAY_UPPER;
    pdev_.SetPageCount(7);
    ComputePageRotationState(true, settings_, Features(), pdev_);
    EXPECT_FALSE(state.backSideToggle);
}

TEST_F(RotationBed, SimplexPagesDoNotToggleAndAnswerTheDuplexRule)
{
    Letter();
    ms_[FEAT_MS_ORIENTATION] = P;
    ms_[FEAT_MS_INTERNAL_SIDES_IMAGED] = VAL_SIMPLEX;
    settings_.list.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_LONG_EDGE);
    pdev_.SetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, P);
    pdev_.SetPageCount(1);
    ComputePageRotationState(true, settings_, Features(), pdev_);
    // A landscape page 2 of a simplex job bound on the short edge turns.
    ms_[FEAT_MS_ORIENTATION] = L;
    pdev_.SetPageCount(2);
    EXPECT_TRUE(ComputePageRotationState(true, settings_, Features(), pdev_));
    std::int32_t changed = -1;
    pdev_.GetDwordProperty(PDEVPROP_ROTATION_CHANGED, changed);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(pdev_.GetPageRotationState().backSideToggle);
}

TEST_F(RotationBed, NeverForFaxPassThroughOrEpsOutput)
{
    const auto product = Product("PM82", 8432);
    ms_[FEAT_MS_ORIENTATION] = P;
    settings_.list.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2);  // would turn
    ASSERT_TRUE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));

    settings_.list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
    EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));
    EXPECT_FALSE(ShouldRotatePageForPrintTicket(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));
    settings_.list.SetOptionValue(FEAT_JOB_TYPE, VAL_UNSPECIFIED);

    pdev_.SetDwordProperty(PDEVPROP_PASS_THROUGH, 1);
    EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));
    pdev_.SetDwordProperty(PDEVPROP_PASS_THROUGH, 0);
    EXPECT_TRUE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));

    for (int format : {VAL_PS_OUTPUT_EPS, VAL_PS_OUTPUT_ARCHIVE}) {
        ms_[FEAT_MS_PS_OUTPUT_FORMAT] = format;
        EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, printer_.Handle(), false));
    }
}

TEST_F(RotationBed, TheFamilyRules)
{
    struct Case {
        const char* name;
        std::string id;
        int family;
        DWORD kind;
        int orientation;
        std::function<void(AttributeBytesIndexedList&, std::map<int, int>&)> set;
        bool expected;
    } cases[] = {
        {"other family, portrait 1-up", "PM82", 8432, 0x200, P, [](auto&, auto&) {}, false},
        {"other family, portrait 2-up", "PM82", 8432, 0x200, P,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, true},
        {"other family, landscape 2-up", "PM82", 8432, 0x200, L,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, false},
        {"other family, mirrored landscape", "PM82", 8432, 0x200, L,
         [](auto&, auto& ms) { ms[FEAT_MS_PS_MIRRORED_IMAGE] = VAL_MIRROR_ON; }, true},
        {"other family, landscape booklet", "PM82", 8432, 0x200, L,
         [](auto& l, auto&) { l.SetBooleanValue(FEAT_BOOKLET, true); }, true},
        {"other family, PCL landscape 2-up", "PM82", 8432, 0x80, L,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, true},
        {"other family, PCL landscape 6-up on portrait paper", "PM82", 8432, 0x80, L,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_6); }, true},
        {"other family, PCL landscape booklet without print tickets", "PM82", 8432, 0x80, L,
         [](auto& l, auto&) { l.SetBooleanValue(FEAT_BOOKLET, true); }, false},
        {"8430, fitted portrait 2-up, PostScript: the rule alone", "PM80", 8430, 0x200, P,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, false},
        {"8433, fitted portrait 2-up, PostScript: the rule inverted", "PM83", 8433, 0x200, P,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, true},
        {"8430, fitted portrait 2-up, PCL: the rule inverted", "PM80", 8430, 0x80, P,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2); }, true},
        {"8430, rules on, landscape fitted page", "PM80", 8430, 0x200, L,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_ROTATION_RULES, VAL_ROTATION_RULES_ON); }, true},
        {"8430, rules off, landscape fitted page", "PM80", 8430, 0x200, L, [](auto&, auto&) {}, false},
        {"PM23, landscape long-edge duplex", "PM23", 8430, 0x200, L,
         [](auto& l, auto& ms) {
             l.SetOptionValue(FEAT_ROTATION_RULES, VAL_ROTATION_RULES_ON);
             ms[FEAT_MS_INTERNAL_SIDES_IMAGED] = VAL_DUPLEX_LONG_EDGE;
         }, false},
        {"PM23, landscape simplex bound short", "PM23", 8430, 0x200, L,
         [](auto&, auto& ms) { ms[FEAT_MS_INTERNAL_SIDES_IMAGED] = VAL_SIMPLEX; }, true},
        {"8434, envelope, not in group A, page 2", "PM84", 8434, 0x200, P,
         [](auto& l, auto& ms) {
             l.SetOptionValue(FEAT_ROTATION_RULES, VAL_ROTATION_RULES_ON);
             l.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_SHORT_EDGE);
             l.SetOptionValue(FEAT_PAGES_PER_SHEET, VAL_NUP_2);
             ms[FEAT_MS_INTERNAL_PAPER_WIDTH] = 1620;
             ms[FEAT_MS_INTERNAL_PAPER_LENGTH] = 2290;
         }, false},
        {"PM17, an envelope inverts", "PM17", 8431, 0x200, P,
         [](auto&, auto& ms) {
             ms[FEAT_MS_INTERNAL_PAPER_WIDTH] = 1620;
             ms[FEAT_MS_INTERNAL_PAPER_LENGTH] = 2290;
         }, true},
        {"PM17, Z fold inverts", "PM17", 8431, 0x200, P,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_FINISHING, VAL_FOLD_Z); }, true},
        {"PM14, short edge feed portrait", "PM14", 8431, 0x200, P,
         [](auto& l, auto&) {
             l.SetOptionValue(FEAT_ROTATION_RULES, VAL_ROTATION_RULES_ON);
             l.SetOptionValue(FEAT_FEED_EDGE, VAL_FEED_SHORT_EDGE);
         }, true},
        {"PM16, fitted landscape inverts", "PM16", 8431, 0x200, L,
         [](auto& l, auto&) { l.SetOptionValue(FEAT_ROTATION_RULES, VAL_ROTATION_RULES_ON); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.list = AttributeBytesIndexedList();
        ms_.clear();
        Letter();
        ms_[FEAT_MS_ORIENTATION] = c.orientation;
        c.set(settings_.list, ms_);
        SetKind(c.kind);
        XOemPdev pdev;
        pdev.SetPageCount(2);
        const auto product = Product(c.id, c.family);
        // Without a printer every paper counts as needing a fit.
        EXPECT_EQ(ShouldRotatePage(product.get(), settings_, Features(), pdev, nullptr, false), c.expected);
    }
}

TEST_F(RotationBed, ThePaperOrientationCheckOnlyWhenAskedFor)
{
    const auto product = Product("PM82", 8432);
    Letter();
    ms_[FEAT_MS_ORIENTATION] = P;
    settings_.list.SetOptionValue(FEAT_ROTATION_PAPER, VAL_ROTATION_PAPER_ALL);
    settings_.list.SetOptionValue(FEAT_ROTATION_ORIENTATION, VAL_ROTATION_ORIENTATION_PORTRAIT);
    EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, nullptr, false));
    settings_.list.SetOptionValue(FEAT_ROTATION_PAPER_CHECK, VAL_ROTATION_PAPER_CHECK_ON);
    EXPECT_TRUE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, nullptr, false));
    // A landscape page is not what the check turns.
    ms_[FEAT_MS_ORIENTATION] = L;
    EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, nullptr, false));
    // The Letter paper by its page size: the first dictionary entry of 215.9 x 279.4 mm.
    ms_[FEAT_MS_ORIENTATION] = P;
    settings_.list.SetOptionValue(FEAT_ROTATION_PAPER, VAL_PAGE_SIZE_LETTER);
    EXPECT_TRUE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, nullptr, false));
    settings_.list.SetOptionValue(FEAT_ROTATION_PAPER, VAL_PAGE_SIZE_A4);
    EXPECT_FALSE(ShouldRotatePage(product.get(), settings_, Features(), pdev_, nullptr, false));
}

TEST(TrueColour, AMonochromeBookletTurnsTrueColourOff)
{
    DevmodeImage devmode;
    devmode.Get()->dmColor = 1;
    struct Reader : XDevmode {
        explicit Reader(DEVMODEW* dm) { Attach(dm, DevmodeImage::kPublicSize, true); }
        AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
        AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
        AttributeBytesIndexedList list;
    } reader(devmode.Get());
    reader.list.SetBooleanValue(FEAT_BOOKLET, true);
    std::uint8_t privatePart[4] = {};
    DEVOBJ pdev = {};
    pdev.pPublicDM = devmode.Get();
    pdev.pOEMDM = privatePart;

    std::uint8_t flag[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    BOOL done = FALSE;
    EXPECT_EQ(AdjustTrueColorForPdev(&reader, &pdev, PDEV_USE_TRUE_COLOR_TYPE, flag, 8, &done), E_FAIL);
    EXPECT_EQ(AdjustTrueColorForPdev(&reader, &pdev, PDEV_USE_TRUE_COLOR_TYPE, nullptr, 4, &done), E_FAIL);
    EXPECT_EQ(AdjustTrueColorForPdev(&reader, &pdev, PDEV_USE_TRUE_COLOR_TYPE, flag, 4, &done), S_OK);
    EXPECT_EQ(flag[0], 0);
    EXPECT_TRUE(done);

    // Colour, no booklet, or no private part: nothing changes.
    struct Case {
        const char* name;
        short colour;
        bool booklet;
        bool privatePart;
    } cases[] = {{"colour", 2, true, true}, {"no booklet", 1, false, true}, {"no private part", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devmode.Get()->dmColor = c.colour;
        reader.list.SetBooleanValue(FEAT_BOOKLET, c.booklet);
        pdev.pOEMDM = c.privatePart ? privatePart : nullptr;
        flag[0] = 1;
        done = FALSE;
        EXPECT_EQ(AdjustTrueColorForPdev(&reader, &pdev, PDEV_USE_TRUE_COLOR_TYPE, flag, 4, &done), S_OK);
        EXPECT_EQ(flag[0], 1);
        EXPECT_FALSE(done);
    }
}

}  // namespace
