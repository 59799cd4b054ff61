// Whole jobs of the example basic printer (controller family 8432), over a table of settings: the
// duplex, copies and page-size blocks the printer reads, where it reads them, and what the job
// then asks the page device for when it runs after the printer's resident part.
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

// Spells out a whole feature block byte for byte, newlines at both ends included, since the tests
// compare it with complete queue records as well as search for it in a stream. A changed tab or
// newline here breaks both uses.
std::string Block(const std::string& feature, const std::string& option, const std::string& code)
{
    return "\nfeaturebegin{\n%%BeginFeature: *" + feature + " " + option + "\n\t" + code +
           "\n%%EndFeature\n}featurecleanup\n";
}

// The option stands twice, in the comment and again at the start of the code line, where it is the
// operand the code takes from the stack. For three copies that line begins "3 /languagelevel
// where".
std::string NonPpdBlock(const std::string& feature, const std::string& option, const std::string& code)
{
    return "\nfeaturebegin{\n%%BeginNonPPDFeature: *" + feature + " " + option + "\n" + option + " " + code +
           "\n%%EndNonPPDFeature\n}featurecleanup\n";
}

// Used in two ways: as text to find in the job's set-up and, in the order test, as the exact
// content of one queue record.
const std::string kSimplex = Block("Duplex", "Simplex", "<< /Duplex false /Tumble false >> setpagedevice");
const std::string kLongEdge = Block("Duplex", "TwoSidedLongEdge", "<< /Duplex true /Tumble false >> setpagedevice");
const std::string kShortEdge = Block("Duplex", "TwoSidedShortEdge", "<< /Duplex true /Tumble true >> setpagedevice");
// The ticket's copy block is an ordinary feature block, while a real count goes out as a
// NonPPDFeature. The cases rely on that difference to tell which of the two was sent.
const std::string kTicketCopies = Block(
    "NumCopies", "1",
    "% See Job Ticket for real copy count.  Force to 1 here:\n/languagelevel where {pop languagelevel}{1} ifelse\n2 "
    "ge { <</NumCopies 1>> setpagedevice }{ userdict /#copies 1 put } ifelse");
// With 3 on the stack, the code pushes the new dictionary twice and the key, then 4 -1 roll
// fetches the 3 from below them, so put stores /NumCopies 3 and one dictionary is left for
// setpagedevice. The level 1 branch has one object fewer above the count, hence its 3 -1 roll.
std::string Copies(int count)
{
    return NonPpdBlock("NumCopies", std::to_string(count),
                       "/languagelevel where {pop languagelevel}{1} ifelse\n2 ge { 1 dict dup /NumCopies 4 -1 roll "
                       "put setpagedevice }{ userdict /#copies 3 -1 roll put } ifelse");
}
// The job's paper is the DEVMODE's Letter; the document's own set-up then asks for A4.
const std::string kLetter = Block("PageSize", "Letter", "\n\t(<<) cvx exec /PageSize [612 792] /ImagingBBox null (>>) cvx exec setpagedevice");

// One expectation on the page device. It is met when the value is among those asked for under the
// key, so other values for the same key do no harm.
struct Request {
    std::string key;
    std::string value;  // as the printer's == shows it
};

// One row of the table. The two functions change the job's settings and its DEVMODE before
// generation; the three lists describe what must then be in the stream, what must not, and what
// the interpreter must have been asked for.
struct JobCase {
    const char* name;
    std::function<void(AttributeBytesIndexedList&)> settings;
    std::function<void(DEVMODEW&)> devmode;
    std::vector<std::string> setup;      // each in the job's set-up, in this order
    // Searched for in the whole stream, not just the set-up. The space that ends "*Duplex " keeps
    // the text from matching a longer feature name.
    std::vector<std::string> absent;     // none in the job
    std::vector<Request> requests;       // asked for under key; an empty value: nothing asked under key
};

// Every value the job asked the page device for under key, in order.
std::vector<std::string> Requests(const printer::RunResult& run, const std::string& key)
{
    // Keeps the job's order and its repeats; a key that was never asked for gives an empty list,
    // which is what a Request with an empty value checks.
    std::vector<std::string> values;
    for (const printer::Call& call : run.CallsOf(key)) {
        // A procedure of another procset can bear the same name as the key, so the procset is
        // checked too. The test for operands must come before front(), which is undefined on an
        // empty vector.
        if (call.procset == "pagedevice" && !call.operands.empty())
            values.push_back(call.operands.front());
    }
    return values;
}


// An overload of the block builder above, told apart by its arguments: this one puts the count
// into the DEVMODE. The DM_COPIES bit is needed because dmCopies counts as set only when dmFields
// says so.
void Copies(DEVMODEW& devmode, short copies)
{
    devmode.dmCopies = copies;
    devmode.dmFields |= DM_COPIES;
}

const std::vector<JobCase>& Cases()
{
    // Built at the first call from a running test, by which time the block strings it copies from
    // namespace scope have been constructed.
    static const std::vector<JobCase> cases = {
        {"simplex, three copies, Letter",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_SIDES_IMAGED, VAL_SIMPLEX); },
         [](DEVMODEW& d) { Copies(d, 3); },
         {kSimplex, Copies(3), kLetter},
         {kTicketCopies},
         {{"Duplex", "false"}, {"NumCopies", "3"}, {"PageSize", "[612 792]"}}},
        {"long edge",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE); },
         [](DEVMODEW&) {},
         {kLongEdge, Copies(1), kLetter},
         {},
         {{"Duplex", "true"}, {"Tumble", "false"}, {"NumCopies", "1"}}},
        {"short edge",
         [](AttributeBytesIndexedList& s) { s.SetOptionValue(FEAT_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE); },
         [](DEVMODEW&) {},
         {kShortEdge},
         {},
         {{"Duplex", "true"}, {"Tumble", "true"}}},
        {"the ticket carries the settings: no duplex, one copy",
         [](AttributeBytesIndexedList& s) {
             // Long edge and four copies are both asked for, so the missing duplex block and the
             // count of 1 can come only from the job ticket.
             s.SetOptionValue(FEAT_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE);
             s.SetBooleanValue(FEAT_SEND_JOB_TICKET, true);
         },
         [](DEVMODEW& d) { Copies(d, 4); },
         {kTicketCopies, kLetter},
         {"*Duplex ", "%%BeginNonPPDFeature: *NumCopies"},
         {{"NumCopies", "1"}}},
        {"the ticket carries the settings of a booklet: the duplex stays",
         [](AttributeBytesIndexedList& s) {
             // The same ticket setting as in the case before, but FEAT_BOOKLET brings the duplex
             // block back; the copy count is still forced to 1.
             s.SetOptionValue(FEAT_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE);
             s.SetBooleanValue(FEAT_SEND_JOB_TICKET, true);
             s.SetBooleanValue(FEAT_BOOKLET, true);
         },
         [](DEVMODEW&) {},
         {kShortEdge, kTicketCopies},
         {},
         {{"Duplex", "true"}}},
        {"copies left out of the stream, also with the ticket",
         [](AttributeBytesIndexedList& s) {
             // This setting outranks the ticket: neither kind of copy block may appear, and
             // "*NumCopies" matches the header of both. The empty request value also demands that
             // the page device is never asked for a count.
             s.SetOptionValue(FEAT_COPY_COUNT_SOURCE, VAL_COPIES_NOT_IN_STREAM);
             s.SetBooleanValue(FEAT_SEND_JOB_TICKET, true);
         },
         [](DEVMODEW& d) { Copies(d, 2); },
         {kLetter},
         {"*NumCopies"},
         {{"NumCopies", ""}}},
        {"no sides imaged: no duplex block",
         [](AttributeBytesIndexedList&) {},
         [](DEVMODEW&) {},
         {kLetter},
         {"*Duplex "},
         {{"Duplex", ""}}},
    };
    return cases;
}

// Checks each case twice over: first the text of the stream, then what an interpreter does when it
// runs that text.
TEST(BasicGenerator, EveryFeatureInAWholeJob)
{
    for (const JobCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.InstallExample("family-8432-basic");
        // The DEVMODE is edited in place in the bed's byte buffer, after the printer is installed
        // and before the job is generated from it.
        c.devmode(*reinterpret_cast<DEVMODEW*>(bed.Devmode().data()));
        AttributeBytesIndexedList settings;
        c.settings(settings);
        bed.SetSettings(settings);
        const std::string stream = bed.PlayDocument(2);

        const std::size_t setup = stream.find("%%BeginSetup");
        const std::size_t endSetup = stream.find("%%EndSetup");
        ASSERT_NE(setup, std::string::npos);
        // The search position moves on to each match, so a block that stands before its
        // predecessor in the list is not found and the order is tested along with the presence.
        std::size_t at = setup;
        for (const std::string& code : c.setup) {
            at = stream.find(code, at);
            // Fatal on purpose: npos as the next starting position would make every later search
            // of the case fail as well. The message shows the set-up section for comparison.
            ASSERT_NE(at, std::string::npos) << code << "\n" << stream.substr(setup, endSetup - setup);
            // The search runs to the end of the stream, so a match in the pages has to be ruled
            // out here.
            EXPECT_LT(at, endSetup) << code;
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;

        EXPECT_PRINTS(stream, 2);
        // A run of its own, whose recorded calls are then looked up per key.
        const printer::RunResult run = printer::RunStream(stream);
        for (const Request& request : c.requests) {
            const std::vector<std::string> values = Requests(run, request.key);
            if (request.value.empty())
                EXPECT_TRUE(values.empty()) << request.key << "\n" << run.Describe();
            else
                EXPECT_NE(std::find(values.begin(), values.end(), request.value), values.end())
                    << request.key << "\n" << run.Describe();
        }
    }
}

// The driver comments come first, the turn last; the first page's orientation is kept.
TEST(BasicGenerator, OrderAndFirstPageOrientation)
{
    GeneratorTestBed bed;
    bed.InstallExample("family-8432-basic");
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_SIDES_IMAGED, VAL_SIMPLEX);
    bed.SetSettings(settings);
    bed.Pdev().SetPageCount(1);
    bed.Generate(CXString(u"user"));
    std::vector<std::string> texts;
    for (const PdlInsertion& record : bed.Queue().GetInsertions())
        texts.emplace_back(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    // The size serves as "not found", being one past the last valid index; the two assertions
    // below test for it.
    std::size_t duplex = texts.size();
    std::size_t pageSize = texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Equality, not a search: the block must fill a record of its own.
        if (texts[i] == kSimplex)
            duplex = i;
        if (texts[i] == kLetter)
            pageSize = i;
    }
    ASSERT_LT(duplex, texts.size());
    ASSERT_LT(pageSize, texts.size());
    EXPECT_LT(duplex, pageSize);
    // The driver's comments are queued before the duplex block.
    bool commentBefore = false;
    for (std::size_t i = 0; i < duplex; ++i)
        commentBefore = commentBefore || texts[i].find("%%") == 0 || texts[i].find("\n%%") != std::string::npos;
    EXPECT_TRUE(commentBefore);
    std::int32_t orientation = 0;
    EXPECT_TRUE(bed.Pdev().GetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation));
    // The expected value is computed from the same DEVMODE and settings instead of being written
    // down. The reader is declared first so that it outlives the accessor made from it.
    const std::unique_ptr<XDevmode> reader = bed.Reader();
    const std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
    EXPECT_EQ(orientation, GetEffectiveOrientation(*reader, *features));
}

// A job the printer is to hold under a passcode is never sent without one, unless the user chose
// secure printing without a passcode.
TEST(BasicGenerator, HeldJobWithoutPasscode)
{
    // The two rounds differ in FEAT_SECURE_PRINT_MODE alone, so the waiver decides whether the
    // same secure job is generated or refused.
    for (const bool waived : {false, true}) {
        SCOPED_TRACE(waived);
        GeneratorTestBed bed;
        bed.InstallExample("family-8432-basic");
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
        if (waived)
            settings.SetOptionValue(FEAT_SECURE_PRINT_MODE, VAL_SECURE_PRINT_WITHOUT_PASSCODE);
        bed.SetSettings(settings);
        if (waived) {
            bed.Generate(CXString(u"user"));
            EXPECT_FALSE(bed.Queue().GetInsertions().empty());
        } else {
            EXPECT_ANY_THROW(bed.Generate(CXString(u"user")));
            // The refusal must leave nothing behind in the queue that could still be written to
            // the job.
            EXPECT_TRUE(bed.Queue().GetInsertions().empty());
        }
    }
}

}  // namespace
