// Jobs of the example print-ticket printer (print-ticket level 1): the PJL wrapper around the job,
// the page-level block with its dictionary and its one-value-at-a-time retry, and what the job asks
// the page device for when it runs after the printer's resident part, also when the printer
// refuses the dictionary.
#include "GeneratorTestBed.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include "jobsettings/PageRotation.h"
#include "platform/DevMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

const std::string kExit = "\x1b%-12345X";

std::string Fallback(const std::string& entries)
{
    return "\n\tfeaturebegin{<< " + entries + " >> setpagedevice}featurecleanup";
}

// The page-level block of the job, from its opening line to its closing one.
std::string PageLevelBlock(const std::string& stream)
{
    const std::string marker = "\n% *Page-Level Media Commands\n";
    const std::size_t start = stream.find(marker);
    if (start == std::string::npos)
        return {};
    const std::size_t end = stream.find(marker, start + marker.size());
    return end == std::string::npos ? std::string() : stream.substr(start, end + marker.size() - start);
}

std::vector<std::string> Requests(const printer::RunResult& run, const std::string& key)
{
    std::vector<std::string> values;
    for (const printer::Call& call : run.CallsOf(key)) {
        if (!call.operands.empty())
            values.push_back(call.operands.front());
    }
    return values;
}

TEST(PrintTicketGenerator, TheWholeJob)
{
    GeneratorTestBed bed;
    bed.InstallExample("print-ticket");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_ENHANCED);
    bed.SetSettings(settings);
    const std::string stream = bed.PlayDocument(2);

    // The PJL wrapper: the job's start before everything, the language switch, the end of job.
    EXPECT_EQ(stream.rfind(kExit + "@PJL JOB\n", 0), 0u) << stream.substr(0, 300);
    EXPECT_LT(stream.find("@PJL ENTER LANGUAGE = POSTSCRIPT\n"), stream.find("%!PS-Adobe"));
    EXPECT_NE(stream.find(kExit + "@PJL EOJ\n" + kExit), std::string::npos);

    const std::string block = PageLevelBlock(stream);
    ASSERT_FALSE(block.empty()) << stream;
    EXPECT_GT(stream.find(block), stream.find("%%BeginSetup"));
    const std::string dictionary =
        "\n% *Page-Level Media Commands\n(talvo$PageLevelMediaCommands) mark {\n<<\n\n"
        "\n\t%%BeginFeature: *Collation Off\n\t/Collate false\n"
        "\n\t%%BeginFeature: *PageSize Letter\n\t/PageSize [612 792] /CustomPageSize false\n"
        "\n\t%%BeginFeature: *Media Type Auto-Select\n\t/MediaType null\n"
        "\n\t%%BeginFeature: *Media Color Auto-Select\n\t/MediaColor null\n"
        "\n\t%%BeginFeature: *InputSlot Automatic\n\t(automatic) talvo$MediaInputTray\n"
        "\n\t%%BeginFeature *Duplex None\n\t/Duplex false /Tumble false\n"
        "\n\t%%BeginFeature: *Image Quality ENHANCED\n\t/PostRenderingEnhance true\n"
        "\t/PostRenderingEnhanceDetails currentpagedevice\n\t1 index get 1 dict copy\n\tdup /Type 33 put\n"
        "\tdup /OutputMode (ENHANCED) put\n";
    EXPECT_EQ(block.rfind(dictionary, 0), 0u) << block;
    const std::string retry =
        ">> setpagedevice\n} stopped { {(talvo$PageLevelMediaCommands) eq {exit} if} loop\n"
        "(setpagedevice failed, retrying one value at a time.) =\n" +
        Fallback("/Collate false") + Fallback("/PageSize [612 792] /CustomPageSize false") +
        Fallback("/MediaType null") + Fallback("/MediaColor null") + Fallback("(automatic) talvo$MediaInputTray") +
        Fallback("/Duplex false /Tumble false") +
        Fallback("/PostRenderingEnhance true /PostRenderingEnhanceDetails currentpagedevice 1 index get 1 dict "
                 "copy dup /Type 33 put dup /OutputMode (ENHANCED) put");
    EXPECT_NE(block.find(retry), std::string::npos) << block;
    EXPECT_NE(block.find("\n} {pop pop} ifelse\n% *Page-Level Media Commands\n"), std::string::npos) << block;

    EXPECT_PRINTS(stream, 2);
    const printer::RunResult run = printer::RunStream(stream);
    // The dictionary was taken in one request: no retry.
    EXPECT_EQ(run.output.find("retrying one value at a time"), std::string::npos) << run.output;
    EXPECT_EQ(Requests(run, "talvo$MediaInputTray"), std::vector<std::string>{"(automatic)"});
    EXPECT_EQ(Requests(run, "PostRenderingEnhanceDetails.OutputMode"), std::vector<std::string>{"(ENHANCED)"});
    EXPECT_EQ(Requests(run, "CustomPageSize"), std::vector<std::string>{"false"});
}

// The printer refuses the dictionary (its tray request fails once): the retry clears the stack down
// to the block's own marker, past the dictionary's mark, and asks one value at a time.
TEST(PrintTicketGenerator, ARefusedDictionaryLeavesTheStackClean)
{
    GeneratorTestBed bed;
    bed.InstallExample("print-ticket");
    bed.SetSettings(AttributeBytesIndexedList());
    std::string stream = bed.PlayDocument(1);
    const std::size_t block = stream.find("\n% *Page-Level Media Commands\n");
    ASSERT_NE(block, std::string::npos);
    stream.insert(block, "\n/renps$refused false def\n/talvo$MediaInputTray { renps$refused { pop /MediaPosition "
                         "null } { /renps$refused true def pop refused$request } ifelse } def\n");
    const printer::RunResult run = printer::RunStream(stream);
    EXPECT_NE(run.output.find("setpagedevice failed, retrying one value at a time."), std::string::npos)
        << run.Describe();
    EXPECT_TRUE(run.stackFaults.empty()) << run.Describe();
    EXPECT_TRUE(run.errors.empty()) << run.Describe();
    EXPECT_EQ(run.pages, 1);
    // The retry's requests, each on its own.
    EXPECT_EQ(Requests(run, "Collate"), std::vector<std::string>{"false"});
    EXPECT_EQ(Requests(run, "MediaPosition"), std::vector<std::string>{"null"});
}

struct SettingsCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::vector<std::string> present;  // in the page-level block
    std::vector<std::string> absent;
};

TEST(PrintTicketGenerator, Requests)
{
    const std::vector<SettingsCase> cases = {
        {"the ticket carries the settings: no collation",
         [](AttributeBytesIndexedList& s) { s.SetBooleanValue(FEAT_SEND_JOB_TICKET, true); },
         {"/PageSize [612 792]"},
         {"/Collate", "*Collation"}},
        {"manual feed wins over the tray",
         [](AttributeBytesIndexedList& s) {
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_MANUAL_FEED, VAL_MANUAL_FEED_ON}}));
         },
         {"\n\t%%BeginFeature: *InputSlot manual-check\n\t(manual-check) talvo$MediaInputTray\n",
          Fallback("(manual-check) talvo$MediaInputTray")},
         {"(automatic)"}},
        {"a media colour and a media type by name",
         [](AttributeBytesIndexedList& s) {
             s.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_COLOR, VAL_MEDIA_COLOR_CLEAR}}));
             AttributeBytesIndexedList outputPaper;
             outputPaper.SetCollection(FEAT_MEDIA, Collection({{FEAT_MEDIA_TYPE, VAL_MEDIA_TYPE_LABELS}}));
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
         },
         {"\n\t%%BeginFeature: *Media Color CLEAR\n\t/MediaColor (CLEAR)\n", Fallback("/MediaColor (CLEAR)"),
          "\n\t%%BeginFeature: *Media Type LABELS\n\t/MediaType (LABELS)\n", Fallback("/MediaType (LABELS)")},
         {}},
        {"the printer's own media type, as a PostScript string",
         [](AttributeBytesIndexedList& s) {
             AttributeBytesIndexedList media;
             media.SetNewValueId(FEAT_MEDIA_TYPE, VAL_FIRST_RUN_TIME_VALUE, CXString(u"Bond (90g)"));
             AttributeBytesIndexedList outputPaper;
             outputPaper.SetCollection(FEAT_MEDIA, media);
             s.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
         },
         {"/MediaType (Bond \\(90g\\))\n", Fallback("/MediaType (Bond \\(90g\\))")},
         {}},
        {"no image quality",
         [](AttributeBytesIndexedList&) {},
         {"/Collate false"},
         {"PostRenderingEnhance"}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample("print-ticket");
        AttributeBytesIndexedList settings;
        c.settings(settings);
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(1);
        const std::string block = PageLevelBlock(stream);
        ASSERT_FALSE(block.empty());
        for (const std::string& text : c.present)
            EXPECT_NE(block.find(text), std::string::npos) << text << "\n" << block;
        for (const std::string& text : c.absent)
            EXPECT_EQ(block.find(text), std::string::npos) << text << "\n" << block;
        EXPECT_PRINTS(stream, 1);
    }
}

TEST(PrintTicketGenerator, QueuedRecords)
{
    for (const bool markers : {false, true}) {
        SCOPED_TRACE(markers);
        GeneratorTestBed bed;
        bed.InstallExample("print-ticket");
        AttributeBytesIndexedList settings;
        if (markers)
            settings.SetOptionValue(FEAT_MARKER_COMMENTS, VAL_MEDIA_TYPE_PLAIN);
        bed.SetSettings(settings);
        bed.Pdev().SetPageCount(1);
        bed.Generate(CXString(u"user"));

        const PdlInsertion* block = nullptr;
        const PdlInsertion* third = nullptr;
        for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
            const std::string text(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
            if (text.find("% *Page-Level Media Commands") != std::string::npos)
                block = &record;
            if (record.featureId == -2000)
                third = &record;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->featureId, FEAT_MS_INTERNAL_PAPER_SIZE);
        EXPECT_EQ(block->section, FeatureCodePoint);
        EXPECT_EQ(block->repeatType, REPEAT_ONCE_PER_CHANGE);
        const std::string text(reinterpret_cast<const char*>(block->bytes.data()), block->bytes.size());
        const std::string rule(40, '%');
        if (markers) {
            // The first marker block opens the dictionary, the second the retry; the third goes to
            // each sheet's set-up, per N-up sheet for a one-sided job.
            EXPECT_NE(text.find("<<\n\n" + rule + "\n% 22FF6EC5-5697-44b4-AF01-DB0998E7B5EC %\n"), std::string::npos)
                << text;
            EXPECT_NE(text.find("retrying one value at a time.) =\n" + rule +
                                "\n% 6CF4E8CF-7C02-4cc0-89EE-E35FC5C2B32F %\n"),
                      std::string::npos)
                << text;
            ASSERT_NE(third, nullptr);
            EXPECT_EQ(third->section, PSINJECT_BEGINPAGESETUP);
            EXPECT_EQ(third->repeatType, REPEAT_EVERY_NUP_SHEET);
        } else {
            EXPECT_EQ(text.find(rule), std::string::npos);
            EXPECT_EQ(third, nullptr);
        }
        std::int32_t orientation = 0;
        EXPECT_TRUE(bed.Pdev().GetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation));
        const std::unique_ptr<XDevmode> reader = bed.Reader();
        const std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
        EXPECT_EQ(orientation, GetEffectiveOrientation(*reader, *features));
    }
}

// The PJL wrapper from print-ticket level 1 on; the page-level block whatever the level.
TEST(PrintTicketGenerator, PjlWrapperByLevel)
{
    for (const char* level : {"0.5", "1.0", "", "two"}) {
        SCOPED_TRACE(level);
        GeneratorTestBed bed;
        GeneratorTestBed::Product product;
        product.id = "PM86";
        product.family = VAL_CONTROLLER_FAMILY_QUARNO;
        product.tcpt = true;
        product.tcptLevel = *level == '\0' ? " " : level;
        bed.Install(product);
        bed.SetSettings(AttributeBytesIndexedList());
        bed.Generate(CXString(u"user"));
        const bool wrapped = std::string(level) == "1.0";
        std::vector<std::string> pjl;
        bool block = false;
        for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
            const std::string text(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
            if (text.find("@PJL") != std::string::npos)
                pjl.push_back(std::to_string(record.section) + " " + text);
            block = block || text.find("% *Page-Level Media Commands") != std::string::npos;
        }
        EXPECT_TRUE(block);
        if (wrapped)
            EXPECT_EQ(pjl, (std::vector<std::string>{"5002 " + kExit + "@PJL JOB\n",
                                                     "1 @PJL ENTER LANGUAGE = POSTSCRIPT\n",
                                                     "20 " + kExit + "@PJL EOJ\n" + kExit}));
        else
            EXPECT_TRUE(pjl.empty());
    }
}

TEST(PrintTicketGenerator, HeldJobWithoutPasscodeIsNotSent)
{
    GeneratorTestBed bed;
    bed.InstallExample("print-ticket");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
    bed.SetSettings(settings);
    EXPECT_ANY_THROW(bed.Generate(CXString(u"user")));
    EXPECT_TRUE(bed.Queue().GetInsertions().empty());
}

}  // namespace
