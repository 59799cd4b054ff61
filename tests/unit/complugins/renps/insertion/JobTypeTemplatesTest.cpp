// The job-type templates and the job patch: the templates' exact lines where the printer's job log
// shows them, and every template run by Ghostscript after the job patch against the resident
// RRCustomProcs: what setjobtype is handed (the passcode in its field, the job name, "unnamed"), the
// flush after an error, a passcode longer than the field, the job type set once; and the patch's own
// procedures: its defaults, the envelope forcing, the print-with jobs and the colour sliders.
#include "PsProcResources.h"

#include "renps/insertion/FeatureBlocks.h"
#include "renps/insertion/JobTypePostScriptTemplates.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kJobPatchResource = 108;

std::string Text(const CXString& text)
{
    return text.ToUtf8();
}

std::string Indent(int tabs)
{
    return std::string(static_cast<std::size_t>(tabs), '\t') + "   ";
}

// The job patch, the job's name, the template and a line that shows the job went on after it.
std::string TemplateJob(const std::string& text, const std::string& jobName = "Report")
{
    return JobAround(PsProcResource(kJobPatchResource) + "\nuserdict /talvo$jobname (" + jobName + ") put\n" + text +
                     "(AFTER) =\n");
}

std::vector<std::string> Operands(const printer::RunResult& run, const char* name)
{
    std::vector<std::string> all;
    for (const printer::Call& call : run.CallsOf(name)) {
        std::string joined;
        for (const std::string& operand : call.operands)
            joined += (joined.empty() ? "" : " ") + operand;
        all.push_back(joined);
    }
    return all;
}

TEST(JobTypeTemplates, LinesAndIndentation)
{
    EXPECT_EQ(Text(SavedPrintTemplate),
              "talvo$pagedevice /DeferredMediaSelection true put\n" + Indent(16) + "mark {\n" + Indent(16) +
                  "talvo$set_job_type {\n" + Indent(16) + "talvo$validate_jobname\n" + Indent(16) +
                  "talvo$jobname 2 /RRCustomProcs /ProcSet findresource /setjobtype get exec\n" + Indent(16) +
                  "userdict /talvo$set_job_type false put\n" + Indent(16) + "} if\n" + Indent(16) +
                  "} stopped cleartomark\n");
    EXPECT_EQ(Text(ColorAccessTemplate), "   mark {\n" + Indent(16) +
                                             "%s /RRCustomProcs /ProcSet findresource /validatecoloraccess get exec\n" +
                                             Indent(16) + "} stopped cleartomark\n");
    EXPECT_EQ(Text(SmoothingOffTemplate), "false /RRCustomProcs /ProcSet findresource /setforceinterpolate get exec\n" +
                                              Indent(18) +
                                              "talvo$pageSizeDone {talvo$pagedevice talvo$setpagedevice} if\n" +
                                              Indent(18) + "userdict /talvo$smoothingDone true put\n");
    EXPECT_EQ(Text(SmoothingOnTemplate).substr(0, 5), "true ");
    EXPECT_NE(Text(SmoothingOnTemplate).find("\n" + Indent(17) + "talvo$pageSizeDone"), std::string::npos);

    // The passcode field of four and six digits, the set-up calls and their indentation.
    const std::string secure4 = Text(SecurePrintTemplate4);
    EXPECT_EQ(secure4.substr(0, secure4.find('\n') + 1), "talvo$pagedevice /DeferredMediaSelection true put\n");
    EXPECT_NE(secure4.find("\n" + Indent(17) + "userdict /talvo$jobpassword <%s> put\n"), std::string::npos);
    EXPECT_NE(secure4.find(Indent(17) + "dup 0 (0000) putinterval\n" + Indent(17) +
                           "dup talvo$jobpassword dup length 4 sub neg exch putinterval\n" + Indent(17) +
                           "dup 4 talvo$jobname putinterval\n" + Indent(17) +
                           "3 /RRCustomProcs /ProcSet findresource /setjobtype get exec\n"),
              std::string::npos);
    EXPECT_NE(Text(SecurePrintTemplate6).find("dup 0 (000000) putinterval\n"), std::string::npos);
    EXPECT_NE(Text(PersonalSavedPrintTemplate6).find(Indent(18) + "11 /RRCustomProcs"), std::string::npos);
    EXPECT_EQ(Text(PrintWithTemplate).substr(0, 2), " t");
    EXPECT_EQ(Text(PrintWithPasscodeTemplate).substr(0, 2), " t");
    EXPECT_NE(Text(PrintWithTemplate)
                  .find("userdict /talvo$printWithJobType true put\n" + Indent(16) +
                        "userdict /talvo$set_job_type false put\n"),
              std::string::npos);
    EXPECT_EQ(Text(ProofPrintTemplate).substr(0, 50), "talvo$pagedevice /DeferredMediaSelection false put");
    for (const CXString* text : {&SecurePrintTemplate4, &ProofPrintTemplate, &PersonalPrintTemplate,
                                 &SmoothingOnTemplate, &ColorAccessTemplate}) {
        ASSERT_FALSE(text->IsEmpty());
        EXPECT_EQ(text->str().back(), u'\n');
    }
}

TEST(JobTypeTemplates, PasscodeHexIsCutToTheField)
{
    struct Case {
        const char* name;
        const char16_t* passcode;
        int field;
        const char* hex;
    };
    const Case cases[] = {
        {"four digits", u"1234", 4, "31323334"},
        {"two digits", u"12", 4, "3132"},
        {"five digits keep their last four", u"12345", 4, "32333435"},
        {"twelve digits in the six-digit field", u"123456789012", 6, "373839303132"},
        {"six digits", u"123456", 6, "313233343536"},
        {"empty", u"", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(HexEncodeTemplatePasscode(CXString(c.passcode), c.field, 0)), c.hex);
    }
}

TEST(JobTypeTemplates, EveryTemplateRunsAfterTheJobPatch)
{
    const std::string pin = "0012";
    struct Case {
        const char* name;
        std::string text;
        const char* procedure;
        std::vector<std::string> operands;
    };
    const auto secure = [](const CXString& format, const char16_t* passcode, int field) {
        return Text(CXString::Formatted(format.c_str(), HexEncodeTemplatePasscode(CXString(passcode), field, 0)));
    };
    const std::string password = "userdict /talvo$jobpassword <3132> put\n";
    const std::vector<Case> cases = {
        {"secure, four digits", secure(SecurePrintTemplate4, u"1234", 4), "setjobtype", {"(1234Report) 3"}},
        {"secure, two digits padded", secure(SecurePrintTemplate4, u"12", 4), "setjobtype", {"(0012Report) 3"}},
        {"secure, six-digit field", secure(SecurePrintTemplate6, u"12", 6), "setjobtype", {"(000012Report) 3"}},
        {"secure, five digits: the last four",
         secure(SecurePrintTemplate4, u"12345", 4),
         "setjobtype",
         {"(2345Report) 3"}},
        {"secure, eight digits in the six-digit field",
         secure(SecurePrintTemplate6, u"12345678", 6),
         "setjobtype",
         {"(345678Report) 3"}},
        {"proof", Text(ProofPrintTemplate), "setjobtype", {"(Report) 1"}},
        {"personal", Text(PersonalPrintTemplate), "setjobtype", {"(Report) 6"}},
        {"personal saved, four", secure(PersonalSavedPrintTemplate4, u"4321", 4), "setjobtype", {"(4321Report) 11"}},
        {"personal saved, six", secure(PersonalSavedPrintTemplate6, u"654321", 6), "setjobtype", {"(654321Report) 11"}},
        {"saved", Text(SavedPrintTemplate), "setjobtype", {"(Report) 2"}},
        {"print with", Text(PrintWithTemplate), "setjobtype", {"(Report) 12"}},
        {"print with passcode", password + Text(PrintWithPasscodeTemplate), "setjobtype", {"(0012Report) 12"}},
        {"colour access (the PIN as a number)",
         Text(CXString::Formatted(ColorAccessTemplate.c_str(), CXString::FromAscii(pin))),
         "validatecoloraccess",
         {"12"}},
        {"smoothing off", Text(SmoothingOffTemplate), "setforceinterpolate", {"false"}},
        {"smoothing on", Text(SmoothingOnTemplate), "setforceinterpolate", {"true"}},
        {"the job type is set once", Text(SavedPrintTemplate) + Text(ProofPrintTemplate), "setjobtype", {"(Report) 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const printer::RunResult run = printer::RunStream(TemplateJob(c.text));
        EXPECT_TRUE(run.Clean()) << run.Describe();
        EXPECT_EQ(run.pages, 1) << run.Describe();
        EXPECT_NE(run.output.find("AFTER"), std::string::npos) << run.Describe();
        EXPECT_EQ(Operands(run, c.procedure), c.operands);
    }
}

TEST(JobTypeTemplates, BlankJobNamesBecomeUnnamed)
{
    const printer::RunResult run = printer::RunStream(TemplateJob(Text(PersonalPrintTemplate), "   "));
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(Operands(run, "setjobtype"), std::vector<std::string>{"(unnamed) 6"});
    const printer::RunResult leading = printer::RunStream(TemplateJob(Text(ProofPrintTemplate), "  Q3"));
    EXPECT_EQ(Operands(leading, "setjobtype"), std::vector<std::string>{"(Q3) 1"});
}

// A passcode the field cannot hold used to fail in the printer, which then threw the rest of the
// job away without a word: the flush is what the template does after a real error, and the passcode
// cut keeps it from firing.
TEST(JobTypeTemplates, AnErrorInTheCallDiscardsTheRestOfTheJob)
{
    const std::string uncut =
        Text(CXString::Formatted(SecurePrintTemplate4.c_str(), HexEncodeText(CXString(u"12345"), 0)));
    const printer::RunResult run = printer::RunStream(TemplateJob(uncut));
    EXPECT_EQ(run.pages, 0) << run.Describe();
    EXPECT_EQ(run.output.find("AFTER"), std::string::npos) << run.Describe();
    EXPECT_TRUE(run.CallsOf("setjobtype").empty());

    const std::string cut =
        Text(CXString::Formatted(SecurePrintTemplate4.c_str(), HexEncodeTemplatePasscode(CXString(u"12345"), 4, 0)));
    EXPECT_PRINTS(TemplateJob(cut), 1);
}

TEST(JobPatch, IsAFeatureBlockThatDefinesTheJobsNames)
{
    const std::string patch = PsProcResource(kJobPatchResource);
    ASSERT_FALSE(patch.empty());
    EXPECT_EQ(patch.substr(0, 36), "[{\n%%BeginFeature: *JobPatchFile 1\n%");
    EXPECT_NE(patch.find("%%EndFeature\n} stopped cleartomark"), std::string::npos);
    EXPECT_EQ(patch.find('\0'), std::string::npos);

    const std::string probe = patch + R"(
talvo$pagedevice /PageSize get ==
talvo$pagedevice /ProcessColorModel get ==
talvo$jobname == talvo$jobpassword length == talvo$jog == talvo$jobs ==
talvo$set_job_type == talvo$useAdvancedSetup == talvo$printWithJobType == talvo$pm_job ==
talvo$Intent length == talvo$Lightness ==
)";
    const printer::RunResult run = printer::RunStream(JobAround(probe));
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.output,
              "[612 792]\n/DeviceCMYK\n(unnamed)\n0\n3\n[0]\ntrue\ntrue\nfalse\nfalse\n7\n[0 0 0 0 0 0 0]\n");
}

TEST(JobPatch, SetPageDeviceForcesEnvelopesOnceAndRunsThePrintWithJobs)
{
    const std::string probe = PsProcResource(kJobPatchResource) + R"(
talvo$env
talvo$pagedevice talvo$setpagedevice
talvo$pagedevice /MediaClass get ==
talvo$pagedevice talvo$setpagedevice
talvo$pagedevice /MediaClass get ==
userdict /talvo$customPageSize true put
userdict /talvo$printWithJobType true put userdict /talvo$jobs [3 7] put
talvo$pagedevice talvo$setpagedevice
talvo$jobs length ==
)";
    const printer::RunResult run = printer::RunStream(JobAround(probe));
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.pages, 1);
    EXPECT_EQ(run.output, "(Envelope)\nnull\n0\n");
    EXPECT_EQ(Operands(run, "setcustomflag"), (std::vector<std::string>{"false", "false", "true"}));
    EXPECT_EQ(Operands(run, "printwith"), (std::vector<std::string>{"3", "7"}));
}

TEST(JobPatch, ColourSlidersFillTheTransformsByChannel)
{
    const std::string sliders = PsProcResource(kJobPatchResource) + R"(
userdict /talvo$Lightness [0 30 60 90 0 0 0] put
userdict /talvo$CyanRed [0 0 0 0 0 15 30] put
userdict /talvo$Intent [() (a) (b) (c) (d) (e) (f)] put
talvo$pagedevice talvo$setpagedevice
talvo$Transform /ImageRGB get dup /Lightness get == /Intent get ==
talvo$Transform /TintImageCMYK get /CastCyan get ==
talvo$Transform length ==
userdict /talvo$useAdvancedSetup false put
talvo$invokeColorSliders
talvo$Transform /ImageRGB get dup /talvo$channel get == dup /Lightness get == /Intent known ==
talvo$Transform /TintImageCMYK get /Lightness known ==
talvo$Transform /GraphicCMYK get /Lightness known ==
)";
    const printer::RunResult run = printer::RunStream(JobAround(sliders));
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.output, "2.0\n(b)\n-1.0\n12\n0\n0.0\nfalse\nfalse\nfalse\n");
}

TEST(JobPatch, TheInstallProcedureTurnsFlippedPages)
{
    // A printer of the maker's older models knows a name of P40PS to P99PS.
    const std::string job = "userdict /P55PS true put\n" + PsProcResource(kJobPatchResource) + R"(
talvo$pm_job ==
userdict /talvo$flip true put
<</PageSize [595 842]>> talvo$pagedevice copy talvo$setpagedevice
0 0 100 100 rectfill showpage
)";
    printer::RunOptions options;
    options.device = "bbox";
    const printer::RunResult run = printer::RunStream(job, options);
    EXPECT_TRUE(run.Clean()) << run.Describe();
    EXPECT_EQ(run.output, "true\n");
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NEAR(run.boxes[0].left, 495, 1);
    EXPECT_NEAR(run.boxes[0].bottom, 742, 1);
    EXPECT_NEAR(run.boxes[0].right, 595, 1);
    EXPECT_NEAR(run.boxes[0].top, 842, 1);
}

}  // namespace
