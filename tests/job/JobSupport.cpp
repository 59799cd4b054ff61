#include "JobSupport.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/JobSettings.h"
#include "host/Spooler.h"
#include "host/Watermark.h"

#include "platform/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace job {

namespace fs = std::filesystem;

std::vector<std::string> ExamplePrinters()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(RENPS_SOURCE_DIR) / "examples" / "printers"))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path ExampleFolder(const std::string& name)
{
    return fs::path(RENPS_SOURCE_DIR) / "examples" / "printers" / name;
}

std::string PluginPath()
{
    return (testfiles::BinaryFolder() / "renps.dll").string();
}

fs::path DefinitionWithWorkflowType(const std::string& example, const fs::path& into, int workflowType)
{
    const fs::path from = ExampleFolder(example);
    const fs::path to = into / (example + "-workflow-" + std::to_string(workflowType));
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
    // The data-model base file is named relative to the examples.
    fs::create_directories(into / "datamodels");
    fs::copy_file(fs::path(RENPS_SOURCE_DIR) / "examples" / "datamodels" / "base.json", into / "datamodels" / "base.json",
                  fs::copy_options::overwrite_existing);
    std::ifstream in(to / "printer.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::string key = "\"name\": \"WorkflowType\",";
    const std::size_t at = json.find(key);
    const std::size_t value = json.find("\"dword\": ", at);
    if (at == std::string::npos || value == std::string::npos)
        throw std::runtime_error("the definition " + example + " has no WorkflowType");
    const std::size_t end = json.find_first_not_of("0123456789", value + 9);
    json.replace(value + 9, end - (value + 9), std::to_string(workflowType));
    // "../../datamodels/base.json" from the copy's folder two levels below into.
    const std::string base = "\"../../datamodels/base.json\"";
    if (const std::size_t found = json.find(base); found != std::string::npos)
        json.replace(found, base.size(), "\"../datamodels/base.json\"");
    std::ofstream(to / "printer.json", std::ios::binary | std::ios::trunc) << json;
    return to;
}

fs::path DefinitionWithDriverCollation(const std::string& example, const fs::path& into)
{
    const fs::path to = DefinitionWithWorkflowType(example, into, 1);
    std::ofstream(to / "devicesettings.json", std::ios::binary | std::ios::trunc)
        << "{\n  \"formatVersion\": 1,\n  \"settings\": {\n    \"FEAT_DEVICE_SETTINGS\": {\n      \"list\": {\n"
           "        \"270\": {\"option\": \"VAL_DRIVER_COLLATION_SUPPORTED\"}\n      }\n    }\n  }\n}\n";
    return to;
}

Job ExampleJob(const std::string& example)
{
    Job job;
    job.definition = ExampleFolder(example);
    return job;
}

void ExpectNotSent(const Job& job, const fs::path& work)
{
    try {
        const auto printed = PrintThroughPlugin(job, work);
        EXPECT_TRUE(printed->result.aborted);
        EXPECT_EQ(printed->stream.find("%!PS-Adobe"), std::string::npos) << printed->stream.substr(0, 2000);
    } catch (const std::exception& fault) {
        EXPECT_NE(std::string(fault.what()).find("PSINJECT_BEGINSTREAM"), std::string::npos) << fault.what();
    }
}

std::unique_ptr<Printed> PrintThroughPlugin(const Job& job, const fs::path& work)
{
    return std::move(PrintDocumentsThroughPlugin(job, work, 1).front());
}

std::vector<std::unique_ptr<Printed>> PrintDocumentsThroughPlugin(const Job& job, const fs::path& work, int documents)
{
    std::vector<std::unique_ptr<Printed>> printed;
    host::Trace trace;
    std::string settingsFile;
    if (!job.settings.empty()) {
        settingsFile = (work / "settings.txt").string();
        std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << job.settings;
    }
    const host::CoreFeatureTable features = host::CoreFeaturesOfDefinition(job.definition.string());
    host::DriverSession session(PluginPath(), trace, features);
    session.SetUp();
    const host::JobSettings::PreparedJob prepared =
        host::JobSettings::PrepareJob(*session.Plugin(), job.definition.string(), settingsFile);
    std::vector<std::uint8_t> devmode =
        host::JobSettings::MergeJobDevmode(*session.Plugin(), host::CoreDevmode(features), prepared);
    if (job.adjustDevmode)
        job.adjustDevmode(devmode);
    {
        host::DeviceContext dc(session, prepared.printerName, std::move(devmode), job.options);
        for (int document = 0; document < documents; ++document) {
            auto one = std::make_unique<Printed>();
            // The settings file's job entries, as renps-print hands them over.
            host::DocumentStart start = job.start;
            if (start.clientParameters.empty())
                start.clientParameters = prepared.entries.clientJobData;
            one->result = host::PlayDocument(dc, *job.document, start, [&](int page) {
                if (page == 1 && prepared.entries.watermark)
                    host::SendWatermark(dc, {*prepared.entries.watermark, prepared.entries.watermarkFirstPageOnly});
                if (job.beforePage)
                    job.beforePage(dc, page);
            });
            if (!one->result.aborted)
                one->stream = host::spooler::ReadData(one->result.jobId);
            printed.push_back(std::move(one));
        }
        dc.Close();
    }
    session.TearDown();
    // The session's trace goes with the first document.
    printed.front()->trace = std::move(trace);
    return printed;
}

std::unique_ptr<Printed> PrintThroughBareCore(const Job& job)
{
    auto printed = std::make_unique<Printed>();
    const host::BareJob bare = host::PrepareBareJob(job.definition.string());
    host::DriverSession session(host::DriverSession::NoPlugin{}, printed->trace,
                                host::CoreFeaturesOfDefinition(job.definition.string()));
    host::DeviceContext dc(session, bare.printerName, bare.devmode, job.options);
    printed->result = host::PlayDocument(dc, *job.document, job.start, [&](int page) {
        if (job.beforePage)
            job.beforePage(dc, page);
    });
    if (!printed->result.aborted)
        printed->stream = host::spooler::ReadData(printed->result.jobId);
    dc.Close();
    return printed;
}

StateFolder::StateFolder()
{
    platform::SetStateDirectory(folder_.String());
}

StateFolder::~StateFolder()
{
    platform::SetStateDirectory("");
}

std::vector<std::size_t> InOrder(const std::string& stream, const std::vector<std::string>& texts)
{
    std::vector<std::size_t> positions;
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = from == std::string::npos ? std::string::npos : stream.find(text, from);
        positions.push_back(at);
        from = at == std::string::npos ? std::string::npos : at + text.size();
    }
    return positions;
}

}  // namespace job
