// Whole jobs for the tests: a printer definition installed in a fresh state folder, the job's DEVMODE
// built with the plug-in's DevMode requests, a document printed through the simulated core driver
// and the real plug-in (or the core alone), and what reached the spooler.
#pragma once

#include "TestFiles.h"

#include "host/DeviceContext.h"
#include "host/Document.h"
#include "host/PrintJob.h"
#include "host/Trace.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace job {

// The example printer definitions, by folder name.
std::vector<std::string> ExamplePrinters();
std::filesystem::path ExampleFolder(const std::string& name);
// The plug-in module of the build.
std::string PluginPath();

// A copy of an example definition in the folder with its "WorkflowType" printer data changed.
std::filesystem::path DefinitionWithWorkflowType(const std::string& example, const std::filesystem::path& into,
                                                 int workflowType);

// A copy of an example definition in the folder whose device settings say that the driver collates
// (device setting 270 "driver collation supported").
std::filesystem::path DefinitionWithDriverCollation(const std::string& example, const std::filesystem::path& into);

struct Job {
    std::filesystem::path definition;
    std::string settings;  // a job settings file's text; empty: the plug-in's defaults
    host::DocumentStart start;
    host::DeviceOptions options;
    std::shared_ptr<const host::DocumentSource> document = std::make_shared<host::SampleDocument>(2);
    // Changes the job's DEVMODE as the application hands it over (copies, paper ...).
    std::function<void(std::vector<std::uint8_t>&)> adjustDevmode;
    // Before page n of the document (the device context, n from 1).
    std::function<void(host::DeviceContext&, int)> beforePage;
};

struct Printed {
    host::JobResult result;
    std::string stream;  // what the spooler holds for the job
    host::Trace trace;
};

// A job of the example printer definition, with the plug-in's defaults.
Job ExampleJob(const std::string& example);

// Prints the job through the real plug-in; the state folder is the caller's.
std::unique_ptr<Printed> PrintThroughPlugin(const Job& job, const std::filesystem::path& work);
// Prints the job that many times, one document after the other on one device context; the session's
// trace is the first one's.
std::vector<std::unique_ptr<Printed>> PrintDocumentsThroughPlugin(const Job& job, const std::filesystem::path& work,
                                                                  int documents);
// Expects the plug-in to refuse the job before anything of it reaches the printer: the job is
// aborted, or its first insertion fails.
void ExpectNotSent(const Job& job, const std::filesystem::path& work);
// Prints the job through the core alone.
std::unique_ptr<Printed> PrintThroughBareCore(const Job& job);

// A state folder of its own for the test's life.
class StateFolder {
public:
    StateFolder();
    ~StateFolder();
    const testfiles::TempFolder& Folder() const { return folder_; }

private:
    testfiles::TempFolder folder_;
};

// The positions of the texts in the stream, in the order given; npos for a text not found after the
// one before it.
std::vector<std::size_t> InOrder(const std::string& stream, const std::vector<std::string>& texts);

}  // namespace job
