// Whole jobs of the example generic-driver (PM12), print-ticket and basic (family 8432) printers
// through the real plug-in, over a table of settings: the code each generator gives stands in the
// job, and the job runs after the printer's resident part with no error, clean stacks and its pages.
#include "JobSupport.h"

#include "platform/DevMode.h"
#include "t2util/LittleEndian.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The DEVMODE's values (Windows).
constexpr std::uint16_t kDuplexLongEdge = 2;   // DMDUP_VERTICAL
constexpr std::uint16_t kDuplexShortEdge = 3;  // DMDUP_HORIZONTAL
constexpr std::uint16_t kLandscape = 2;        // DMORIENT_LANDSCAPE

// One row of the table. The rows use designated initializers, which have to follow the declaration
// order, so a new member goes where the existing rows still name theirs in sequence. A member left
// out keeps its default, and an empty code, absent or requests list checks nothing.
struct JobCase {
    const char* printer = "";
    const char* name = "";
    std::string settings{};
    std::uint16_t duplex = 0;  // 0: the DEVMODE's own
    // As with duplex, 0 leaves the DEVMODE's value and its field bit untouched.
    std::uint16_t copies = 0;
    std::uint16_t orientation = 0;
    std::vector<std::string> code{};    // in the stream, in this order
    std::vector<std::string> absent{};  // not in the stream
    std::vector<std::pair<std::string, std::string>> requests{};  // a page-device request the job makes
};

// The field bit has to belong to the member at the offset, since dmFields tells a reader of the
// DEVMODE which members are set.
void Write16(std::vector<std::uint8_t>& devmode, std::size_t offset, std::uint16_t value, DWORD field)
{
    LittleEndian::WriteU16(devmode.data(), devmode.size(), offset, value);
    // The bit is OR-ed into what is already there, so calls add up: DM_ORIENTATION (0x1) followed
    // by DM_DUPLEX (0x1000) leaves both, 0x1001.
    const DWORD fields = LittleEndian::ReadU32(devmode.data(), devmode.size(), DevModeOffset::Fields);
    LittleEndian::WriteU32(devmode.data(), devmode.size(), DevModeOffset::Fields, fields | field);
}

// The newline and tab are part of the text searched for, so a match has to start its own indented
// line. The blank before ">>" counts too, which is why the ProcessColorModel row, without that
// blank, spells its text out.
std::string Basic(const std::string& entries)
{
    return "\n\tfeaturebegin{<< " + entries + " >> setpagedevice}featurecleanup";
}

// Settings reach a job by two routes: duplex comes from the DEVMODE in some rows and from
// FEAT_SIDES_IMAGED in others, while copies and orientation come from the DEVMODE alone. With the
// job ticket on, the basic printer's row asks for 3 copies and yet expects NumCopies 1 in the
// stream.
const std::vector<JobCase>& Cases()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<JobCase> cases = {
        {.printer = "generic-driver-pm12",
         .name = "short edge",
         .settings = "",
         .duplex = kDuplexShortEdge,
         .code = {"% *Basic PostScript Commands\n", Basic("/Collate false"), Basic("/PageSize [612 792]"),
                  Basic("/MediaClass null"), Basic("/MediaPosition null /TraySwitch true"),
                  Basic("/Duplex true /Tumble true"),
                  "\n\tfeaturebegin{<< /ProcessColorModel /DeviceGray>> setpagedevice}featurecleanup"},
         .absent = {"RRCustomProcs", "talvo$"},
         .requests = {{"TraySwitch", "true"}, {"Duplex", "true"}, {"Tumble", "true"},
                      {"ProcessColorModel", "/DeviceGray"}}},
        {.printer = "generic-driver-pm12",
         .name = "a booklet gets no turn of the generator's own",
         .settings = "FEAT_BOOKLET = true\n",
         .absent = {"TlvRotate180 (ON)"}},
        {.printer = "family-8432-basic",
         .name = "long edge, three copies",
         .settings = "FEAT_SIDES_IMAGED = VAL_DUPLEX_LONG_EDGE\n",
         .copies = 3,
         .code = {"%%BeginFeature: *Duplex TwoSidedLongEdge\n", "%%BeginNonPPDFeature: *NumCopies 3\n3 ",
                  "%%BeginFeature: *PageSize Letter\n"},
         .requests = {{"Duplex", "true"}, {"NumCopies", "3"}, {"PageSize", "[612 792]"}}},
        {.printer = "family-8432-basic",
         .name = "the ticket carries the settings: one copy, no duplex",
         .settings = "FEAT_SIDES_IMAGED = VAL_DUPLEX_LONG_EDGE\nFEAT_SEND_JOB_TICKET = true\n",
         .copies = 3,
         .code = {"%%BeginFeature: *NumCopies 1\n\t% See Job Ticket for real copy count.  Force to 1 here:\n"},
         .absent = {"*Duplex ", "%%BeginNonPPDFeature: *NumCopies"},
         .requests = {{"NumCopies", "1"}}},
        {.printer = "family-8432-basic",
         .name = "a landscape booklet",
         .settings = "FEAT_BOOKLET = true\n",
         .orientation = kLandscape},
        {.printer = "print-ticket",
         .name = "short edge, colour, image quality",
         .settings = "FEAT_PRINT_QUALITY = VAL_PRINT_QUALITY_ENHANCED\n",
         .duplex = kDuplexShortEdge,
         .code = {"\x1b%-12345X@PJL JOB\n", "@PJL ENTER LANGUAGE = POSTSCRIPT\n",
                  "\n% *Page-Level Media Commands\n(talvo$PageLevelMediaCommands) mark {\n<<\n",
                  "\n\t%%BeginFeature *Duplex DuplexTumble\n\t/Duplex true /Tumble true\n",
                  "(setpagedevice failed, retrying one value at a time.) =\n",
                  Basic("/Duplex true /Tumble true"), "\x1b%-12345X@PJL EOJ\n\x1b%-12345X"},
         .requests = {{"Tumble", "true"},
                      {"PostRenderingEnhanceDetails.OutputMode", "(ENHANCED)"},
                      {"talvo$MediaInputTray", "(automatic)"}}},
        {.printer = "print-ticket",
         .name = "the ticket carries the settings",
         .settings = "FEAT_SEND_JOB_TICKET = true\n",
         .code = {"\n\t%%BeginFeature: *InputSlot Automatic\n\t(automatic) talvo$MediaInputTray\n"},
         .absent = {"/Collate"}},
    };
    return cases;
}

TEST(SimpleGeneratorJobs, EachPrinterPrintsItsCode)
{
    // A row without code, absent or requests, such as the landscape booklet, still has to finish
    // without an abort and pass the page check.
    for (const JobCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.printer) + ": " + c.name);
        job::StateFolder state;
        job::Job job = job::ExampleJob(c.printer);
        job.settings = c.settings;
        // Capturing the row by reference is sound because the table outlives the job.
        job.adjustDevmode = [&c](std::vector<std::uint8_t>& devmode) {
            if (c.duplex != 0)
                Write16(devmode, DevModeOffset::Duplex, c.duplex, DM_DUPLEX);
            if (c.copies != 0)
                Write16(devmode, DevModeOffset::Copies, c.copies, DM_COPIES);
            if (c.orientation != 0)
                Write16(devmode, DevModeOffset::Orientation, c.orientation, DM_ORIENTATION);
        };
        const auto printed = job::PrintThroughPlugin(job, state.Folder().Path());
        // A failed assertion leaves the whole test, so the rows after an aborted job do not run.
        ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
        const std::string& stream = printed->stream;
        const std::vector<std::size_t> at = job::InOrder(stream, c.code);
        // Position i belongs to text i. Expecting instead of asserting reports each missing text
        // of the row in one go.
        for (std::size_t i = 0; i < c.code.size(); ++i)
            EXPECT_NE(at[i], std::string::npos) << c.code[i] << "\n" << stream.substr(0, 6000);
        // Searched for in the whole stream, wherever it stands, so the text must be specific:
        // "*Duplex " with its blank would match "*Duplex TwoSidedLongEdge".
        for (const std::string& text : c.absent)
            EXPECT_EQ(stream.find(text), std::string::npos) << text;

        // The booklet rows expect the same 2 as the plain ones.
        EXPECT_PRINTS(stream, 2);
        // The searches above show only that the code is present; this run shows which requests the
        // interpreter really made.
        const printer::RunResult run = printer::RunStream(stream);
        for (const auto& [key, value] : c.requests) {
            // One call with the expected value is enough, so other calls of the same key with
            // different values do not fail the row.
            bool asked = false;
            // The empty check comes first because front() on an empty list is undefined.
            for (const printer::Call& call : run.CallsOf(key))
                asked = asked || (!call.operands.empty() && call.operands.front() == value);
            EXPECT_TRUE(asked) << key << " " << value << "\n" << run.Describe();
        }
    }
}

// A job the printer is to hold under a passcode never goes out without one, on any of the three.
TEST(SimpleGeneratorJobs, ASecureJobWithoutPasscodeFails)
{
    for (const char* printer : {"generic-driver-pm12", "print-ticket", "family-8432-basic"}) {
        SCOPED_TRACE(printer);
        job::StateFolder state;
        job::Job job = job::ExampleJob(printer);
        job.settings = "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n";
        // The settings ask for a secure job and name no passcode, so the expected outcome is a job
        // that is not sent, and there is no stream to examine.
        job::ExpectNotSent(job, state.Folder().Path());
    }
}

}  // namespace
