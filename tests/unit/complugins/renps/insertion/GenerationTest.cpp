// Whole generations through RenPs::Command: for each example printer the PJL header of its
// product's dialect, line by line, passing the PJL checker and Ghostscript; the fixed order of the
// generation's steps and the generator each family dispatches to; and a generation that throws.
#include "GeneratorTestBed.h"

#include "PjlChecker.h"

#include "renps/insertion/PjlJobAttributes.h"

#include "platform/System.h"
#include "platform/Registry.h"
#include "t2coms/CIPAddress.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// Each PJL job in the expected headers opens with this text, and it shares a line with the JOB or
// EOJ command behind it. Where it stands alone at the very end it has no newline, and LinesOf
// still returns it as a last line.
const std::string kExit = "\x1b%-12345X";

// The observer is a plain function, so it finds the current recorder's list through this pointer.
// It is null while no StepRecorder lives. A second recorder would take over the first one's steps,
// so only one may live at a time.
std::vector<std::u16string>* steps = nullptr;
void RecordStep(void*, const char16_t* step)
{
    if (steps != nullptr)
        steps->push_back(step);
}

// Records the generation's steps for the test's life.
class StepRecorder {
public:
    StepRecorder()
    {
        // The list is set before the observer, and the destructor undoes the two in reverse order,
        // so the observer is not left with a pointer to a list that is gone.
        steps = &steps_;
        TPSInsertionCode::SetStepObserver(&RecordStep, nullptr);
    }
    ~StepRecorder()
    {
        TPSInsertionCode::SetStepObserver(nullptr, nullptr);
        steps = nullptr;
    }
    // Hands out the steps so far and leaves the list empty, so a second call tells only what ran
    // since the first.
    std::vector<std::u16string> Take() { return std::exchange(steps_, {}); }

private:
    std::vector<std::u16string> steps_;
};

// Sets the job type alone. In the streams it comes out as OID_VAL_JOB_TYPE_PRINT; the portrait
// orientation line that some headers expect is not asked for here.
AttributeBytesIndexedList NormalJob()
{
    AttributeBytesIndexedList settings;
    settings.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_NORMAL);
    return settings;
}

// The host's address attribute as the job-attribute header carries it on this machine.
std::string HostAddressLine()
{
    // Computed rather than written out, since the address differs between machines and no fixed
    // text could be compared.
    return FormatHostAddressAttribute(CIPAddress::GetSingleIPv4HostInterface()).ToUtf8();
}

// Ghostscript's verdict on the stream, as a printer's interpreter would read it after its PJL: the
// empty text when it ran without error, else what it said.
std::string RunGhostscript(const std::string& stream, const testfiles::TempFolder& folder)
{
    // Without a gs command the answer is the empty text too, so the test still runs on a machine
    // that lacks Ghostscript and rests on the line comparison and the PJL check there.
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        return "";
    const std::string input = (folder.Path() / "job.prn").string();
    const std::string output = (folder.Path() / "gs.txt").string();
    // The temporary stream closes at the end of this statement, so the whole job is on disk before
    // Ghostscript opens it.
    std::ofstream(input, std::ios::binary) << stream;
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + input + "' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output, std::ios::binary);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both the exit status and the text count: a run that ends with status 0 but printed a message
    // containing "Error" still comes back as "status 0: " and that message.
    if (status != 0 || said.find("Error") != std::string::npos)
        return "status " + std::to_string(status) + ": " + said;
    return "";
}

TEST(Generation, EachExamplePrinterGetsTheHeaderOfItsDialect)
{
    struct Case {
        const char* printer;
        printer::PjlDialect dialect;
        std::vector<std::string> header;  // the lines before the document
        std::vector<std::string> end;     // the lines after it
    };
    const std::string name = "Quarterly report";
    // Nothing overrides the user: the job carries the logged-in user's name.
    platform::SetUserNameOverride("tester");
    // Shared by the printers that end the job and then leave PJL. family-8433 stops at its EOJ
    // line, and the printers without a PJL header expect nothing after the document.
    const std::vector<std::string> jobStartEnd = {kExit + "@PJL EOJ\n", kExit};
    // The printers differ in where the job's attributes go. family-8434 writes them as PostScript
    // comments after ENTER LANGUAGE, family-8431 as PJL comments before it, family-8433 as SET
    // JOBATTR lines, and family-11159 as bare comments with no PJL around them.
    // generic-driver-pm12 keeps the TLVbegin and TLVend pair with nothing inside, and family-8430
    // adds nothing, so its stream is the document alone.
    const Case cases[] = {
        {"family-8434-virtual-colour",
         printer::PjlDialect::LanguageSwitch,
         {kExit + "@PJL JOB NAME = \"" + name + "\"\n", "@PJL ENTER LANGUAGE = POSTSCRIPT\n", "%!PS\n", "%%TLVbegin\n",
          "%%OID_ATT_JOB_OWNER \"tester\"\n", "%%OID_ATT_JOB_NAME \"" + name + "\"\n",
          "%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n",
          "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n", "%%TLVend\n"},
         jobStartEnd},
        {"generic-driver-pm12",
         printer::PjlDialect::LanguageSwitch,
         {kExit + "@PJL JOB NAME = \"" + name + "\"\n", "@PJL ENTER LANGUAGE = POSTSCRIPT\n", "%!PS\n", "%%TLVbegin\n",
          "%%TLVend\n"},
         jobStartEnd},
        {"family-8431-oid-pjl-comment",
         printer::PjlDialect::LanguageSwitch,
         {kExit + "@PJL JOB NAME = \"" + name + "\"\n", "@PJL COMMENT TLVbegin\n",
          "@PJL COMMENT OID_ATT_JOB_OWNER \"tester\"\n", "@PJL COMMENT OID_ATT_JOB_NAME \"" + name + "\"\n",
          "@PJL COMMENT OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n",
          // The family generator's own line, in the PJL header.
          "@PJL COMMENT OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n", "@PJL COMMENT TLVend\n",
          "@PJL ENTER LANGUAGE = POSTSCRIPT\n"},
         jobStartEnd},
        {"family-8433-custom-procset",
         printer::PjlDialect::LanguageSwitch,
         {kExit + "@PJL JOB MODE=PRINTER\n", HostAddressLine(), "@PJL SET JOBATTR=\"@LUNA=tester\"\n",
          "@PJL SET JOBATTR=\"@ACNA=" + name + "\"\n",
          "@PJL SET JOBATTR=\"@BANR=OFF\"\n", "@PJL ENTER LANGUAGE=POSTSCRIPT\n"},
         {kExit + "@PJL EOJ\n"}},
        {"family-8432-basic", printer::PjlDialect::None, {"% Talvo Example 8432 stream\n"}, {}},
        {"family-8430-page-device", printer::PjlDialect::None, {}, {}},
        {"family-11159-virtual-colour",
         printer::PjlDialect::None,
         {"%%OID_ATT_JOB_OWNER \"tester\"\n", "%%OID_ATT_JOB_NAME \"" + name + "\"\n",
          "%%OID_ATT_JOB_TYPE OID_VAL_JOB_TYPE_PRINT;\n",
          "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n"},
         {}},
        {"print-ticket",
         printer::PjlDialect::LanguageSwitch,
         {kExit + "@PJL JOB\n", "@PJL ENTER LANGUAGE = POSTSCRIPT\n"},
         jobStartEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        // A new bed for each printer, so that no DEVMODE, queue or report carries over from the
        // case before.
        GeneratorTestBed bed;
        bed.InstallExample(c.printer);
        bed.SetSettings(NormalJob());
        bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString::FromAscii(name));
        const std::string stream = bed.Play();

        std::vector<std::string> expected;
        // An empty entry means that no line is expected there, so HostAddressLine drops out if it
        // yields no text. LinesOf never returns an empty line, so an empty entry left in would
        // make the comparison fail.
        for (const std::string& line : c.header) {
            if (!line.empty())
                expected.push_back(line);
        }
        // The document is split by the same function as the stream. An inserted line that lost its
        // newline would merge with the one after it and show up as a difference.
        for (const std::string& line : LinesOf(GeneratorTestBed::kDocument))
            expected.push_back(line);
        for (const std::string& line : c.end)
            expected.push_back(line);
        EXPECT_EQ(LinesOf(stream), expected);
        EXPECT_TRUE(printer::PjlIsWellFormed(stream, c.dialect));
        EXPECT_EQ(RunGhostscript(stream, bed.State()), "");
        // The macro evaluates the message only on failure, when there is a report, so front() is
        // not called on an empty list.
        EXPECT_TRUE(bed.Reports().empty()) << bed.Reports().front();
    }
    // The override is not tied to the bed, so it is taken back here for the tests that follow. The
    // loop uses EXPECT checks, so a failed comparison does not keep the test from reaching this
    // line.
    platform::SetUserNameOverride(std::nullopt);
}

TEST(Generation, TheStepsRunInTheirFixedOrderAndEachFamilyReachesItsGenerator)
{
    struct Case {
        const char* name;
        GeneratorTestBed::Product product;
        std::vector<std::u16string> steps;
    };
    // The flags are off unless a case names them, so a bare id and family describe a product with
    // neither print ticket support nor the foreign API.
    const auto P = [](const char* id, int family, bool tcpt = false, bool foreignApi = false) {
        GeneratorTestBed::Product product;
        product.id = id;
        product.family = family;
        product.tcpt = tcpt;
        product.foreignApi = foreignApi;
        return product;
    };
    const std::vector<std::u16string> jobStart = {u"Initialize", u"WritePjlJobStart", u"WriteBeginComment"};
    // Takes both lists by value, so jobStart itself stays as it is for the next case.
    const auto with = [](std::vector<std::u16string> first, std::vector<std::u16string> then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    // Neighbouring cases show which condition decides. The print ticket product has the family of
    // PM20 and PM30 yet gets no job start; PM12 and PM80 share a family but only PM12 gets one;
    // PM84 gains AddPjlHoldHeader by the foreign API flag alone. Where there is a job start,
    // SavePageValuesInPdev still comes before WriteEndComment.
    const Case cases[] = {
        {"print ticket, whatever the family",
         P("PM86", VAL_CONTROLLER_FAMILY_MO, true),
         {u"Initialize", u"GenerateFamilyFeatures", u"GeneratePrintTicketFeatures", u"SavePageValuesInPdev"}},
        {"8430, product PM12: job start, generic driver", P("PM12", VAL_CONTROLLER_FAMILY_QUARNO),
         with(jobStart, {u"GenerateFamilyFeatures", u"GenerateGenericDriverFeatures", u"SavePageValuesInPdev",
                         u"WriteEndComment"})},
        {"8430: page-device dictionary",
         P("PM80", VAL_CONTROLLER_FAMILY_QUARNO),
         {u"Initialize", u"GenerateFamilyFeatures", u"GeneratePageDeviceDictionaryFeatures", u"SavePageValuesInPdev"}},
        {"8431, a PJL-comment product: hold header", P("PM20", VAL_CONTROLLER_FAMILY_MO),
         with(jobStart, {u"AddPjlHoldHeader", u"GenerateFamilyFeatures", u"GenerateOidOrPjlCommentFeatures",
                         u"SavePageValuesInPdev", u"WriteEndComment"})},
        {"8431, another product: no hold header", P("PM30", VAL_CONTROLLER_FAMILY_MO),
         with(jobStart, {u"GenerateFamilyFeatures", u"GenerateOidOrPjlCommentFeatures", u"SavePageValuesInPdev",
                         u"WriteEndComment"})},
        {"8432: basic",
         P("PM82", VAL_CONTROLLER_FAMILY_LOX),
         {u"Initialize", u"GenerateFamilyFeatures", u"GenerateBasicFeatures", u"SavePageValuesInPdev"}},
        {"8433: job attributes, then the custom procset",
         P("PM83", VAL_CONTROLLER_FAMILY_FERNEL),
         {u"Initialize", u"GenerateFamilyFeatures", u"AddJobAttrPjlHeader", u"GenerateCustomProcSetFeatures",
          u"SavePageValuesInPdev"}},
        {"8434: job start, virtual colour device", P("PM84", VAL_CONTROLLER_FAMILY_CORVALEN),
         with(jobStart, {u"GenerateFamilyFeatures", u"GenerateVirtualColorDeviceFeatures", u"SavePageValuesInPdev",
                         u"WriteEndComment"})},
        {"8434 on the foreign API: the hold header too", P("PM84", VAL_CONTROLLER_FAMILY_CORVALEN, false, true),
         with(jobStart, {u"AddPjlHoldHeader", u"GenerateFamilyFeatures", u"GenerateVirtualColorDeviceFeatures",
                         u"SavePageValuesInPdev", u"WriteEndComment"})},
        {"11159: virtual colour device without job start",
         P("PM85", VAL_CONTROLLER_FAMILY_CORVALEN_B),
         {u"Initialize", u"GenerateFamilyFeatures", u"GenerateVirtualColorDeviceFeatures", u"SavePageValuesInPdev"}},
        {"an unknown family: no generator",
         P("PM99", 9999),
         {u"Initialize", u"GenerateFamilyFeatures", u"SavePageValuesInPdev"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorTestBed bed;
        bed.Install(c.product);
        bed.SetSettings(NormalJob());
        // Made after the printer is installed, so the list holds only what Play causes, and
        // destroyed before the bed.
        StepRecorder recorder;
        bed.Play();
        EXPECT_EQ(recorder.Take(), c.steps);
        EXPECT_EQ(bed.Queue().GetState(), InsertionQueue::Generated);
        // The queue is up to date: the next point generates nothing.
        bed.Play();
        EXPECT_TRUE(recorder.Take().empty());
    }
}

TEST(Generation, AGenerationThatThrowsLeavesTheQueueAsItWas)
{
    GeneratorTestBed bed;
    // This product's header carries the job name in its @ACNA attribute, so the bytes tell which
    // generation a record came from.
    GeneratorTestBed::Product product;
    product.id = "PM83";
    product.family = VAL_CONTROLLER_FAMILY_FERNEL;
    bed.Install(product);
    bed.SetSettings(NormalJob());
    bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"first"));
    const std::string first = bed.Play();
    ASSERT_NE(first.find("@ACNA=first"), std::string::npos) << first;
    // A copy, whereas "after" below refers to the queue's own list. With a reference here both
    // would be the same list and the comparison would prove nothing.
    const std::list<PdlInsertion> before = bed.Queue().GetInsertions();

    // The printer's device settings are damaged: the job-attribute header cannot read them.
    std::vector<BYTE> damaged = {0xFF, 0x01, 0x02};
    std::u16string name = u"XDeviceSettings";
    ASSERT_EQ(
        SetPrinterDataW(bed.Printer(), name.data(), REG_BINARY, damaged.data(), static_cast<DWORD>(damaged.size())),
        ERROR_SUCCESS);
    bed.Pdev().SetTextProperty(PDEVPROP_JOB_NAME, CXString(u"second"));
    // A queue that is up to date runs no step at the next point, so without this the damaged
    // settings would not be read.
    bed.Queue().Invalidate();
    // Command is called directly because Play accepts only S_OK and E_NOTIMPL and would fail the
    // test on the E_FAIL expected here.
    DWORD word = 0;
    DEVOBJ pdevobj{};
    pdevobj.dwSize = sizeof(DEVOBJ);
    pdevobj.pdevOEM = AsPdevOem(&bed.Pdev());
    pdevobj.hPrinter = bed.Printer();
    EXPECT_EQ(bed.Plugin().Command(&pdevobj, PSINJECT_BEGINSTREAM, nullptr, 0, &word), E_FAIL);
    ASSERT_EQ(bed.Reports().size(), 1u);
    EXPECT_NE(bed.Reports().front().find("XDeviceSettings"), std::string::npos) << bed.Reports().front();

    EXPECT_EQ(bed.Queue().GetState(), InsertionQueue::MustRegenerate);
    const std::list<PdlInsertion>& after = bed.Queue().GetInsertions();
    // An ASSERT, since the loop steps through both lists together and a longer new list would run
    // past the end of the old one.
    ASSERT_EQ(after.size(), before.size());
    auto old = before.begin();
    for (const PdlInsertion& record : after) {
        // Records of the failed generation would carry "second" here in place of "first".
        EXPECT_EQ(record.bytes, old->bytes);
        EXPECT_EQ(record.section, old->section);
        EXPECT_EQ(record.emitted, old->emitted);
        ++old;
    }
}

}  // namespace
