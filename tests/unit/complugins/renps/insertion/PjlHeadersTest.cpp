// The PJL header of every dialect, line by line: the job start with its begin and end markers, the
// hold-key and OID comment hold headers, and the job-attribute header in its JOBATTR and L forms;
// each run through the PJL checker. Hostile document, user and host names still give one
// well-formed header, and ordinary ones come out as they are.
#include "GeneratorTestBed.h"

#include "PjlChecker.h"

#include "passcodes/Passcodes.h"
#include "renps/insertion/PjlJobAttributes.h"
#include "renps/insertion/PjlValue.h"

#include "platform/Registry.h"
#include "platform/Time.h"
#include "t2coms/CIPAddress.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// The Universal Exit Language sequence that brings a printer back to PJL. It carries no newline of
// its own, so in the expected lines it stands in front of the PJL line that follows it, or alone
// as the last line of a stream.
const std::string kExit = "\x1b%-12345X";

// Id, family and foreignApi together pick the dialect. Family MO gives OID comments for PM21
// without the foreign API and hold keys for PM30 with it. The defaults stand for a colour product
// without the foreign API and without commands of its own, so a test names just what it varies.
GeneratorTestBed::Product MakeProduct(const char* id, int family, bool foreignApi = false,
                                      const std::string& commands = "", const char* color = "Color")
{
    GeneratorTestBed::Product product;
    product.id = id;
    product.family = family;
    product.foreignApi = foreignApi;
    product.commands = commands;
    product.color = color;
    return product;
}

// What a generation queued, by where Command writes it.
struct Header {
    std::vector<std::string> prologue;  // the PJL part (5002)
    std::vector<std::string> start;     // the stream's start (1)
    std::vector<std::string> adobe;     // before the Adobe line (2)
    std::vector<std::string> end;       // the stream's end (20)
    std::string stream;                 // as the printer gets it, with a document
    InsertionCodeJobData values;        // the generator's values at its end
};

// The section's records, one after the other, as lines.
std::vector<std::string> Records(InsertionQueue& queue, std::int32_t section)
{
    // The records are joined before they are split again, so the result does not depend on how the
    // generator cut its text into records. One record with four lines and four records with one
    // line each compare equal. The queue's order is kept.
    std::string text;
    for (const PdlInsertion& record : queue.GetInsertions()) {
        if (record.section == section)
            text.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    }
    // Each line keeps its newline, as the expected texts show. The end section "exit, @PJL EOJ,
    // newline, exit" therefore gives two lines, and the second is the bare exit.
    return LinesOf(text);
}

// The lines without those of the OID-attribute generator's own steps, which its own tests check.
std::vector<std::string> WithoutGeneratorLines(std::vector<std::string> lines)
{
    // The parameter is a copy, so erasing here leaves the queue's records as they were. Both
    // prefixes end in a space, which keeps a longer attribute name that merely begins the same way
    // in the result.
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("@PJL COMMENT OID_ATT_CONTENT_ORIENTATION ") ||
               line.starts_with("@PJL COMMENT OID_ATT_COLOR_MODE ");
    });
    return lines;
}

// Runs one job on a bed that is already prepared: the product must be installed and the job name,
// host and passcode set before this call. An exception from the generator passes through to the
// caller, which the cases for unsendable jobs rely on.
Header Generated(GeneratorTestBed& bed, const AttributeBytesIndexedList& settings,
                 const CXString& user = CXString(u"anna"))
{
    // The settings have to be in place before Generate reads them, and the queue is read after it
    // has returned.
    bed.SetSettings(settings);
    Header header;
    // The callback copies the job data out of the generator, so a test can still look at values
    // such as the job type after Generate has returned.
    bed.Generate(user, nullptr, [&](TPSInsertionCode& code) { header.values = code.GetJobData(); });
    header.prologue = Records(bed.Queue(), PjlProloguePoint);
    // Only the start section is filtered. The stream taken below still holds the generator's own
    // lines, so the PJL checker sees the header as it was queued.
    header.start = WithoutGeneratorLines(Records(bed.Queue(), PSINJECT_BEGINSTREAM));
    header.adobe = Records(bed.Queue(), PSINJECT_PSADOBE);
    header.end = Records(bed.Queue(), PSINJECT_ENDSTREAM);
    header.stream = bed.QueuedStream();
    return header;
}

// Settings with nothing but the job type. The cast lets the case tables keep their values as plain
// integers.
AttributeBytesIndexedList JobOf(std::int32_t jobType)
{
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, static_cast<tagValueEnum>(jobType));
    return settings;
}

// A saved job: disposition in the saved job, the first item's name, access, location and mailbox.
AttributeBytesIndexedList SavedJob(std::int32_t disposition, const std::u16string& name, std::int32_t access,
                                   const std::u16string& location = u"", int mailbox = -1)
{
    // The name, access, location and mailbox number belong to the list item, while the disposition
    // belongs to the collection around it. The generator has to look in both places.
    AttributeBytesIndexedList item;
    // An empty name leaves the attribute out instead of storing an empty text, so the tests can
    // reach the fallback to the job name.
    if (!name.empty())
        item.SetStringValue(FEAT_SAVED_JOB_NAME, CXString(name));
    item.SetOptionValue(FEAT_SAVED_JOB_ACCESS, static_cast<tagValueEnum>(access));
    if (!location.empty())
        item.SetNewValueId(FEAT_SAVE_LOCATION, static_cast<tagValueEnum>(20001), CXString(location));
    // Minus one means no mailbox at all. Zero would be stored as a number.
    if (mailbox >= 0)
        item.SetIntegerValue(FEAT_MAILBOX_NUMBER, mailbox);
    AttributeBytesIndexedList savedJob;
    savedJob.SetOptionValue(FEAT_SAVE_DISPOSITION, static_cast<tagValueEnum>(disposition));
    // The collection gets exactly one item, which is therefore the first one, at index 0.
    savedJob.SetIndexedCollection(FEAT_SAVED_JOB_SETTINGS, {AttributeBytesValue::FromList(item)});
    return savedJob;
}

// The passcode as the HOLDKEY and OID_ATT_JOB_PASSWORD lines carry it: scrambled, in the bytes of
// the ANSI code page. The expectation is computed with the passcode helper, so these tests settle
// where the scrambled text stands in the header, not which bytes the scrambling yields.
std::string Scrambled(const char16_t* passcode)
{
    return XorScramblePasscode(CXString(passcode)).ToMultiByte(0);
}

// The passcode as the JOBATTR dialect carries it in HOLDENCRYPTKEY, BOXENCRYPTKEY, @JOEP and
// @ACEP: scrambled and then encoded. It is not interchangeable with Scrambled, which the other
// dialects expect.
std::string Encoded(const char16_t* passcode)
{
    return XorScrambleAndEncodePasscode(CXString(passcode)).ToUtf8();
}

using Lines = std::vector<std::string>;

// The clock fixed at 2030-05-17 10:00:00 UTC and the time zone set, for the test's life.
class FixedClock {
public:
    explicit FixedClock(const char* zone)
    {
        // The old zone is copied into a string before setenv runs, because setenv may invalidate
        // the pointer that getenv returned.
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        if (hadZone_)
            oldZone_ = old;
        setenv("TZ", zone, 1);
        // The time counts 100-nanosecond steps since 1601-01-01 UTC. 2030-05-17 10:00:00 lies
        // 13,549,716,000 seconds after that date, and times ten million this gives the number
        // here.
        platform::SetSystemTimeOverride(135497160000000000ULL);
    }
    ~FixedClock()
    {
        // Both changes hold for the whole process, so the destructor must undo them, also when a
        // failed ASSERT leaves the test early. Otherwise later tests would run in 2030 and in this
        // zone.
        platform::SetSystemTimeOverride(std::nullopt);
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
    }

private:
    // Tells a TZ that was unset from one that was set to an empty text. The first has to be
    // removed again, the second restored.
    bool hadZone_ = false;
    std::string oldZone_;
};

// In this form the job start switches to PostScript at once, so the begin and end markers are
// PostScript comments: %%TLVbegin follows %!PS, and %%TLVend comes last before the Adobe line.
TEST(PjlJobStart, TheJobStartNamesTheJobAndHandsOverToPostScript)
{
    struct Case {
        const char* name;
        std::int32_t jobType;
        const char16_t* savedName;
        std::string jobNameLine;
        // The saved job name among the generator's values once it has finished. It is compared
        // after a cut at 40 characters, as the job name line carries it.
        const char16_t* savedAfter;
    };
    const std::u16string longSaved = u"a saved job name of more than forty characters, cut";
    // The first case sets the saved name "kept" on a normal job and expects "report" both in the
    // line and in the values, so a saved name counts for a stored job only. The long name has 51
    // characters, and its line ends after "a saved job name of more than forty char".
    const Case cases[] = {
        {"a normal job: the job name, which becomes the saved job's", VAL_JOB_TYPE_NORMAL, u"kept",
         "@PJL JOB NAME = \"report\"\n", u"report"},
        {"a stored job: its saved name, cut at 40", VAL_JOB_TYPE_STORED, longSaved.c_str(),
         "@PJL JOB NAME = \"" + CXString(longSaved).Left(40).ToUtf8() + "\"\n", longSaved.c_str()},
        {"a stored job without saved name: the job name", VAL_JOB_TYPE_STORED, u"", "@PJL JOB NAME = \"report\"\n",
         u"report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
        // The job name comes from a device property and not from the settings, so it is set on the
        // bed directly.
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"report"));
        AttributeBytesIndexedList settings = JobOf(c.jobType);
        settings.SetCollection(FEAT_SAVED_JOB, SavedJob(VAL_DISPOSITION_SAVE, c.savedName, VAL_SAVED_JOB_PUBLIC));
        const Header header = Generated(bed, settings);
        // The family's generator adds its job attribute lines after the start and its document
        // attribute lines before the end comment.
        ASSERT_GE(header.start.size(), 4u);
        // Just the first four lines are compared, because the lines that the family's generator
        // adds behind them are not the subject here.
        EXPECT_EQ(Lines(header.start.begin(), header.start.begin() + 4),
                  (Lines{kExit + c.jobNameLine, "@PJL ENTER LANGUAGE = POSTSCRIPT\n", "%!PS\n", "%%TLVbegin\n"}));
        // Reading back() of an empty vector is undefined, so this has to stop the test rather than
        // just note a failure.
        ASSERT_FALSE(header.adobe.empty());
        EXPECT_EQ(header.adobe.back(), "%%TLVend\n");
        // The end section holds two exits, one in front of EOJ and a bare one after it. With the
        // exit at the job start the stream has three, the number that the hostile-name test counts
        // for this family.
        EXPECT_EQ(header.end, (Lines{kExit + "@PJL EOJ\n", kExit}));
        EXPECT_TRUE(header.prologue.empty());
        EXPECT_EQ(header.values.savedJobName, CXString(c.savedAfter).Left(40));
        EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
        // This looks at the raw records instead of the filtered lines, so the generator's own
        // start records must meet the same two conditions.
        for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
            if (record.section != PSINJECT_BEGINSTREAM)
                continue;
            EXPECT_EQ(record.featureId, 0);
            EXPECT_EQ(record.repeatType, REPEAT_ONCE_PER_CHANGE);
        }
    }
}

TEST(PjlJobStart, TheCommentFormSwitchesAfterItsEndMarker)
{
    GeneratorTestBed bed;
    bed.Install(MakeProduct("PM21", VAL_CONTROLLER_FAMILY_MO));
    bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"report"));
    const Header header = Generated(bed, JobOf(VAL_JOB_TYPE_NORMAL));
    // Here the markers are PJL comments and have to reach the printer before the language switch,
    // since after it the text is read as PostScript. The switch is therefore the last line of the
    // start section, and nothing is left for the Adobe section.
    EXPECT_EQ(header.start,
              (Lines{kExit + "@PJL JOB NAME = \"report\"\n", "@PJL COMMENT TLVbegin\n",
                     "@PJL COMMENT OID_ATT_JOB_OWNER \"anna\"\n", "@PJL COMMENT OID_ATT_JOB_NAME \"report\"\n",
                     "@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n", "@PJL COMMENT TLVend\n",
                     "@PJL ENTER LANGUAGE = POSTSCRIPT\n"}));
    EXPECT_TRUE(header.adobe.empty());
    EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
}

TEST(PjlJobStart, APjlProductOfFamily8434KeepsItsPjlLinesAfterTheLanguageSwitch)
{
    // As the products of this family expect it: the markers and the hold header take their PJL form
    // while the job start has already switched to PostScript, which the PJL checker names.
    GeneratorTestBed bed;
    // The same id and family as in the first job start test. The foreign API flag alone changes
    // the markers from PostScript to PJL comments.
    bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN, true));
    bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"report"));
    const Header header = Generated(bed, JobOf(VAL_JOB_TYPE_NORMAL));
    // Guards the fixed indexes below, which would read past the end of a shorter start section.
    ASSERT_GE(header.start.size(), 4u);
    EXPECT_EQ(header.start[1], "@PJL ENTER LANGUAGE = POSTSCRIPT\n");
    EXPECT_EQ(header.start[2], "@PJL COMMENT TLVbegin\n");
    // The hold header closes with a switch line of its own, so this product sends the switch
    // twice, at index 1 and again at the end.
    EXPECT_EQ(header.start.back(), "@PJL ENTER LANGUAGE = POSTSCRIPT\n");
    std::string faults;
    // The checker's list of faults is used instead of its yes or no answer, so that the test
    // settles which line is reported. The collected text also becomes the failure message.
    for (const std::string& fault : printer::CheckPjl(header.stream, printer::PjlDialect::LanguageSwitch))
        faults += fault + "\n";
    EXPECT_NE(faults.find("a PJL line inside the page description: \"@PJL COMMENT TLVbegin\""), std::string::npos)
        << faults;
}

// The hold-key dialect of products on the foreign API.
TEST(PjlHoldHeader, TheHoldKeyDialectByJobType)
{
    // Inside the raw string the backslash sequences are JSON escapes, which turn into quotes and
    // newlines when the commands are parsed. The job name command holds a second %s and a %d on
    // purpose. The job name replaces the first %s alone, and "100%d %s" has to come out unchanged,
    // so the text must not be used as a printf format.
    const std::string commands =
        R"({"feature": "JOB_NAME", "pdlType": 0, "text": "@PJL SET JOBNAME = \"%s\"\n@PJL COMMENT 100%d %s\n"},
           {"feature": "JOB_TYPE", "value": "JOB_TYPE_PROOF", "text": "@PJL SET HOLD=PROOF\n@PJL SET PROOFMODE=ON\n"},
           {"feature": "JOB_TYPE", "value": "JOB_TYPE_SECURE", "text": "@PJL SET HOLD=ON\n"},
           {"feature": "SIDES_IMAGED", "value": "DUPLEX_LONG_EDGE", "pdlType": 0,
            "text": "@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n"})";
    // The name lines that open the hold header in the cases without a replacement. The job name
    // line is at index 2, the position the loop below replaces.
    const Lines names = {"@PJL COMMENT USERNAME= \"anna\"\n", "@PJL SET USERNAME= \"anna\"\n",
                         "@PJL COMMENT JOBNAME= \"report\"\n", "@PJL COMMENT DOCNAME= \"report\"\n"};
    struct Case {
        const char* name;
        bool withCommands;
        AttributeBytesIndexedList settings;
        const char16_t* passcode;  // PDEV property 30
        Lines expected;            // after the name lines
        Lines nameLines;           // replace the job-name line when not empty
        // The name in the JOB NAME line at the very start. It differs from the document's name
        // when a stored job has a saved name, while the DOCNAME line keeps "report".
        const char* jobStartName = "report";
        bool fails = false;  // a held job without a passcode is not sent
    };
    // Builds a case's settings from the job type and pairs of feature and value. A null saved job
    // leaves the collection out altogether, which is not the same as an empty collection.
    const auto with = [](std::int32_t jobType, std::initializer_list<std::pair<FeatureEnum, std::int32_t>> options,
                         const AttributeBytesIndexedList* savedJob = nullptr) {
        AttributeBytesIndexedList settings = JobOf(jobType);
        for (const auto& [feature, value] : options)
            settings.SetOptionValue(feature, static_cast<tagValueEnum>(value));
        if (savedJob != nullptr)
            settings.SetCollection(FEAT_SAVED_JOB, *savedJob);
        return settings;
    };
    // The job name command expanded for "report". It gives two lines, which take the place of the
    // single JOBNAME comment.
    const Lines commandName = {"@PJL SET JOBNAME = \"report\"\n", "@PJL COMMENT 100%d %s\n"};
    // The empty name makes a stored job without a saved name, and the private access makes a
    // passcode necessary.
    const AttributeBytesIndexedList privateSaved = SavedJob(VAL_DISPOSITION_SAVE, u"", VAL_SAVED_JOB_PRIVATE);
    const AttributeBytesIndexedList publicPrinted =
        SavedJob(VAL_DISPOSITION_PRINT_AND_SAVE, u"kept copy", VAL_SAVED_JOB_PUBLIC);
    // A command of the product replaces the built-in lines of its job type: the proof loses its
    // PROOF PRINT comment and gains PROOFMODE, and the secure job sends 4711 in plain instead of
    // scrambled. QTY still follows the proof's command, and HOLDKEY the secure job's. The public
    // stored job has the passcode 1234 and still shows no HOLDKEY line, because its access is
    // public.
    const Case cases[] = {
        {"a normal job",
         false,
         with(VAL_JOB_TYPE_NORMAL, {}),
         nullptr,
         {"@PJL COMMENT NORMAL PRINT\n", "@PJL SET HOLD=OFF\n"},
         {}},
        {"draft, quality and banner",
         false,
         with(VAL_JOB_TYPE_NORMAL, {{FEAT_DRAFT_MODE, VAL_DRAFT_MODE_ON},
                                    {FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_STANDARD},
                                    {FEAT_BANNER_SHEET, VAL_START_SHEET_FULL}}),
         nullptr,
         {"@PJL SET ECONOMODE = ON\n", "@PJL SET RET = NORMAL\n", "@PJL SET BANNERSHEET = ON\n",
          "@PJL COMMENT NORMAL PRINT\n", "@PJL SET HOLD=OFF\n"},
         {}},
        {"the other draft, quality and banner values",
         false,
         with(VAL_JOB_TYPE_NORMAL, {{FEAT_DRAFT_MODE, VAL_DRAFT_MODE_OFF},
                                    {FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_ENHANCED},
                                    {FEAT_BANNER_SHEET, VAL_START_SHEET_NONE}}),
         nullptr,
         {"@PJL SET ECONOMODE = OFF\n", "@PJL SET RET = ENHANCE\n", "@PJL SET BANNERSHEET = OFF\n",
          "@PJL COMMENT NORMAL PRINT\n", "@PJL SET HOLD=OFF\n"},
         {}},
        {"a stored private job without passcode fails", false, with(VAL_JOB_TYPE_STORED, {}, &privateSaved), nullptr,
         {}, {}, "report", true},
        {"a stored job that also prints, public, under its saved name",
         false,
         with(VAL_JOB_TYPE_STORED, {}, &publicPrinted),
         u"1234",
         {"@PJL SET HOLD=STORE\n", "@PJL SET USERBOXID=0\n", "@PJL SET PRINTMODE=PRINT\n",
          "@PJL SET HOLDTYPE=PUBLIC\n"},
         {"@PJL COMMENT JOBNAME= \"kept copy\"\n"},
         "kept copy"},
        {"a proof",
         false,
         with(VAL_JOB_TYPE_PROOF, {}),
         nullptr,
         {"@PJL COMMENT PROOF PRINT\n", "@PJL SET HOLD=PROOF\n", "@PJL SET QTY= 1\n"},
         {}},
        {"a proof by the product's command",
         true,
         with(VAL_JOB_TYPE_PROOF, {}),
         nullptr,
         {"@PJL SET HOLD=PROOF\n", "@PJL SET PROOFMODE=ON\n", "@PJL SET QTY= 1\n"},
         commandName},
        {"a secure job: the scrambled passcode",
         false,
         with(VAL_JOB_TYPE_SECURE, {}),
         u"4711",
         {"@PJL COMMENT PRIVATE PRINT\n", "@PJL SET HOLD=ON\n", "@PJL SET HOLDTYPE=PRIVATE\n",
          "@PJL SET HOLDKEY= \"" + Scrambled(u"4711") + "\"\n"},
         {}},
        {"a secure job by the product's command: the passcode in plain",
         true,
         with(VAL_JOB_TYPE_SECURE, {}),
         u"4711",
         {"@PJL SET HOLD=ON\n", "@PJL SET HOLDKEY= \"4711\"\n"},
         commandName},
        {"a secure job without passcode fails", false, with(VAL_JOB_TYPE_SECURE, {}), nullptr, {}, {}, "report", true},
        {"another job type: no hold lines; the duplex command",
         true,
         with(VAL_JOB_TYPE_FAX, {{FEAT_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE}}),
         nullptr,
         {"@PJL SET DUPLEX=ON\n", "@PJL SET BINDING=LONGEDGE\n"},
         commandName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bed for each case, so no property or queued record of one case reaches the next.
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM30", VAL_CONTROLLER_FAMILY_MO, true, c.withCommands ? commands : ""));
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"report"));
        if (c.passcode != nullptr)
            bed.Pdev().SetTextProperty(PDEVPROP_JOB_PASSCODE, CXString(c.passcode));
        // A failing case has no header to compare. The exception itself is the result: the
        // generator gives up instead of sending a held job without its protection.
        if (c.fails) {
            EXPECT_ANY_THROW(Generated(bed, c.settings));
            continue;
        }
        const Header header = Generated(bed, c.settings);
        // The expected start section is put together in the order of the stream: job start, begin
        // marker, name lines, the case's own lines, end marker and language switch.
        Lines expected = {kExit + "@PJL JOB NAME = \"" + c.jobStartName + "\"\n", "@PJL COMMENT TLVbegin\n"};
        Lines nameLines = names;
        // The replacement goes in where the old line stood. With the product's commands one line
        // gives way to two, so there are five name lines instead of four, and DOCNAME stays last.
        if (!c.nameLines.empty()) {
            nameLines.erase(nameLines.begin() + 2);
            nameLines.insert(nameLines.begin() + 2, c.nameLines.begin(), c.nameLines.end());
        }
        expected.insert(expected.end(), nameLines.begin(), nameLines.end());
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("@PJL COMMENT TLVend\n");
        expected.push_back("@PJL ENTER LANGUAGE = POSTSCRIPT\n");
        EXPECT_EQ(header.start, expected);
        EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
    }
}

TEST(PjlHoldHeader, TheWindowsSeparatorPageLeavesOutTheBannerSheet)
{
    GeneratorTestBed bed;
    // PM30 with this banner setting and no separator file gives BANNERSHEET = ON, as the draft,
    // quality and banner case above shows. The separator file is thus the one reason for the
    // missing line here.
    bed.Install(MakeProduct("PM30", VAL_CONTROLLER_FAMILY_MO, true), {}, u"C:\\Windows\\System32\\pscript.sep");
    AttributeBytesIndexedList settings = JobOf(VAL_JOB_TYPE_NORMAL);
    settings.SetOptionValue(FEAT_BANNER_SHEET, VAL_START_SHEET_FULL);
    const Header header = Generated(bed, settings);
    for (const std::string& line : header.start)
        EXPECT_EQ(line.find("BANNERSHEET"), std::string::npos) << line;
}

TEST(PjlHoldHeader, TheOidCommentDialectByJobType)
{
    // With UTC as the local zone, the print-after time in the line has the same digits as the time
    // in the settings.
    FixedClock clock("UTC0");
    // Neither saved job has a name of its own, so the OID_ATT_SAVE_NAME lines below must fall back
    // to the job name "report".
    const AttributeBytesIndexedList stored = SavedJob(VAL_DISPOSITION_SAVE, u"", VAL_SAVED_JOB_PRIVATE, u"Box 7");
    const AttributeBytesIndexedList printedAndStored =
        SavedJob(VAL_DISPOSITION_PRINT_AND_SAVE, u"", VAL_SAVED_JOB_PUBLIC);
    const std::string password = "@PJL COMMENT OID_ATT_JOB_PASSWORD \"" + Scrambled(u"4711") + "\";\n";
    const std::string secureType = "@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_SECURE_PRINT;\n";
    struct Case {
        const char* name;
        std::int32_t jobType;
        const char16_t* passcode;
        const AttributeBytesIndexedList* savedJob;
        int copies;
        // Sets the option that prints a one-copy proof as a normal job. It takes effect with a
        // single copy only, as the two proof cases with two copies and one copy show.
        bool oneCopyNormal;
        Lines expected;  // after the owner and name lines
        bool fails = false;
    };
    // The delayed case keeps just the time of day and drops the date of 2024. 13:45:30 is still
    // ahead of the fixed 10:00, so the line says 17 May 2030. A stored private job has no job type
    // line of its own kind: it gets the save lines and then the secure type with its password. The
    // public one leaves both out although a passcode is set.
    const Case cases[] = {
        {"normal",
         VAL_JOB_TYPE_NORMAL,
         nullptr,
         nullptr,
         1,
         false,
         {"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n"}},
        {"secure with a four-character passcode",
         VAL_JOB_TYPE_SECURE,
         u"4711",
         nullptr,
         1,
         false,
         {secureType, password}},
        // Without its password line the job would print openly: it fails instead.
        {"secure with three characters: the job fails", VAL_JOB_TYPE_SECURE, u"471", nullptr, 1, false, {}, true},
        {"a proof",
         VAL_JOB_TYPE_PROOF,
         nullptr,
         nullptr,
         2,
         true,
         {"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PROOF_PRINT;\n"}},
        {"a one-copy proof printed as normal becomes a normal job",
         VAL_JOB_TYPE_PROOF,
         nullptr,
         nullptr,
         1,
         true,
         {"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n"}},
        {"a fax",
         VAL_JOB_TYPE_FAX,
         nullptr,
         nullptr,
         1,
         false,
         {"@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_FAX_SEND;\n"}},
        {"delayed: the time moved into the next day",
         VAL_JOB_TYPE_DELAYED,
         nullptr,
         nullptr,
         1,
         false,
         {"@PJL COMMENT OID_ATT_JOB_PRINT_AFTER \"20300517134530\";\n"}},
        {"stored, private, with a location and a password",
         VAL_JOB_TYPE_STORED,
         u"4711",
         &stored,
         1,
         false,
         {"@PJL COMMENT OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_SAVE_ONLY;\n",
          "@PJL COMMENT OID_ATT_SAVE_LOCATION \"Box 7\";\n", "@PJL COMMENT OID_ATT_SAVE_NAME \"report\";\n", secureType,
          password}},
        {"stored and printed, public",
         VAL_JOB_TYPE_STORED,
         u"4711",
         &printedAndStored,
         1,
         false,
         {"@PJL COMMENT OID_ATT_SAVE_DISPOSITION OID_VAL_SAVE_DISPOSITION_PRINT_SAVE;\n",
          "@PJL COMMENT OID_ATT_SAVE_NAME \"report\";\n"}},
        {"another job type: nothing", VAL_JOB_TYPE_MAILBOX, nullptr, nullptr, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM21", VAL_CONTROLLER_FAMILY_MO));
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"report"));
        if (c.passcode != nullptr)
            bed.Pdev().SetTextProperty(PDEVPROP_JOB_PASSCODE, CXString(c.passcode));
        {
            // The copy count lives in the devmode and not in the attribute list, so it is written
            // through an accessor. The inner block ends the reader's life before the job is
            // generated.
            std::unique_ptr<XDevmode> reader = bed.Reader();
            bed.Accessor(*reader)->SetMsIntegerFeatureValue(FEAT_MS_COPIES, c.copies);
        }
        AttributeBytesIndexedList settings = JobOf(c.jobType);
        if (c.oneCopyNormal)
            settings.SetOptionValue(FEAT_PROOF_ONE_COPY, VAL_PROOF_ONE_COPY_NORMAL);
        if (c.savedJob != nullptr)
            settings.SetCollection(FEAT_SAVED_JOB, *c.savedJob);
        // Set for every case, not just the delayed one. The other expectations hold no print-after
        // line, which shows that the time is ignored unless the job type asks for it.
        settings.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2024, 1, 1, 13, 45, 30));
        if (c.fails) {
            EXPECT_ANY_THROW(Generated(bed, settings));
            continue;
        }
        const Header header = Generated(bed, settings);
        Lines expected = {kExit + "@PJL JOB NAME = \"report\"\n", "@PJL COMMENT TLVbegin\n",
                          "@PJL COMMENT OID_ATT_JOB_OWNER \"anna\"\n", "@PJL COMMENT OID_ATT_JOB_NAME \"report\"\n"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("@PJL COMMENT TLVend\n");
        expected.push_back("@PJL ENTER LANGUAGE = POSTSCRIPT\n");
        // The whole section is compared, so an extra line fails the test as surely as a missing
        // one. That is what the mailbox case with its empty expectation checks.
        EXPECT_EQ(header.start, expected);
        EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
        // The line alone would not show whether the job type itself changed. The generator's
        // values have to say normal as well.
        if (c.oneCopyNormal && c.copies == 1) {
            EXPECT_EQ(header.values.jobType, VAL_JOB_TYPE_NORMAL);
        }
    }
}

TEST(PjlHoldHeader, ThePrintAfterTimeIsLocal)
{
    // EST5 is a zone five hours behind UTC with no daylight saving rule, so the offset is five
    // hours in May too. With summer time the expected 04:30 would be 05:30.
    FixedClock clock("EST5");
    GeneratorTestBed bed;
    bed.Install(MakeProduct("PM21", VAL_CONTROLLER_FAMILY_MO));
    AttributeBytesIndexedList settings = JobOf(VAL_JOB_TYPE_DELAYED);
    // 09:30 UTC lies before now (10:00 UTC): the next day's 09:30 UTC, 04:30 in New York.
    settings.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2031, 12, 24, 9, 30, 0));
    const Header header = Generated(bed, settings);
    ASSERT_GE(header.start.size(), 5u);
    // Index 4 comes after the job start, the begin marker, the owner and the name. The year 2031
    // of the setting is gone: the date in the line comes from the clock.
    EXPECT_EQ(header.start[4], "@PJL COMMENT OID_ATT_JOB_PRINT_AFTER \"20300518043000\";\n");
}

TEST(PjlHoldHeader, TheStartSheetLineOfTheOidDialect)
{
    struct Case {
        const char* name;
        bool separatorPage;
        std::int32_t banner;
        const char* expected;  // null: no line
    };
    // An unset banner gives no line at all, while a set value that the table does not know gives
    // the NONE line. The separator page wins over the banner setting, so FULL becomes USER.
    const Case cases[] = {
        {"none", false, VAL_START_SHEET_NONE, "@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_NONE;\n"},
        {"full", false, VAL_START_SHEET_FULL, "@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_FULL;\n"},
        {"not set: no line", false, VAL_UNSPECIFIED, nullptr},
        {"an unknown value: the table's first row", false, VAL_TRAY_1,
         "@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_NONE;\n"},
        {"the Windows separator page: the user's", true, VAL_START_SHEET_FULL,
         "@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_USER;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM21", VAL_CONTROLLER_FAMILY_MO), {},
                    c.separatorPage ? u"C:\\Windows\\System32\\pscript.sep" : u"");
        AttributeBytesIndexedList settings = JobOf(VAL_JOB_TYPE_NORMAL);
        if (c.banner != VAL_UNSPECIFIED)
            settings.SetOptionValue(FEAT_BANNER_SHEET, static_cast<tagValueEnum>(c.banner));
        const Header header = Generated(bed, settings);
        // Without a sheet line the start section has seven lines: job start, begin marker, owner,
        // name, job type, end marker and language switch. With one it has eight.
        ASSERT_GE(header.start.size(), 7u);
        // Third from the end is the place just before the end marker and the switch. It holds the
        // sheet line if there is one and otherwise the job type line, which is how a missing sheet
        // line is noticed.
        const std::string& beforeEnd = header.start[header.start.size() - 3];
        if (c.expected != nullptr)
            EXPECT_EQ(beforeEnd, c.expected);
        else
            EXPECT_EQ(beforeEnd, "@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n");
    }
}

TEST(PjlJobAttributes, TheHostAddressAttribute)
{
    struct Case {
        const char16_t* address;
        const char* expected;
    };
    for (const Case& c : {Case{u"192.168.0.1", "@PJL SET JOBATTR=\"@HOAD=IC0A80001\"\n"},
                          Case{u"10.0.0.255", "@PJL SET JOBATTR=\"@HOAD=I0A0000FF\"\n"},
                          Case{u"0.0.0.0", "@PJL SET JOBATTR=\"@HOAD=I00000000\"\n"}, Case{u"", ""},
                          Case{u"10.0.0", ""}, Case{u"10.0.0.1.2", ""}, Case{u"10.0.0.256", ""}, Case{u"10..0.1", ""},
                          Case{u"a.b.c.d", ""}, Case{u"1.2.3.4\"\n@PJL", ""}, Case{u"0010.0.0.1", ""}}) {
        SCOPED_TRACE(CXString(c.address).ToUtf8());
        EXPECT_EQ(FormatHostAddressAttribute(CXString(c.address)).ToUtf8(), c.expected);
    }
}

TEST(PjlJobAttributes, TheAccountingAttributesByMode)
{
    JobAccountingTexts accounting;
    accounting.userId = CXString(u"u17");
    accounting.accountId = CXString(u"acct");
    accounting.accountCode = CXString(u"code");
    accounting.userPassword = CXString(u"1234");
    accounting.codePassword = CXString(u"9876");
    const std::string userPassword = Encoded(u"1234");
    const std::string codePassword = Encoded(u"9876");
    // The three lines that each mode starts with, in their fixed order. An empty value still gets
    // its line, with nothing after the equals sign.
    const auto lines = [](const std::string& user, const std::string& password, const std::string& account) {
        return "@PJL SET JOBATTR=\"@JOAU=" + user + "\"\n@PJL SET JOBATTR=\"@JOEP=" + password +
               "\"\n@PJL SET JOBATTR=\"@DAID=" + account + "\"\n";
    };
    // The account code and its password. They follow the three common lines in the two modes that
    // have a code.
    const std::string code = "@PJL SET JOBATTR=\"@ACID=code\"\n@PJL SET JOBATTR=\"@ACEP=" + codePassword + "\"\n";
    struct Case {
        const char* name;
        std::int32_t mode;
        bool emptyUser;
        std::string expected;
    };
    // The mode decides which texts are used. By user the account is emptied. By account or account
    // code the user becomes UnknownUser with an empty password. An empty user id is filled with
    // the job's user, here anna. The formatter writes its lines even for the mode OFF, so leaving
    // accounting out altogether is up to its caller.
    const Case cases[] = {
        {"by user: the account goes", VAL_ACCOUNTING_USER, false, lines("u17", userPassword, "")},
        {"by user without id: the job's user", VAL_ACCOUNTING_USER, true, lines("anna", userPassword, "")},
        {"by account: an unknown user without password", VAL_ACCOUNTING_ACCOUNT, false,
         lines("UnknownUser", "", "acct")},
        {"by account code", VAL_ACCOUNTING_ACCOUNT_CODE, false, lines("UnknownUser", "", "") + code},
        {"by user and account", VAL_ACCOUNTING_USER_AND_ACCOUNT, true, lines("anna", userPassword, "acct")},
        {"by user, account and code", VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE, false,
         lines("u17", userPassword, "acct") + code},
        {"another mode changes nothing", VAL_ACCOUNTING_OFF, false, lines("u17", userPassword, "acct")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, because the mode is set in it and the user id may be emptied.
        JobAccountingTexts texts = accounting;
        texts.mode = c.mode;
        if (c.emptyUser)
            texts.userId.Empty();
        EXPECT_EQ(FormatAccountingAttributes(texts, CXString(u"anna")).ToUtf8(), c.expected);
    }
}

// The JOBATTR dialect of family 8433.
class JobAttrTest : public ::testing::Test {
protected:
    // Builds a new bed from the fixture's members and runs one job on it. The members are not
    // cleared afterwards, so a test with several runs has to reset the passcode, host, job name or
    // device settings that its next run must not see.
    Header RunJob(const char* id, const AttributeBytesIndexedList& settings, const CXString& user = CXString(u"anna"),
                  const std::u16string& separatorFile = u"")
    {
        // One bed at a time: each owns the process's state folder while it lives.
        bed_.reset();
        // Assigning without the reset above would create the new bed while the old one still
        // existed, since the old object is destroyed only when the pointer takes the new one.
        bed_ = std::make_unique<GeneratorTestBed>();
        bed_->Install(MakeProduct(id, VAL_CONTROLLER_FAMILY_FERNEL), {}, separatorFile);
        // Without a value the bed keeps its own device settings. An empty list would count as a
        // value and be set.
        if (deviceSettings_)
            bed_->SetDeviceSettings(*deviceSettings_);
        bed_->Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(jobName_));
        // An empty host or passcode leaves the property untouched instead of setting it to an
        // empty text.
        if (!host_.empty())
            bed_->Pdev().SetTextProperty(PDEVPROP_HOST_NAME, CXString(host_));
        if (!passcode_.empty())
            bed_->Pdev().SetTextProperty(PDEVPROP_JOB_PASSCODE, CXString(passcode_));
        return Generated(*bed_, settings, user);
    }

    // The address is that of the machine running the test, so it cannot be written into the
    // expectations. The result is empty when the interface lookup gives no usable address, and the
    // expected lines then leave it out too.
    static std::string HostAddress()
    {
        return FormatHostAddressAttribute(CIPAddress::GetSingleIPv4HostInterface()).ToUtf8();
    }
    // The prologue's lines after the job-type text: the address, the user, the job name, the banner.
    static Lines Tail(const std::string& user = "anna", const std::string& name = "report")
    {
        Lines tail;
        if (!HostAddress().empty())
            tail.push_back(HostAddress());
        // Without a user the @LUNA line is missing, unlike the accounting lines, which are written
        // with an empty value.
        if (!user.empty())
            tail.push_back("@PJL SET JOBATTR=\"@LUNA=" + user + "\"\n");
        tail.push_back("@PJL SET JOBATTR=\"@ACNA=" + name + "\"\n");
        tail.push_back("@PJL SET JOBATTR=\"@BANR=OFF\"\n");
        return tail;
    }
    // Takes the first list by value and returns it extended, so calls can be nested and the
    // caller's constants stay as they are.
    static Lines Join(Lines first, const Lines& then)
    {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }
    // The lines after the exit that opens the header: the exit stands in front of the first.
    static Lines AfterExit(Lines lines)
    {
        // Needs at least one line, because front() of an empty list is undefined. The case texts
        // all begin with a JOB MODE line.
        lines.front() = kExit + lines.front();
        return lines;
    }

    // The bed of the latest run. It stays alive after RunJob, until the next run or the end of the
    // test replaces or destroys it.
    std::unique_ptr<GeneratorTestBed> bed_;
    std::optional<AttributeBytesIndexedList> deviceSettings_;
    std::u16string jobName_ = u"report";
    std::u16string host_;
    std::u16string passcode_;
};

TEST_F(JobAttrTest, TheJobTypeText)
{
    FixedClock clock("UTC0");
    const std::string user = "@PJL SET USERNAME=\"anna\"\n";
    const std::string name = "@PJL SET JOBNAME=\"report\"\n";
    const std::string printer = "@PJL JOB MODE=PRINTER\n";
    const std::string holdKey = "@PJL SET HOLDENCRYPTKEY=\"" + Encoded(u"4711") + "\"\n";
    const std::string boxKey = "@PJL SET BOXENCRYPTKEY=\"" + Encoded(u"4711") + "\"\n";
    struct Case {
        const char* name;
        AttributeBytesIndexedList settings;
        Lines text;
        // False for the fax alone, which sends no ENTER LANGUAGE line. The start section is then
        // empty, and the checker has to be told not to expect a switch.
        bool languageSwitch;
    };
    // Gives the settings of a job type and lets a case add its own. An empty function is false in
    // the test below, so cases with nothing to add can leave it out.
    const auto job = [](std::int32_t type, const std::function<void(AttributeBytesIndexedList&)>& more = {}) {
        AttributeBytesIndexedList settings = JobOf(type);
        if (more)
            more(settings);
        return settings;
    };
    // The passcode 4711 is set in every case, but it appears only where the job asks for it: in
    // the secure job, and in the mailbox job with its passcode flag on. A job mode of "9 mode=x",
    // newline, "@PJL" keeps its letters after the leading digit and becomes modexPJL. One of "=="
    // keeps nothing and falls back to PRINTER.
    const Case cases[] = {
        {"a proof", job(VAL_JOB_TYPE_PROOF), {printer, "@PJL SET HOLD=PROOF\n", user, name}, true},
        {"a mailbox job with its box and key",
         job(VAL_JOB_TYPE_MAILBOX,
             [](AttributeBytesIndexedList& s) {
                 // Mailbox 12 gives the BOXNUMBER line. The flag set next gives HOLDTYPE=PRIVATE
                 // and the key, which the case without it lacks.
                 s.SetCollection(FEAT_SAVED_JOB, SavedJob(VAL_UNSPECIFIED, u"", VAL_UNSPECIFIED, u"", 12));
                 s.SetBooleanValue(FEAT_MAILBOX_PASSCODE, true);
             }),
         {printer, "@PJL SET COPIES=1\n", "@PJL SET QTY=1\n", "@PJL SET DUPLEX=OFF\n",
          "@PJL SET JOBATTR=\"@SPSE=OFF\"\n", "@PJL SET HOLD=BOXSTORE\n", "@PJL SET BOXNUMBER=12\n", name,
          "@PJL SET HOLDTYPE=PRIVATE\n", boxKey},
         true},
        {"a mailbox job without box or key",
         job(VAL_JOB_TYPE_MAILBOX),
         {printer, "@PJL SET COPIES=1\n", "@PJL SET QTY=1\n", "@PJL SET DUPLEX=OFF\n",
          "@PJL SET JOBATTR=\"@SPSE=OFF\"\n", "@PJL SET HOLD=BOXSTORE\n", name},
         true},
        {"a fax: no language switch",
         job(VAL_JOB_TYPE_FAX),
         {"@PJL JOB MODE=DIRECTFAX\n", "@PJL SET COPIES=1\n"},
         false},
        {"delayed",
         job(VAL_JOB_TYPE_DELAYED,
             [](AttributeBytesIndexedList& s) {
                 // As in the OID dialect only the time of day counts. 21:05 is after the fixed
                 // 10:00, so the job prints on 17 May 2030, and this attribute carries no seconds.
                 s.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2020, 2, 3, 21, 5, 0));
             }),
         {printer, name, "@PJL SET JOBATTR=\"@PRTM=2030:05:17:21:05\"\n"},
         true},
        {"secure with its key",
         job(VAL_JOB_TYPE_SECURE),
         {printer, "@PJL SET HOLD=STORE\n", "@PJL SET HOLDTYPE=PRIVATE\n", holdKey, user, name},
         true},
        {"secure without passcode by its mode",
         job(VAL_JOB_TYPE_SECURE,
             [](AttributeBytesIndexedList& s) {
                 // The mode overrides the passcode that the fixture has set: the job is still
                 // stored, but the lines for HOLDTYPE and the key are gone.
                 s.SetOptionValue(FEAT_SECURE_PRINT_MODE, VAL_SECURE_PRINT_WITHOUT_PASSCODE);
             }),
         {printer, "@PJL SET HOLD=STORE\n", user, name},
         true},
        {"normal", job(VAL_JOB_TYPE_NORMAL), {printer}, true},
        {"normal with a job mode and an attribute text",
         job(VAL_JOB_TYPE_NORMAL,
             [](AttributeBytesIndexedList& s) {
                 s.SetStringValue(FEAT_JOB_MODE, CXString(u"PRINTER2"));
                 s.SetStringValue(FEAT_JOB_ATTRIBUTE_TEXT, CXString(u"cost centre 12"));
             }),
         {"@PJL JOB MODE=PRINTER2\n", "@PJL SET JOBATTR=\"@JOET=cost centre 12\"\n"},
         true},
        {"normal with a job mode that is no PJL word: what is left of it",
         job(VAL_JOB_TYPE_NORMAL,
             [](AttributeBytesIndexedList& s) { s.SetStringValue(FEAT_JOB_MODE, CXString(u"9 mode=x\n@PJL")); }),
         {"@PJL JOB MODE=modexPJL\n"},
         true},
        {"normal with a job mode of nothing usable",
         job(VAL_JOB_TYPE_NORMAL,
             [](AttributeBytesIndexedList& s) { s.SetStringValue(FEAT_JOB_MODE, CXString(u"==")); }),
         {printer},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passcode_ = u"4711";
        const Header header = RunJob("PM83", c.settings);
        // In this dialect the header itself goes into the prologue, and just the language switch
        // is left for the stream's start. The lines of the job type come first and the common ones
        // after them.
        EXPECT_EQ(header.prologue, AfterExit(Join(c.text, Tail())));
        EXPECT_EQ(header.start, c.languageSwitch ? Lines{"@PJL ENTER LANGUAGE=POSTSCRIPT\n"} : Lines{});
        // There is one exit at the end, not two as in the other families, so a whole stream of
        // this dialect has two exits.
        EXPECT_EQ(header.end, Lines{kExit + "@PJL EOJ\n"});
        EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, c.languageSwitch ? printer::PjlDialect::LanguageSwitch
                                                                             : printer::PjlDialect::NoLanguageSwitch));
    }
}

TEST_F(JobAttrTest, ThePreludeTheAttributesAndTheirVariants)
{
    // A secure request of the printer makes the job secure; a one-copy proof printed as normal
    // becomes normal.
    AttributeBytesIndexedList device;
    // The request stands in the device settings while the job itself says normal. The change must
    // show both in the generator's values and in the HOLD line.
    device.SetOptionValue(FEAT_SECURE_PRINT_REQUEST, VAL_SECURE_PRINT_REQUESTED);
    deviceSettings_ = device;
    passcode_ = u"4711";
    Header header = RunJob("PM83", JobOf(VAL_JOB_TYPE_NORMAL));
    EXPECT_EQ(header.values.jobType, VAL_JOB_TYPE_SECURE);
    ASSERT_GE(header.prologue.size(), 2u);
    EXPECT_EQ(header.prologue[1], "@PJL SET HOLD=STORE\n");
    // The fixture's members live on between runs. Without this reset the next job would be turned
    // into a secure one as well.
    deviceSettings_.reset();
    passcode_.clear();

    AttributeBytesIndexedList proof = JobOf(VAL_JOB_TYPE_PROOF);
    proof.SetOptionValue(FEAT_PROOF_ONE_COPY, VAL_PROOF_ONE_COPY_NORMAL);
    header = RunJob("PM83", proof);
    EXPECT_EQ(header.values.jobType, VAL_JOB_TYPE_NORMAL);

    // PM58 with the Windows separator page: the separator's job ends first; no start banner.
    AttributeBytesIndexedList banner = JobOf(VAL_JOB_TYPE_NORMAL);
    banner.SetOptionValue(FEAT_BANNER_SHEET, VAL_START_SHEET_FULL);
    header = RunJob("PM58", banner, CXString(u"anna"), u"C:\\Windows\\System32\\pscript.sep");
    // The extra EOJ ends in a carriage return and a newline, unlike the other lines. The job's own
    // start then needs a new exit in front of it. The banner setting is FULL, yet the banner
    // attribute is OFF, because the separator page already is the banner.
    EXPECT_EQ(header.prologue, Join({kExit + "@PJL EOJ\r\n", kExit + "@PJL JOB MODE=PRINTER\n"}, Tail()));
    EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
    // Without it the banner starts the job; a separator page on another product closes nothing.
    header = RunJob("PM58", banner);
    EXPECT_EQ(header.prologue.back(), "@PJL SET JOBATTR=\"@BANR=START\"\n");
    // The same banner and separator page on another product. Its first line is the job's own
    // start, so the closing EOJ belongs to PM58.
    header = RunJob("PM83", banner, CXString(u"anna"), u"C:\\Windows\\System32\\pscript.sep");
    EXPECT_EQ(header.prologue.front(), kExit + "@PJL JOB MODE=PRINTER\n");

    // UTF-8 texts, the host, PM55's user attributes and the printer's user authentication.
    AttributeBytesIndexedList utf8 = JobOf(VAL_JOB_TYPE_NORMAL);
    utf8.SetOptionValue(FEAT_TEXT_ENCODING, VAL_STRING_ENCODING_UTF8);
    host_ = u"ws-17";
    AttributeBytesIndexedList authentication;
    AttributeBytesIndexedList deviceCollection;
    deviceCollection.SetOptionValue(FEAT_JOB_AUTHENTICATION, VAL_JOB_AUTHENTICATION_USER_NAME);
    authentication.SetCollection(FEAT_DEVICE_SETTINGS, deviceCollection);
    deviceSettings_ = authentication;
    // This name has 47 characters and is expected whole. The cut at 24 is thus a matter of the
    // ANSI form, which the last part of this test checks.
    jobName_ = u"Überblick über das Jahr 2030 und die Folgejahre";
    header = RunJob("PM55", utf8, CXString(u"Jörg"));
    // Tail cannot be used here: PM55 writes @JOEP and @JOAU in place of @LUNA, and the host line
    // stands between the address and the user. The user line is expected twice, once for the user
    // attributes and once for the printer's authentication. C3 B6 is the letter ö in UTF-8.
    Lines expected = {kExit + "@PJL JOB MODE=PRINTER\n", "@PJL SET STRINGCODESET=UTF8\n"};
    if (!HostAddress().empty())
        expected.push_back(HostAddress());
    expected.push_back("@PJL SET JOBATTR=\"@CNAM=ws-17\"\n");
    expected.push_back("@PJL SET JOBATTR=\"@JOEP=\"\n");
    expected.push_back("@PJL SET JOBATTR=\"@JOAU=J\xC3\xB6rg\"\n");
    expected.push_back("@PJL SET JOBATTR=\"@JOAU=J\xC3\xB6rg\"\n");
    expected.push_back("@PJL SET JOBATTR=\"@ACNA=" + CXString(jobName_).ToUtf8() + "\"\n");
    expected.push_back("@PJL SET JOBATTR=\"@BANR=OFF\"\n");
    EXPECT_EQ(header.prologue, expected);
    EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));

    // The ANSI code page: the job name cut at 24, characters it lacks as '?'.
    deviceSettings_.reset();
    host_.clear();
    jobName_ = u"Отчёт за год, полностью и подробно";
    // The empty user takes the @LUNA line out, which matches the empty first argument of Tail
    // below. The name is cut before it is converted, so 24 counts characters and not bytes.
    header = RunJob("PM83", JobOf(VAL_JOB_TYPE_NORMAL), CXString());
    EXPECT_EQ(header.prologue,
              Join({kExit + "@PJL JOB MODE=PRINTER\n"}, Tail("", CXString(jobName_).Left(24).ToMultiByte(0))));
    // The job name is the second line from the end, just before the banner. The five Cyrillic
    // letters of its first word each become a question mark. Without this check, the comparison
    // above would also pass on a code page that has those letters.
    EXPECT_NE(header.prologue[header.prologue.size() - 2].find("????"), std::string::npos)
        << "characters the code page lacks";
}

TEST_F(JobAttrTest, TheJobsAccountingDataFollowsTheBanner)
{
    // Fax accounting of a normal job takes the device's values; the masked texts reach the printer
    // scrambled, the account code with them in the mode that has one.
    AttributeBytesIndexedList collection;
    // This mode uses all five texts. The empty user id is replaced by the job's user, the second
    // text is the user's password, and the third belongs to the account code.
    collection.SetOptionValue(FEAT_ACCOUNTING_MODE, VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE);
    collection.SetOptionValue(FEAT_ACCOUNTING_KIND, VAL_ACCOUNTING_KIND_FAX);
    collection.SetStringValue(FEAT_ACCOUNTING_USER_ID, u"");
    collection.SetStringValue(FEAT_ACCOUNTING_ACCOUNT_ID, u"sales");
    collection.SetStringValue(FEAT_ACCOUNTING_TEXT, u"code-7");
    collection.SetStringValue(FEAT_ACCOUNTING_SECOND_TEXT, u"1234");
    collection.SetStringValue(FEAT_ACCOUNTING_THIRD_TEXT, u"5678");
    // The mask makes the second text, and the next line the third, come out scrambled and encoded
    // in @JOEP and @ACEP.
    collection.SetOptionValue(FEAT_ACCOUNTING_SECOND_TEXT_MASK, VAL_ENCRYPTED);
    collection.SetOptionValue(FEAT_ACCOUNTING_THIRD_TEXT_MASK, VAL_ENCRYPTED);
    AttributeBytesIndexedList device;
    device.SetCollection(FEAT_DEVICE_SETTINGS, collection);
    deviceSettings_ = device;
    Header header = RunJob("PM83", JobOf(VAL_JOB_TYPE_NORMAL));
    const Lines accounting = {"@PJL SET JOBATTR=\"@JOAU=anna\"\n", "@PJL SET JOBATTR=\"@JOEP=" + Encoded(u"1234") + "\"\n",
                              "@PJL SET JOBATTR=\"@DAID=sales\"\n", "@PJL SET JOBATTR=\"@ACID=code-7\"\n",
                              "@PJL SET JOBATTR=\"@ACEP=" + Encoded(u"5678") + "\"\n"};
    EXPECT_EQ(header.prologue, Join(Join({kExit + "@PJL JOB MODE=PRINTER\n"}, Tail()), accounting));
    EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));

    // Accounting off: no lines.
    collection.SetOptionValue(FEAT_ACCOUNTING_MODE, VAL_ACCOUNTING_OFF);
    // The device list and deviceSettings_ were filled before the mode changed, so the collection
    // is put in again and the member assigned anew. The next run would otherwise still see the old
    // mode.
    device.SetCollection(FEAT_DEVICE_SETTINGS, collection);
    deviceSettings_ = device;
    header = RunJob("PM83", JobOf(VAL_JOB_TYPE_NORMAL));
    EXPECT_EQ(header.prologue, Join({kExit + "@PJL JOB MODE=PRINTER\n"}, Tail()));
}

TEST_F(JobAttrTest, SquareFoldAndTrimming)
{
    struct Case {
        const char* name;
        std::int32_t fold;  // VAL_UNSPECIFIED: none
        // Whether the fold collection exists at all. An existing collection without a fold value
        // gives OFF, and a missing collection gives no line.
        bool foldTrim;
        bool trimming;
        bool margin;
        Lines expected;
    };
    // The margin line needs both parts: trimming switched on in the job and a margin in the fold
    // collection. A margin alone and trimming alone give just the fold line.
    const Case cases[] = {
        {"level 5", VAL_SQUARE_FOLD_LEVEL_5, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=LEVEL5\"\n"}},
        {"level 4", VAL_SQUARE_FOLD_LEVEL_4, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=LEVEL4\"\n"}},
        {"level 3", VAL_SQUARE_FOLD_LEVEL_3, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=LEVEL3\"\n"}},
        {"level 2", VAL_SQUARE_FOLD_LEVEL_2, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=LEVEL2\"\n"}},
        {"level 1", VAL_SQUARE_FOLD_LEVEL_1, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=LEVEL1\"\n"}},
        {"no fold in the collection: off", VAL_UNSPECIFIED, true, false, false, {"@PJL SET JOBATTR=\"@SQFD=OFF\"\n"}},
        {"no collection: nothing", VAL_UNSPECIFIED, false, false, false, {}},
        {"trimmed: the margin in tenths of a millimetre, rounded",
         VAL_SQUARE_FOLD_LEVEL_1,
         true,
         true,
         true,
         {"@PJL SET JOBATTR=\"@SQFD=LEVEL1\"\n", "@PJL SET JOBATTR=\"@TRMR=125\"\n"}},
        {"trimming off: no margin",
         VAL_SQUARE_FOLD_LEVEL_1,
         true,
         false,
         true,
         {"@PJL SET JOBATTR=\"@SQFD=LEVEL1\"\n"}},
        {"trimming without margin",
         VAL_SQUARE_FOLD_LEVEL_1,
         true,
         true,
         false,
         {"@PJL SET JOBATTR=\"@SQFD=LEVEL1\"\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBytesIndexedList settings = JobOf(VAL_JOB_TYPE_NORMAL);
        if (c.foldTrim) {
            AttributeBytesIndexedList foldTrim;
            if (c.fold != VAL_UNSPECIFIED)
                foldTrim.SetOptionValue(FEAT_SQUARE_FOLD, static_cast<tagValueEnum>(c.fold));
            // 12.46 mm are 124.6 tenths of a millimetre. The expected 125 shows rounding, since
            // cutting the fraction off would give 124.
            if (c.margin)
                foldTrim.SetDimensionValue(FEAT_TRIM_MARGIN, Dimension(12.46, Dimension::Millimeter));
            // The generator finds the fold and the margin two levels down, inside the booklet
            // finishing collection. The trimming switch set below stands at the top level of the
            // job.
            AttributeBytesIndexedList booklet;
            booklet.SetCollection(FEAT_SQUARE_FOLD_TRIM, foldTrim);
            settings.SetCollection(FEAT_BOOKLET_FINISHING, booklet);
        }
        if (c.trimming)
            settings.SetOptionValue(FEAT_TRIMMING, VAL_TRIMMING_ON);
        const Header header = RunJob("PM83", settings);
        EXPECT_EQ(header.prologue, Join(Join({kExit + "@PJL JOB MODE=PRINTER\n"}, Tail()), c.expected));
    }
}

TEST_F(JobAttrTest, TheLDialectOfPm56)
{
    struct Case {
        const char* name;
        std::int32_t jobType;
        const char16_t* passcode;
        std::function<void(AttributeBytesIndexedList&)> more;
        Lines start;  // before the language switch
    };
    const std::string quantity = "@PJL SET QTY= 1\n";
    // A secure job with four characters sends its passcode in plain. With three it goes out as an
    // ordinary job without hold lines, where the OID dialect refuses to send it. The staple line
    // is always present, and a staple anywhere in the finishing list turns it on: in the case here
    // it is the second entry, behind a punch.
    const Case cases[] = {
        {"a normal job", VAL_JOB_TYPE_NORMAL, u"", {}, {"@PJL SET LSTAPLE = OFF\n"}},
        {"secure with four characters",
         VAL_JOB_TYPE_SECURE,
         u"4711",
         {},
         {"@PJL SET HOLD=ON\n", "@PJL SET HOLDTYPE=PRIVATE\n", "@PJL LDUPLICATEHELDJOBS=DELETE\n", quantity,
          "@PJL SET HOLDKEY= \"4711\"\n", "@PJL SET LSTAPLE = OFF\n"}},
        {"secure with three characters: no hold lines", VAL_JOB_TYPE_SECURE, u"471", {}, {"@PJL SET LSTAPLE = OFF\n"}},
        {"a proof",
         VAL_JOB_TYPE_PROOF,
         u"",
         {},
         {"@PJL SET HOLD=PROOF\n", "@PJL LDUPLICATEHELDJOBS=DELETE\n", quantity, "@PJL SET LSTAPLE = OFF\n"}},
        {"quality, offset between copies and a staple",
         VAL_JOB_TYPE_NORMAL,
         u"",
         [](AttributeBytesIndexedList& s) {
             s.SetOptionValue(FEAT_PRINT_QUALITY, VAL_PRINT_QUALITY_ENHANCED);
             s.SetIndexedCollection(FEAT_OFFSET_STACKING, {AttributeBytesValue::FromOption(VAL_JOB_OFFSET_SET)});
             s.SetIndexedCollection(FEAT_FINISHING, {AttributeBytesValue::FromOption(VAL_PUNCH_2_HOLE),
                                                     AttributeBytesValue::FromOption(VAL_STAPLE_SINGLE_PORTRAIT)});
         },
         {"@PJL SET DENSITY=3\n", "@PJL SET ECONOMODE=OFF\n", "@PJL SET JOBOFFSET=BETWEENCOPIES\n",
          "@PJL SET LSTAPLE = ON\n"}},
        {"no offset",
         VAL_JOB_TYPE_NORMAL,
         u"",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_OFFSET_STACKING, VAL_JOB_OFFSET_NONE); },
         {"@PJL SET JOBOFFSET=OFF\n", "@PJL SET LSTAPLE = OFF\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passcode_ = c.passcode;
        host_ = u"ws-17";
        // The name is cut at 24 characters in the JOBNAME line, which leaves "a job name of thirty
        // let".
        jobName_ = u"a job name of thirty letters!";
        AttributeBytesIndexedList settings = JobOf(c.jobType);
        if (c.more)
            c.more(settings);
        const Header header = RunJob("PM56", settings);
        // The prologue is the same for each case. What depends on the job type or the finishing
        // goes to the stream's start, in front of the language switch.
        EXPECT_EQ(header.prologue,
                  (Lines{kExit + "@PJL JOB\n", "@PJL LJOBINFO USERID = \"anna\" HOSTID = \"ws-17\"\n",
                         "@PJL SET USERNAME=\"anna\"\n", "@PJL SET LBLANKPAGES=PRINT\n",
                         "@PJL SET JOBNAME=\"a job name of thirty let\"\n", "@PJL SET LCOLORMODEL=COLOR\n"}));
        EXPECT_EQ(header.start, Join(c.start, {"@PJL ENTER LANGUAGE=POSTSCRIPT\n"}));
        EXPECT_EQ(header.end, Lines{kExit + "@PJL EOJ\n"});
        EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
    }

    // No host, user or job name: their lines go; a monochrome device is black.
    host_.clear();
    jobName_.clear();
    passcode_.clear();
    bed_.reset();
    // The bed is built by hand because RunJob has no parameter for the colour. The old one is
    // released first, for the same reason as in RunJob.
    bed_ = std::make_unique<GeneratorTestBed>();
    bed_->Install(MakeProduct("PM56", VAL_CONTROLLER_FAMILY_FERNEL, false, "", "Monochrome"));
    const Header header = Generated(*bed_, JobOf(VAL_JOB_TYPE_NORMAL), CXString());
    EXPECT_EQ(header.prologue,
              (Lines{kExit + "@PJL JOB\n", "@PJL SET LBLANKPAGES=PRINT\n", "@PJL SET LCOLORMODEL=BLACK\n"}));
}

// Names from outside: a document name any application sets, a directory user name, a client's host
// name. Whatever they hold, each dialect gives one well-formed header with one line per value.
TEST(PjlHostileNames, EveryDialectGivesOneWellFormedHeader)
{
    std::u16string longName(300, u'x');
    longName[150] = u'"';
    // The names try to close the quoted value and add a HOLD line, to leave PJL and switch to PCL,
    // to bring control characters, to exceed length limits with a quote in the middle, to lack
    // characters in the code page, and to hold lone surrogates. In the third one the space after
    // \x1b is needed, since the "e" of "escape" would otherwise be read as a hexadecimal digit.
    const std::u16string names[] = {
        u"a\"\n@PJL SET HOLD=OFF\n",
        u"x\r\n\x1b%-12345X@PJL ENTER LANGUAGE = PCL\n",
        u"quote\" and \x1b escape \x7f del \t tab",
        longName,
        u"日本語の文書 – Ελληνικά \U0001F600",
        u"\xD800lone surrogate\xDC00",
    };
    struct Dialect {
        const char* name;
        const char* id;
        int family;
        bool foreignApi;
    };
    const Dialect dialects[] = {
        {"job start", "PM84", VAL_CONTROLLER_FAMILY_CORVALEN, false},
        {"OID comments", "PM21", VAL_CONTROLLER_FAMILY_MO, false},
        {"hold key", "PM30", VAL_CONTROLLER_FAMILY_MO, true},
        {"job attributes", "PM83", VAL_CONTROLLER_FAMILY_FERNEL, false},
        {"L", "PM56", VAL_CONTROLLER_FAMILY_FERNEL, false},
    };
    for (const Dialect& d : dialects) {
        for (const std::u16string& hostile : names) {
            SCOPED_TRACE(std::string(d.name) + ": " + CXString(hostile).ToUtf8());
            // Both encodings, because the texts take different ways into the header: cut and
            // converted to the code page, or written as UTF-8.
            for (bool utf8 : {false, true}) {
                GeneratorTestBed bed;
                bed.Install(MakeProduct(d.id, d.family, d.foreignApi));
                bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(hostile));
                bed.Pdev().SetTextProperty(PDEVPROP_HOST_NAME, CXString(hostile));
                // A stored private job carries the most outside texts at once: the job name, saved
                // name, location, user, host and passcode.
                AttributeBytesIndexedList settings = JobOf(VAL_JOB_TYPE_STORED);
                settings.SetCollection(FEAT_SAVED_JOB,
                                       SavedJob(VAL_DISPOSITION_SAVE, hostile, VAL_SAVED_JOB_PRIVATE, hostile));
                // The passcode holds a quote and a newline of its own. It also has to be there,
                // since the hold key dialect does not send a private stored job without one.
                settings.SetStringValue(FEAT_JOB_PASSCODE, CXString(u"12\"4\n"));
                if (utf8)
                    settings.SetOptionValue(FEAT_TEXT_ENCODING, VAL_STRING_ENCODING_UTF8);
                const Header header = Generated(bed, settings, CXString(hostile));
                EXPECT_TRUE(printer::PjlIsWellFormed(header.stream, printer::PjlDialect::LanguageSwitch));
                // One exit opens the job and one more closes it: no value brought an exit of its own.
                std::size_t exits = 0;
                for (std::size_t at = header.stream.find(kExit); at != std::string::npos;
                     at = header.stream.find(kExit, at + 1))
                    ++exits;
                // The JOBATTR and L dialects end with a single exit in front of EOJ. The other
                // families add a bare one after it, which makes three with the opening exit.
                EXPECT_EQ(exits, d.family == VAL_CONTROLLER_FAMILY_FERNEL ? 2u : 3u);
                // The lines are parsed, so a name that still contains the words HOLD=OFF inside
                // its quotes is no failure. It fails only if the words became an option or a
                // command of their own. A stored job writes no HOLD=OFF itself, so such an option
                // could come from a name alone.
                for (const printer::PjlLine& line : printer::PjlLines(header.stream)) {
                    for (const printer::PjlOption& option : line.options)
                        EXPECT_FALSE(option.name == "HOLD" && option.value == "OFF") << line.text;
                    EXPECT_FALSE(line.command == "ENTER" && line.options.front().value == "PCL") << line.text;
                }
            }
        }
    }
}

TEST(PjlHostileNames, OrdinaryNamesComeOutByteForByte)
{
    // These hold signs that a filter might drop by mistake: the percent sign, backslash, equals
    // sign, semicolon, apostrophe and non-ASCII letters. Inside a quoted value all of them are
    // allowed.
    const std::u16string names[] = {u"Quarterly report (final) 100% – draft #2", u"Müller & Söhne: Übersicht",
                                    u"C:\\Reports\\2030\\Q1.docx", u"name=value; other 'quoted'"};
    for (const std::u16string& name : names) {
        SCOPED_TRACE(CXString(name).ToUtf8());
        EXPECT_EQ(SanitizePjlValue(CXString(name)).str(), name);
        GeneratorTestBed bed;
        bed.Install(MakeProduct("PM84", VAL_CONTROLLER_FAMILY_CORVALEN));
        // The name is shortened before it is set, so the expected line does not depend on where
        // the job start cuts longer names.
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(name).Left(32));
        const Header header = Generated(bed, JobOf(VAL_JOB_TYPE_NORMAL));
        ASSERT_FALSE(header.start.empty());
        EXPECT_EQ(header.start.front(), kExit + "@PJL JOB NAME = \"" + CXString(name).Left(32).ToMultiByte(0) + "\"\n");
    }
}

TEST(PjlValueSanitiser, DropsWhatItsFormCannotCarry)
{
    struct Case {
        std::u16string value;
        PjlValueForm form;
        std::u16string expected;
    };
    // The String form drops quotes, control characters, DEL and lone surrogates, and keeps
    // surrogate pairs. From an exit sequence it takes just the escape character, which leaves
    // harmless text. The Alphanumeric form keeps ASCII letters and digits and has to begin with a
    // letter. So "42mode" becomes "mode", and "é1" becomes empty, because the digit would come
    // first once the é is gone.
    const Case cases[] = {
        {u"plain text 123", PjlValueForm::String, u"plain text 123"},
        {u"a\"b", PjlValueForm::String, u"ab"},
        {u"line\r\nbreak", PjlValueForm::String, u"linebreak"},
        {u"\x1b%-12345X@PJL", PjlValueForm::String, u"%-12345X@PJL"},
        {u"tab\there\x01\x1f\x7f", PjlValueForm::String, u"tabhere"},
        {u"é ü € 日本", PjlValueForm::String, u"é ü € 日本"},
        {u"\U0001F600 kept", PjlValueForm::String, u"\U0001F600 kept"},
        {u"\xD800x\xDC00y", PjlValueForm::String, u"xy"},
        {u"", PjlValueForm::String, u""},
        {u"PRINTER", PjlValueForm::Alphanumeric, u"PRINTER"},
        {u"Mode2", PjlValueForm::Alphanumeric, u"Mode2"},
        {u"42mode", PjlValueForm::Alphanumeric, u"mode"},
        {u"a b=c\"d\n", PjlValueForm::Alphanumeric, u"abcd"},
        {u"é1", PjlValueForm::Alphanumeric, u""},
        {u"123", PjlValueForm::Alphanumeric, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CXString(c.value).ToUtf8());
        EXPECT_EQ(SanitizePjlValue(CXString(c.value), c.form).str(), c.expected);
    }
}

}  // namespace
