#include "host/PrintCommand.h"

#include "host/CoreFeatures.h"
#include "host/FaxClient.h"
#include "host/DriverSession.h"
#include "host/JobSettings.h"
#include "host/OutsideInput.h"
#include "host/Spooler.h"
#include "host/Watermark.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

namespace {

std::string Folder(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Writes every byte, or false with errno.
bool WriteAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(descriptor, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the file to the descriptor; an error text, empty on success.
std::string CopyTo(const std::string& from, int to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return "cannot read the job's data " + Quoted(from) + ": " + std::strerror(errno);
    char buffer[1 << 16];
    std::string fault;
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fault = "cannot read the job's data: " + std::string(std::strerror(errno));
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) {
            fault = std::string("cannot write the printer stream: ") + std::strerror(errno);
            break;
        }
    }
    close(in);
    return fault;
}

// The stream into the output file through a temporary file beside it, renamed at the end.
void WriteOutput(const std::string& dataFile, const std::string& output)
{
    std::string pattern = output + ".partial-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw InputError("cannot write the output " + Quoted(output) + ": " + std::strerror(errno));
    // The output is the user's file, made as any other of theirs (mkstemp keeps it private).
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    std::string fault = CopyTo(dataFile, descriptor);
    if (close(descriptor) != 0 && fault.empty())
        fault = std::string("cannot write the printer stream: ") + std::strerror(errno);
    if (fault.empty() && std::rename(pattern.c_str(), output.c_str()) != 0)
        fault = "cannot move the printer stream to " + Quoted(output) + ": " + std::strerror(errno);
    if (!fault.empty()) {
        unlink(pattern.c_str());
        throw InputError(fault);
    }
}

// Runs the harness and answers its exit status and what it wrote.
int RunHarness(const std::vector<std::string>& arguments, std::string& said)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw PreviewFailed(std::string("cannot run the printer harness: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw PreviewFailed("cannot run the printer harness " + Quoted(arguments[0]) + ": " + std::strerror(spawned));
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Preview(const std::string& dataFile, const std::string& folder)
{
    const std::string harness = PrintCommand::PrinterHarnessPath();
    if (access(harness.c_str(), X_OK) != 0)
        throw PreviewFailed("the printer harness " + Quoted(harness) +
                            " is missing; it is built with the tests (target renps-printer)");
    std::string said;
    const int status = RunHarness({harness, "png", "--out", folder, dataFile}, said);
    if (status != 0)
        throw PreviewFailed("the pages could not be rendered into " + Quoted(folder) + ": " + Printable(said));
    int pages = 0;
    const std::size_t at = said.find("renps-printer: ");
    if (at != std::string::npos)
        pages = std::atoi(said.c_str() + at + 15);
    return pages;
}

// Ends what the print set up, in the platform's order, whatever happened.
struct Teardown {
    DriverSession& session;
    std::unique_ptr<DeviceContext>& dc;
    HANDLE printer = nullptr;
    DWORD job = 0;
    bool done = false;

    void Finish()
    {
        if (job != 0 && printer != nullptr) {
            spooler::DeleteJob(printer, job);
            job = 0;
        }
        if (dc) {
            dc->Close();
            dc.reset();
        }
        session.TearDown();
        done = true;
    }
    ~Teardown()
    {
        if (done)
            return;
        try {
            if (job != 0 && printer != nullptr)
                SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE);
            dc.reset();
        } catch (...) {
        }
    }
};

}  // namespace

std::string PrintCommand::PrinterHarnessPath()
{
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/renps-printer";
}

std::string PrintCommand::Summary(const PrintOutcome& outcome)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", outcome.job.seconds);
    // The C locale's point, whatever the user's locale: the figure is read by scripts too.
    for (char& c : seconds)
        if (c == ',')
            c = '.';
    std::string text = std::to_string(outcome.job.pages) + (outcome.job.pages == 1 ? " page, " : " pages, ") +
                       std::to_string(outcome.job.bytes) + " bytes, " + seconds + " s, " +
                       (outcome.job.diverted ? "diverted" : "direct");
    if (outcome.previewPages > 0)
        text += ", " + std::to_string(outcome.previewPages) + " pages rendered";
    return text;
}

PrintOutcome PrintCommand::Run(const PrintRequest& request, Trace& trace, std::ostream& standardOutput,
                               const Progress& progress)
{
    // Every input is looked at before anything is installed.
    if (request.document.empty() == (request.samplePages <= 0))
        throw InputError("give either a document or --sample with a number of pages");
    std::unique_ptr<DocumentSource> document;
    if (request.samplePages > 0)
        document = std::make_unique<SampleDocument>(request.samplePages);
    else
        document = std::make_unique<TextDocument>(TextDocument::FromFile(request.document));
    if (request.output != "-") {
        RefuseNul(request.output, "the output");
        RequireFolder(Folder(request.output), "the output's folder");
        if (std::filesystem::is_directory(request.output))
            throw InputError("the output " + Quoted(request.output) + " is a folder");
    }
    if (!request.previewFolder.empty())
        RefuseNul(request.previewFolder, "the preview folder");
    FaxClientData fax;
    if (!request.settingsFile.empty())
        fax = FaxClient::Parse(JobSettings::ReadFile(request.settingsFile), request.settingsFile);
    const CoreFeatureTable features = CoreFeaturesOfDefinition(request.printerDefinition);

    DriverSession session(request.pluginPath, trace, features);
    std::unique_ptr<DeviceContext> dc;
    Teardown teardown{session, dc};
    session.SetUp();
    const JobSettings::PreparedJob prepared =
        JobSettings::PrepareJob(*session.Plugin(), request.printerDefinition, request.settingsFile);
    std::vector<std::uint8_t> devmode = JobSettings::MergeJobDevmode(*session.Plugin(), CoreDevmode(features), prepared);

    // The fax client writes the user's data file before the job and hands the plug-in its part once
    // the document has started.
    if (!fax.IsEmpty())
        FaxClient::WriteDataFile(prepared.printerName, fax);
    dc = std::make_unique<DeviceContext>(session, prepared.printerName, std::move(devmode), request.device);
    teardown.printer = dc->Printer();
    PrintOutcome outcome;
    const int pages = document->PageCount(dc->Geometry());
    bool faxRefused = false;
    DocumentStart start;
    start.clientParameters = prepared.entries.clientJobData;
    outcome.job = PlayDocument(*dc, *document, start, [&](int page) {
        if (page == 1 && !FaxClient::SendEscapes(*dc, fax))
            faxRefused = true;
        if (progress)
            progress(page, pages);
        // The application hands over its watermark once the document has started.
        if (page == 1 && prepared.entries.watermark)
            SendWatermark(*dc, {*prepared.entries.watermark, prepared.entries.watermarkFirstPageOnly});
    });
    teardown.job = outcome.job.jobId;
    if (faxRefused) {
        teardown.Finish();
        throw HostError("the plug-in refused the fax recipients of " + Quoted(request.settingsFile));
    }
    if (outcome.job.aborted) {
        teardown.job = 0;  // the spooler dropped it
        teardown.Finish();
        throw JobAborted("the job was aborted: " + outcome.job.abortReason);
    }

    const std::string dataFile = spooler::DataFile(outcome.job.jobId);
    if (request.output == "-") {
        std::FILE* data = std::fopen(dataFile.c_str(), "rb");
        if (data == nullptr)
            throw HostError("cannot read the job's data " + Quoted(dataFile));
        char buffer[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, data)) > 0)
            standardOutput.write(buffer, static_cast<std::streamsize>(got));
        std::fclose(data);
        standardOutput.flush();
        if (!standardOutput)
            throw InputError("cannot write the printer stream to standard output");
    } else {
        WriteOutput(dataFile, request.output);
    }
    std::string previewFault;
    if (!request.previewFolder.empty()) {
        try {
            outcome.previewPages = Preview(dataFile, request.previewFolder);
        } catch (const PreviewFailed& fault) {
            previewFault = fault.what();
        }
    }
    teardown.Finish();
    if (!previewFault.empty())
        throw PreviewFailed(previewFault + " (the printer stream was written)");
    return outcome;
}

}  // namespace host
