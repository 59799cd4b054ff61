// renps-print as a user runs it: its inputs, what it refuses and how it says so, and what it leaves
// in the state folder.
#include "TestFiles.h"

#include "host/JobSettings.h"

#include "printer/Expect.h"

#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace {

using namespace DataModelIds;
namespace fs = std::filesystem;

const std::string kDefinition = std::string(RENPS_SOURCE_DIR) + "/examples/printers/family-8432-basic";

struct Outcome {
    int status;
    std::string output;  // standard output and error
};

// Runs renps-print with the arguments (each in single quotes) from the folder.
Outcome RenpsPrint(const std::vector<std::string>& arguments, const fs::path& from)
{
    std::string command = "cd '" + from.string() + "' && '" + RENPS_PRINT_PATH + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    Outcome run{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            run.output += buffer;
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

class RenpsPrintTest : public ::testing::Test {
protected:
    fs::path Settings(const std::string& text)
    {
        const fs::path file = work_.Path() / ("settings" + std::to_string(++count_) + ".txt");
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::string State() const { return (work_.Path() / "state").string(); }
    // The printers installed in the state folder renps-print used.
    std::vector<std::u16string> InstalledPrinters()
    {
        platform::SetStateDirectory(State());
        std::vector<std::u16string> printers = platform::InstalledPrinters();
        platform::SetStateDirectory("");
        return printers;
    }

    testfiles::TempFolder work_;
    int count_ = 0;
};

TEST_F(RenpsPrintTest, WritesIntegerBooleanAndTextSettings)
{
    const fs::path settings = Settings(
        "\xEF\xBB\xBF# written by an editor that marks UTF-8\n"
        "FEAT_COPY_COUNT = 2\n"
        "FEAT_BOOKLET = true\n"
        "FEAT_JOB_NAME = \"Quarterly report\"\n"
        "FEAT_COLOR_MODE = VAL_COLOR_MODE_MONOCHROME\n");
    const std::string out = (work_.Path() / "job.devmode").string();
    const Outcome run = RenpsPrint({"--quiet", "--state", State(), "--printer", kDefinition, "--settings",
                                    settings.string(), "--devmode-out", out},
                                   work_.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(out, std::ios::binary);
    std::vector<std::uint8_t> devmode((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    const AttributeBytesIndexedList read =
        host::JobSettings::Read(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size());
    EXPECT_EQ(read.GetIntegerValue(AttributeBytesFeatureId(FEAT_COPY_COUNT)), 2);
    EXPECT_TRUE(read.GetBooleanValue(AttributeBytesFeatureId(FEAT_BOOKLET)));
    EXPECT_EQ(read.GetStringValue(AttributeBytesFeatureId(FEAT_JOB_NAME)), CXString(u"Quarterly report"));
    EXPECT_EQ(read.GetOptionValue(AttributeBytesFeatureId(FEAT_COLOR_MODE)), VAL_COLOR_MODE_MONOCHROME);

    // The state database's file alone holds the install once renps-print has ended.
    const fs::path wal = fs::path(State()) / "state.db-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
}

TEST_F(RenpsPrintTest, ABadSettingsFileIsRefusedAndInstallsNothing)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a value of the wrong type", "FEAT_COLOR_MODE = VAL_COLOR_MODE_MONOCHROME\nFEAT_COPY_COUNT = many\n",
         ":2: FEAT_COPY_COUNT takes a whole number"},
        {"a value of another feature", "FEAT_COLOR_MODE = VAL_DRAFT_MODE_ON\n",
         ":1: the value VAL_DRAFT_MODE_ON belongs to FEAT_DRAFT_MODE, not to FEAT_COLOR_MODE"},
        {"a feature twice", "FEAT_COPY_COUNT = 1\nFEAT_COPY_COUNT = 2\n", ":2: FEAT_COPY_COUNT is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = Settings(c.text);
        const Outcome run = RenpsPrint(
            {"--quiet", "--state", State(), "--printer", kDefinition, "--settings", settings.string()}, work_.Path());
        EXPECT_EQ(run.status, 4) << run.output;
        EXPECT_NE(run.output.find("renps-print: " + settings.string() + c.message), std::string::npos) << run.output;
        EXPECT_TRUE(InstalledPrinters().empty());
    }
}

TEST_F(RenpsPrintTest, MessagesAboutAFolderNameTheFolder)
{
    const fs::path notAFolder = work_.Path() / "file";
    std::ofstream(notAFolder) << "x";
    const fs::path settings = Settings("FEAT_COPY_COUNT = 1\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"no such printer definition",
         {"--printer", (work_.Path() / "none").string(), "--settings", settings.string()},
         "the printer definition folder \"" + (work_.Path() / "none").string() + "\" does not exist"},
        {"a printer definition that is a file",
         {"--printer", notAFolder.string(), "--settings", settings.string()},
         "the printer definition folder \"" + notAFolder.string() + "\" is not a folder"},
        {"a state folder that is a file",
         {"--state", notAFolder.string()},
         "the state folder \"" + notAFolder.string() + "\" is not a folder"},
        {"a settings file that is a folder",
         {"--printer", kDefinition, "--settings", work_.String()},
         "the settings file \"" + work_.String() + "\" is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--quiet"};
        if (c.arguments.front() != "--state")
            arguments.insert(arguments.end(), {"--state", State()});
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = RenpsPrint(arguments, work_.Path());
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST_F(RenpsPrintTest, ARelativePluginPathIsThatFile)
{
    // From a folder without it, "renps.dll" is no plug-in, though one lies beside the program.
    const Outcome elsewhere = RenpsPrint({"--quiet", "--state", State(), "--plugin", "renps.dll"}, work_.Path());
    EXPECT_EQ(elsewhere.status, 1) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find((work_.Path() / "renps.dll").string()), std::string::npos) << elsewhere.output;

    const fs::path folder = fs::path(RENPS_PRINT_PATH).parent_path();
    const Outcome beside = RenpsPrint({"--quiet", "--state", State(), "--plugin", "./renps.dll"}, folder);
    EXPECT_EQ(beside.status, 0) << beside.output;
    const Outcome bare = RenpsPrint({"--quiet", "--state", State(), "--plugin", "renps.dll"}, folder);
    EXPECT_EQ(bare.status, 0) << bare.output;
}

// ---- printing a document

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(RenpsPrintTest, HelpListsTheExitStatus)
{
    const Outcome run = RenpsPrint({"--help"}, work_.Path());
    EXPECT_EQ(run.status, 0);
    for (const char* line : {"Exit status:", "4  an input cannot be used", "5  the job was aborted",
                             "6  the pages could not be rendered"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line;
}

TEST_F(RenpsPrintTest, InputsThatCannotBeUsedAreRefusedBeforeAnythingIsInstalled)
{
    const fs::path latin1 = work_.Path() / "latin1.txt";
    std::ofstream(latin1, std::ios::binary) << "caf\xE9\n";
    const fs::path document = work_.Path() / "letter.txt";
    std::ofstream(document, std::ios::binary) << "Dear reader\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {"a missing document", {(work_.Path() / "none.txt").string(), "-o", (work_.Path() / "out.prn").string()}, 4,
         "the document \"" + (work_.Path() / "none.txt").string() + "\" does not exist"},
        {"a document that is not UTF-8", {latin1.string(), "-o", (work_.Path() / "out.prn").string()}, 4,
         latin1.string() + "\" (line 1): not UTF-8 text"},
        {"an output in a missing folder", {document.string(), "-o", (work_.Path() / "no" / "out.prn").string()}, 4,
         "the output's folder \"" + (work_.Path() / "no").string() + "\" does not exist"},
        {"an output that is a folder", {document.string(), "-o", work_.String()}, 4, "is a folder"},
        {"a document and the sample", {document.string(), "--sample", "2"}, 2, "excludes"},
        {"an output without a document", {"-o", (work_.Path() / "out.prn").string()}, 2, "need a document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--state", State(), "--printer", kDefinition};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = RenpsPrint(arguments, work_.Path());
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(InstalledPrinters().empty());
        EXPECT_FALSE(fs::exists(work_.Path() / "out.prn"));
    }
}

// fakeplugin.dll: a plug-in that answers as the platform documents (below).
std::string FakePlugin();

TEST_F(RenpsPrintTest, AFailedJobLeavesTheOutputAsItWas)
{
    // The spooler cannot keep the job's data: the job fails once the printer is set up.
    fs::create_directories(fs::path(State()) / "spool");
    std::ofstream(fs::path(State()) / "spool" / "jobs") << "not a folder";
    const fs::path out = work_.Path() / "out.prn";
    std::ofstream(out, std::ios::binary) << "an earlier job";
    const Outcome run = RenpsPrint(
        {"--state", State(), "--plugin", FakePlugin(), "--printer", kDefinition, "--sample", "1", "-o", out.string()},
        work_.Path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("the spooler refused to start the document"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(out), "an earlier job");
    for (const fs::directory_entry& entry : fs::directory_iterator(work_.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

// ---- printing through a plug-in that answers as the platform documents (fakeplugin.dll), so that
// renps-print's own work is tested whatever the real plug-in can do yet; the real plug-in's jobs
// through renps-print are tests/job's

std::string FakePlugin()
{
    return (fs::path(RENPS_PRINT_PATH).parent_path() / "fakeplugin.dll").string();
}

TEST_F(RenpsPrintTest, PrintsASampleJobWritesItsStreamAndRendersItsPages)
{
    const fs::path out = work_.Path() / "sample.prn";
    const fs::path pages = work_.Path() / "pages";
    const Outcome run = RenpsPrint({"--state", State(), "--plugin", FakePlugin(), "--printer", kDefinition, "--sample",
                                    "2", "-o", out.string(), "--preview", pages.string()},
                                   work_.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string stream = ReadFile(out);
    EXPECT_NE(run.output.find("renps-print: 2 pages, " + std::to_string(stream.size()) + " bytes, "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" s, direct, 2 pages rendered\n"), std::string::npos) << run.output;
    EXPECT_PRINTS(stream, 2);
    EXPECT_TRUE(fs::is_regular_file(pages / "page-1.png"));
    EXPECT_TRUE(fs::is_regular_file(pages / "page-2.png"));
    // The job is gone from the spooler once its stream is written.
    EXPECT_TRUE(fs::is_empty(fs::path(State()) / "spool" / "jobs"));
}

TEST_F(RenpsPrintTest, PrintsATextDocumentFromStandardInputToStandardOutput)
{
    const std::string command = "cd '" + work_.String() + "' && printf 'one\\ftwo\\n' | '" + RENPS_PRINT_PATH +
                                "' --quiet --state '" + State() + "' --plugin '" + FakePlugin() + "' --printer '" +
                                kDefinition + "' - > stream.prn";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string stream = ReadFile(work_.Path() / "stream.prn");
    EXPECT_NE(stream.find("%%Title: standard input"), std::string::npos);
    EXPECT_NE(stream.find("(one) show"), std::string::npos);
    EXPECT_PRINTS(stream, 2);
}

TEST_F(RenpsPrintTest, TheSummarySaysWhenTheJobWasSpooledFirst)
{
    setenv("RENPS_FAKE_PLUGIN", "divert", 1);
    const Outcome run = RenpsPrint({"--state", State(), "--plugin", FakePlugin(), "--printer", kDefinition, "--sample",
                                    "1", "-o", (work_.Path() / "out.prn").string()},
                                   work_.Path());
    unsetenv("RENPS_FAKE_PLUGIN");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" s, diverted\n"), std::string::npos) << run.output;
    EXPECT_PRINTS(ReadFile(work_.Path() / "out.prn"), 1);
}

TEST_F(RenpsPrintTest, AJobWhoseOutputIsRefusedIsAbortedAndWritesNothing)
{
    setenv("RENPS_FAKE_PLUGIN", "refuse-writes", 1);
    const fs::path out = work_.Path() / "out.prn";
    const Outcome run = RenpsPrint(
        {"--state", State(), "--plugin", FakePlugin(), "--printer", kDefinition, "--sample", "1", "-o", out.string()},
        work_.Path());
    unsetenv("RENPS_FAKE_PLUGIN");
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find("renps-print: the job was aborted: the plug-in's WritePrinter answered E_FAIL"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(out));
    for (const fs::directory_entry& entry : fs::directory_iterator(work_.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

}  // namespace
