// The insertion queue: the fifteen repeat rules as a table of scripts, the group sections, the merge
// of later generations, the pending-media question, re-arming, the page-size overrides (written
// through a real feature manager), the exchange with a replaced PDEV's queue and the failed
// generation.
#include "DevmodeTestSupport.h"

#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/DevMode.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

ByteBuffer Text(std::string_view text)
{
    ByteBuffer bytes;
    bytes.appendAscii(text);
    return bytes;
}

std::string AsText(const ByteBuffer& bytes)
{
    return std::string(bytes.data(), bytes.data() + bytes.size());
}

// Every record due at the point on the page, as one call of the dispatch takes them.
std::vector<std::string> HandOut(InsertionQueue& queue, std::int32_t point, std::int32_t page)
{
    std::vector<std::string> texts;
    PdlInsertion record;
    while (queue.NextInsertionFor(point, record, page)) {
        texts.push_back(AsText(record.bytes));
        if (texts.size() > 50) {
            ADD_FAILURE() << "the queue hands out the same records without end at point " << point;
            break;
        }
    }
    return texts;
}

void Generate(InsertionQueue& queue, const std::vector<PdlInsertion>& records, std::int32_t nup = 1,
              bool duplex = false)
{
    queue.BeginGeneration();
    queue.SetNupCount(nup);
    queue.SetDuplex(duplex);
    for (const PdlInsertion& record : records)
        queue.AddOrReplaceInsertion(record);
    queue.EndGeneration();
}

// One record under a rule through a script of generations and queries at one point:
//   "G"  a generation with the record's current text, "G*" one with a new text ("b", "c", ...),
//   "Qn" the records due at page n.
// The answer lists the hand-outs as "page:text".
std::string RunScript(std::int32_t repeatType, std::int32_t nup, bool duplex, const std::string& script)
{
    constexpr std::int32_t kPoint = 102;
    InsertionQueue queue;
    char text = 'a';
    std::string handedOut;
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        if (step == "G" || step == "G*") {
            if (step == "G*")
                ++text;
            Generate(queue, {PdlInsertion(300, Text(std::string(1, text)), kPoint, repeatType)}, nup, duplex);
        } else {
            const std::int32_t page = std::stoi(step.substr(1));
            for (const std::string& out : HandOut(queue, kPoint, page))
                handedOut += (handedOut.empty() ? "" : " ") + std::to_string(page) + ":" + out;
        }
    }
    return handedOut;
}

TEST(InsertionQueueTest, EachRepeatRuleHandsOutAtItsPages)
{
    struct Case {
        const char* name;
        std::int32_t repeatType;
        std::int32_t nup;
        bool duplex;
        const char* script;
        const char* handedOut;
    };
    const Case cases[] = {
        {"1 once per job, whatever the generations", 1, 1, false, "G Q1 Q2 G Q3 G* Q4", "1:a"},
        {"1 a new text reaches a record not yet sent", 1, 1, false, "G G* Q1", "1:b"},
        {"2 once per generation", 2, 1, false, "G Q1 Q1 Q2 G Q3 G* Q4", "1:a 3:a 4:b"},
        {"3 again only for a new text", 3, 1, false, "G Q1 G Q2 G* Q3", "1:a 3:b"},
        {"4 again after a generation that changed a text", 4, 1, false, "G Q1 G Q2 G* Q3", "1:a 3:b"},
        {"5 made at page 0: suppressed, then sent after a later generation", 5, 1, false, "G Q0 Q1 Q2 G Q3 Q4",
         "3:a"},
        {"5 made at page 1: suppressed there and not due at page 2", 5, 1, false, "G Q1 Q2", ""},
        {"5 regenerated at page 2", 5, 1, false, "G Q1 G Q2 Q2 Q3", "2:a"},
        {"6 not at page 2", 6, 1, false, "G Q1 G Q2 G Q3", "3:a"},
        {"7 every page, not twice at one", 7, 1, false, "G Q0 Q1 Q1 Q2 Q4", "1:a 2:a 4:a"},
        {"8 every sheet, 2-up duplex", 8, 2, true, "G Q1 Q2 Q3 Q4 Q5 Q6 Q7 Q8 Q9", "1:a 5:a 9:a"},
        {"8 every sheet, 2-up simplex", 8, 2, false, "G Q1 Q2 Q3 Q4 Q5 Q6 Q7 Q8 Q9", "1:a 3:a 5:a 7:a 9:a"},
        {"8 a later generation leaves the first record", 8, 1, false, "G Q1 G* Q2", "1:a 2:a"},
        {"9 the first page only", 9, 1, false, "G Q0 Q1 Q1 Q2 G Q3", "1:a"},
        {"10 every page after the first", 10, 1, false, "G Q0 Q1 Q2 Q2 Q3", "2:a 3:a"},
        {"11 not at the page it was generated at", 11, 2, false, "G Q3 Q4 Q5 Q6 Q7", "5:a 7:a"},
        {"11 never at page 1", 11, 2, false, "G Q1 Q2 Q3", "3:a"},
        {"11 counts pages per sheet without duplex", 11, 2, true, "G Q1 Q2 Q3 Q4 Q5", "3:a 5:a"},
        {"12 every physical sheet", 12, 2, true, "G Q1 Q2 Q3 Q4 Q5 Q6 Q7 Q8 Q9", "5:a 9:a"},
        {"13 once after page 1, again after a generation", 13, 1, false, "G Q1 Q2 Q3 G Q4", "2:a 4:a"},
        {"14 once after page 2", 14, 1, false, "G Q1 Q2 Q3 Q4", "3:a"},
        {"15 at the first page change only", 15, 1, false, "G Q1 Q2 G Q3", "1:a"},
        {"15 not at the page it starts at", 15, 1, false, "G Q0 Q0 Q2", "2:a"},
        {"15 a new text is sent at the next page change", 15, 1, false, "G Q1 G* Q1 Q2", "1:a 2:b"},
        {"an unknown rule: once per job, never updated", 99, 1, false, "G Q1 G* Q2", "1:a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunScript(c.repeatType, c.nup, c.duplex, c.script), c.handedOut);
    }
}

TEST(InsertionQueueTest, GroupSectionsAreDueAtTheirPoints)
{
    struct Case {
        std::int32_t point;
        std::int32_t section;
        bool matches;
    };
    const Case cases[] = {
        {16, 5001, true}, {101, 5001, true}, {17, 5001, false}, {5001, 5001, true}, {5, 5003, true},
        {8, 5003, true},  {9, 5003, false},  {1, 5002, false},  {5002, 5002, true}, {14, 14, true},
        {14, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point) + " / " + std::to_string(c.section));
        EXPECT_EQ(InsertionQueue::InsertionMatchesPoint(c.point, c.section), c.matches);
    }

    // Under rule 1 a feature-code record goes out at the set-up and not again at the page set-up.
    InsertionQueue queue;
    Generate(queue, {PdlInsertion(12, Text("media"), FeatureCodePoint, REPEAT_ONCE_PER_JOB),
                     PdlInsertion(13, Text("header"), DocumentHeaderPoint, REPEAT_ONCE_PER_JOB),
                     PdlInsertion(14, Text("setup"), 16, REPEAT_ONCE_PER_JOB)});
    EXPECT_EQ(HandOut(queue, 8, 1), std::vector<std::string>{"header"});
    EXPECT_EQ(HandOut(queue, 16, 1), (std::vector<std::string>{"media", "setup"}));
    EXPECT_TRUE(HandOut(queue, 101, 1).empty());
}

TEST(InsertionQueueTest, NothingIsHandedOutWhileGenerating)
{
    InsertionQueue queue;
    Generate(queue, {PdlInsertion(12, Text("media"), 101, REPEAT_EVERY_PAGE)});
    queue.BeginGeneration();
    PdlInsertion record;
    EXPECT_FALSE(queue.NextInsertionFor(101, record, 1));
    EXPECT_FALSE(queue.IsMediaInsertionPending());
    EXPECT_FALSE(queue.IsUpToDate(1));
    queue.EndGeneration();
    EXPECT_TRUE(queue.IsUpToDate(1));
    EXPECT_EQ(HandOut(queue, 101, 1), std::vector<std::string>{"media"});
}

TEST(InsertionQueueTest, TheStatesFollowGenerationInvalidationAndReset)
{
    InsertionQueue queue;
    EXPECT_EQ(queue.GetState(), InsertionQueue::NewJob);
    EXPECT_FALSE(queue.IsUpToDate(0));
    EXPECT_EQ(queue.GetNupCount(), 1);
    EXPECT_FALSE(queue.IsDuplex());
    Generate(queue, {PdlInsertion(12, Text("media"), 101)}, 4, true);
    EXPECT_EQ(queue.GetState(), InsertionQueue::Generated);
    EXPECT_TRUE(queue.IsGeneratedOnce());
    queue.Invalidate();
    EXPECT_EQ(queue.GetState(), InsertionQueue::MustRegenerate);
    EXPECT_FALSE(queue.IsUpToDate(1));
    queue.Reset();
    EXPECT_EQ(queue.GetState(), InsertionQueue::NewJob);
    EXPECT_FALSE(queue.IsGeneratedOnce());
    EXPECT_TRUE(queue.GetInsertions().empty());
    EXPECT_EQ(queue.GetNupCount(), 1);
    EXPECT_FALSE(queue.IsDuplex());
}

TEST(InsertionQueueTest, TheFirstGenerationKeepsEverythingLaterOnesMergeByFeatureAndSection)
{
    InsertionQueue queue;
    EXPECT_FALSE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("x"), 101))) << "refused outside a generation";

    queue.BeginGeneration();
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("first"), 101)));
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("second"), 101)));
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(0, Text("anonymous"), 101)));
    queue.EndGeneration();
    ASSERT_EQ(queue.GetInsertions().size(), 3u);

    queue.BeginGeneration();
    EXPECT_FALSE(queue.AddOrReplaceInsertion(PdlInsertion(0, Text("anonymous again"), 101)));
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("third"), 101)));
    EXPECT_FALSE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("third"), 101)));
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(12, Text("elsewhere"), 102)));
    queue.EndGeneration();

    std::vector<std::string> texts;
    for (const PdlInsertion& record : queue.GetInsertions())
        texts.push_back(AsText(record.bytes));
    EXPECT_EQ(texts, (std::vector<std::string>{"third", "second", "anonymous", "elsewhere"}));
}

TEST(InsertionQueueTest, AnUnchangedRecordStaysSentAChangedOneReArmsTheChangedGenerationRecords)
{
    InsertionQueue queue;
    const PdlInsertion perChange(20, Text("duplex"), 101, REPEAT_ONCE_PER_CHANGE);
    const PdlInsertion perChangedGeneration(21, Text("page size"), 101, REPEAT_ONCE_PER_CHANGED_GENERATION);
    Generate(queue, {perChange, perChangedGeneration});
    EXPECT_EQ(HandOut(queue, 101, 1), (std::vector<std::string>{"duplex", "page size"}));

    queue.BeginGeneration();
    EXPECT_FALSE(queue.AddOrReplaceInsertion(perChange));
    EXPECT_FALSE(queue.AddOrReplaceInsertion(perChangedGeneration));
    queue.EndGeneration();
    EXPECT_TRUE(queue.GetInsertions().front().emitted);
    EXPECT_TRUE(HandOut(queue, 101, 2).empty());

    queue.BeginGeneration();
    EXPECT_TRUE(queue.AddOrReplaceInsertion(PdlInsertion(20, Text("simplex"), 101, REPEAT_ONCE_PER_CHANGE)));
    EXPECT_FALSE(queue.AddOrReplaceInsertion(perChangedGeneration));
    queue.EndGeneration();
    EXPECT_EQ(HandOut(queue, 101, 3), (std::vector<std::string>{"simplex", "page size"}));
}

TEST(InsertionQueueTest, AReplacedRecordKeepsItsLastPage)
{
    InsertionQueue queue;
    Generate(queue, {PdlInsertion(30, Text("a"), 102, REPEAT_EVERY_PAGE)});
    EXPECT_EQ(HandOut(queue, 102, 2), std::vector<std::string>{"a"});
    // Regenerated in the middle of page 2: the new text waits for page 3.
    Generate(queue, {PdlInsertion(30, Text("b"), 102, REPEAT_EVERY_PAGE)});
    EXPECT_TRUE(HandOut(queue, 102, 2).empty());
    EXPECT_EQ(HandOut(queue, 102, 3), std::vector<std::string>{"b"});
}

TEST(InsertionQueueTest, OneCallHandsOutEveryDueRecordOnceInListOrder)
{
    InsertionQueue queue;
    Generate(queue, {PdlInsertion(1, Text("one"), 101, REPEAT_EVERY_PAGE), PdlInsertion(2, Text("other"), 102),
                     PdlInsertion(3, Text("two"), 5001, REPEAT_ONCE_PER_JOB),
                     PdlInsertion(4, Text("three"), 101, REPEAT_EVERY_PAGE_AFTER_FIRST)});
    EXPECT_EQ(HandOut(queue, 101, 1), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(HandOut(queue, 101, 2), (std::vector<std::string>{"one", "three"}));
}

TEST(InsertionQueueTest, MediaIsPendingWhileAMediaRecordOfThePageSetUpWaits)
{
    struct Case {
        const char* name;
        std::int32_t featureId;
        std::int32_t section;
        std::int32_t repeatType;
        std::int32_t queriedAt;  // the page of a query at the page set-up before the question; 0 none
        bool pending;
    };
    const Case cases[] = {
        {"paper size", 12, 101, REPEAT_ONCE_PER_JOB, 0, true},
        {"input bin", 46, 101, REPEAT_ONCE_PER_JOB, 0, true},
        {"media colour", 174, 5001, REPEAT_ONCE_PER_JOB, 0, true},
        {"media type", 175, 101, REPEAT_ONCE_PER_JOB, 0, true},
        {"tray", 193, 5001, REPEAT_ONCE_PER_JOB, 0, true},
        {"already sent", 12, 101, REPEAT_ONCE_PER_JOB, 1, false},
        {"another feature", 13, 101, REPEAT_ONCE_PER_JOB, 0, false},
        {"a media record of another point", 12, 16, REPEAT_ONCE_PER_JOB, 0, false},
        {"page media block never queried", -1, 101, REPEAT_EVERY_PAGE, 0, true},
        {"page media block sent at page 2", -1, 101, REPEAT_EVERY_PAGE, 2, true},
        {"page media block sent at page 1", -1, 101, REPEAT_EVERY_PAGE, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertionQueue queue;
        Generate(queue, {PdlInsertion(c.featureId, Text("media"), c.section, c.repeatType)});
        if (c.queriedAt != 0) {
            ASSERT_EQ(HandOut(queue, 101, c.queriedAt).size(), 1u);
        }
        EXPECT_EQ(queue.IsMediaInsertionPending(), c.pending);
    }
}

TEST(InsertionQueueTest, RearmingWorksOnlyWhileGeneratingOnTheFirstMatch)
{
    InsertionQueue queue;
    Generate(queue, {PdlInsertion(40, Text("first"), 101, REPEAT_ONCE_PER_JOB),
                     PdlInsertion(40, Text("second"), 101, REPEAT_ONCE_PER_JOB)});
    EXPECT_EQ(HandOut(queue, 101, 1), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(queue.RearmInsertion(40, 101)) << "not generating";

    queue.BeginGeneration();
    EXPECT_TRUE(queue.RearmInsertion(40, 101));
    EXPECT_FALSE(queue.RearmInsertion(40, 102));
    EXPECT_FALSE(queue.RearmInsertion(41, 101));
    queue.EndGeneration();
    EXPECT_EQ(HandOut(queue, 101, 2), std::vector<std::string>{"first"});
}

TEST(InsertionQueueTest, APageSizeOverrideMakesItsPageRegenerateAndIsReplacedPerPage)
{
    InsertionQueue queue;
    Generate(queue, {});
    queue.RecordInjectionPageSize(3, Dimension(100, Dimension::Millimeter), Dimension(150, Dimension::Millimeter));
    queue.RecordInjectionPageSize(3, Dimension(120, Dimension::Millimeter), Dimension(170, Dimension::Millimeter));
    EXPECT_TRUE(queue.IsUpToDate(2));
    EXPECT_FALSE(queue.IsUpToDate(3));
    Generate(queue, {});
    EXPECT_FALSE(queue.IsUpToDate(3)) << "also after a generation for that page";
    ASSERT_EQ(queue.GetPageSizeOverrides().size(), 1u);
    EXPECT_DOUBLE_EQ(queue.GetPageSizeOverrides().front().width.GetValue(Dimension::Millimeter), 120);
}

TEST(InsertionQueueTest, TheEndOfADocumentDropsItsPageSizeOverrides)
{
    // The next document's page 3 is no custom size because this one's was.
    InsertionQueue queue;
    queue.RecordInjectionPageSize(3, Dimension(100, Dimension::Millimeter), Dimension(150, Dimension::Millimeter));
    Generate(queue, {});
    queue.Reset();
    EXPECT_TRUE(queue.GetPageSizeOverrides().empty());
    Generate(queue, {});
    EXPECT_TRUE(queue.IsUpToDate(3));
}

TEST(InsertionQueueTest, SwapMovesTheJobAndItsOverridesToTheNewQueue)
{
    InsertionQueue old;
    Generate(old, {PdlInsertion(12, Text("media"), 101, REPEAT_ONCE_PER_JOB)}, 4, true);
    EXPECT_EQ(HandOut(old, 101, 1), std::vector<std::string>{"media"});
    old.Invalidate();
    old.RecordInjectionPageSize(2, Dimension(100, Dimension::Millimeter), Dimension(150, Dimension::Millimeter));

    InsertionQueue fresh;
    fresh.SetNupCount(2);
    fresh.Swap(old);
    EXPECT_EQ(fresh.GetState(), InsertionQueue::MustRegenerate);
    EXPECT_TRUE(fresh.IsGeneratedOnce());
    ASSERT_EQ(fresh.GetInsertions().size(), 1u);
    EXPECT_TRUE(fresh.GetInsertions().front().emitted);
    ASSERT_EQ(fresh.GetPageSizeOverrides().size(), 1u);
    EXPECT_EQ(fresh.GetPageSizeOverrides().front().page, 2);
    EXPECT_EQ(fresh.GetNupCount(), 2);
    EXPECT_FALSE(fresh.IsDuplex());

    EXPECT_EQ(old.GetState(), InsertionQueue::NewJob);
    EXPECT_TRUE(old.GetInsertions().empty());
    EXPECT_TRUE(old.GetPageSizeOverrides().empty());
    EXPECT_EQ(old.GetNupCount(), 4);
    EXPECT_TRUE(old.IsDuplex());

    // The job goes on where it was: the sent record is not sent again.
    Generate(fresh, {PdlInsertion(12, Text("media"), 101, REPEAT_ONCE_PER_JOB)});
    EXPECT_TRUE(HandOut(fresh, 101, 2).empty());
}

// Every field of every record, to compare a queue with what it was.
std::vector<std::string> Snapshot(const InsertionQueue& queue)
{
    std::vector<std::string> fields;
    fields.push_back("state " + std::to_string(queue.GetState()) + " once " +
                     std::to_string(queue.IsGeneratedOnce()) + " nup " + std::to_string(queue.GetNupCount()) +
                     " duplex " + std::to_string(queue.IsDuplex()));
    for (const PdlInsertion& r : queue.GetInsertions()) {
        fields.push_back(std::to_string(r.featureId) + " " + AsText(r.bytes) + " " + std::to_string(r.section) + " " +
                         std::to_string(r.repeatType) + " " + std::to_string(r.emitted) + std::to_string(r.skip) +
                         std::to_string(r.handedOut) + " " + std::to_string(r.lastPage));
    }
    return fields;
}

TEST(InsertionQueueTest, AFailedGenerationLeavesTheQueueAsItWasAndTheRetryDuplicatesNothing)
{
    InsertionQueue queue;
    // A first generation that fails half-way: nothing of it stays.
    queue.BeginGeneration();
    queue.SetNupCount(2);
    queue.AddOrReplaceInsertion(PdlInsertion(12, Text("UEL"), 5002, REPEAT_ONCE_PER_JOB));
    queue.AbortGeneration();
    EXPECT_EQ(queue.GetState(), InsertionQueue::NewJob);
    EXPECT_TRUE(queue.GetInsertions().empty());
    EXPECT_EQ(queue.GetNupCount(), 1);

    const std::vector<PdlInsertion> job = {PdlInsertion(12, Text("UEL"), 5002, REPEAT_ONCE_PER_JOB),
                                           PdlInsertion(13, Text("nup"), 101, REPEAT_EVERY_NUP_SHEET),
                                           PdlInsertion(14, Text("copies"), 101, REPEAT_ONCE_PER_GENERATION)};
    Generate(queue, job, 2);
    ASSERT_EQ(queue.GetInsertions().size(), 3u) << "the retry appends each record once";
    EXPECT_EQ(HandOut(queue, 5002, 1), std::vector<std::string>{"UEL"});
    EXPECT_EQ(HandOut(queue, 101, 1), std::vector<std::string>{"copies"});
    queue.Invalidate();
    const std::vector<std::string> before = Snapshot(queue);

    // A later generation that fails after changing, adding and re-arming records.
    queue.BeginGeneration();
    queue.SetNupCount(4);
    queue.SetDuplex(true);
    queue.AddOrReplaceInsertion(PdlInsertion(14, Text("more copies"), 101));
    queue.AddOrReplaceInsertion(PdlInsertion(15, Text("new"), 101));
    queue.RearmInsertion(12, 5002);
    queue.AbortGeneration();
    EXPECT_EQ(Snapshot(queue), before);
    EXPECT_FALSE(queue.IsUpToDate(2)) << "the next call generates again";

    queue.AbortGeneration();
    EXPECT_EQ(Snapshot(queue), before) << "outside a generation nothing happens";

    Generate(queue, job, 2);
    EXPECT_EQ(queue.GetInsertions().size(), 3u);
    EXPECT_TRUE(HandOut(queue, 5002, 2).empty()) << "the job start went out once";
}

// The page-size override written into a DEVMODE through the settings accessor.
class PageSizeOverrideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_ = std::make_unique<XDevmode>(dm_.Get(), dm_.Size(), false);
        CreateMsFeatureManager(manager_, printers_.Printer(capability::kPsColor), settings_.get(), 3, nullptr,
                               nullptr);
        dm_.SetU16(DevModeOffset::PaperSize, 9);  // A4
        dm_.SetU32(DevModeOffset::Fields, DM_PAPERSIZE);
    }

    DevmodeTestPrinters printers_;
    DevmodeImage dm_ = PostScriptCoreDevmode(144, 144);
    std::unique_ptr<XDevmode> settings_;
    std::unique_ptr<MsFeatureManager> manager_;
};

TEST_F(PageSizeOverrideTest, ThePagesSizeBecomesACustomPaperInTenthsOfAMillimetre)
{
    InsertionQueue queue;
    queue.RecordInjectionPageSize(3, Dimension(1000.5, Dimension::TenthMillimeter),
                                  Dimension(1500.6, Dimension::TenthMillimeter));

    queue.ApplyPageSizeOverride(manager_.get(), 2);
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 9u) << "no size for page 2";
    queue.ApplyPageSizeOverride(nullptr, 3);
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 9u) << "no manager";

    queue.ApplyPageSizeOverride(manager_.get(), 3);
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 256u);
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperWidth), 1000u) << "a half rounds down";
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperLength), 1501u);
    const DWORD fields = dm_.U32(DevModeOffset::Fields);
    EXPECT_EQ(fields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
    EXPECT_EQ(fields & (DM_PAPERSIZE | DM_FORMNAME), 0u);
}

TEST_F(PageSizeOverrideTest, ASizeBeyondThePaperFieldsIsRefusedWithTheDevmodeUntouched)
{
    InsertionQueue queue;
    queue.RecordInjectionPageSize(2, Dimension(4000, Dimension::Millimeter), Dimension(150, Dimension::Millimeter));
    try {
        queue.ApplyPageSizeOverride(manager_.get(), 2);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidPaperSizeData& e) {
        EXPECT_NE(e.GetMessage().ToUtf8().find("page 2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dm_.U16(DevModeOffset::PaperSize), 9u);
}

}  // namespace
