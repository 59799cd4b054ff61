// The write path under a job of 100 MB spooled to a file first (the spooling workflow with no usable
// port; the client's send override then sends it to the spooler at its end), the same bytes through
// the core alone straight to the spooler, and cat of the same bytes to the same file system.
#include "JobBench.h"

#include "t2util/LittleEndian.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kJobBytes = 100u * 1024 * 1024;
constexpr std::size_t kEscapeBytes = 60000;  // the pass-through escape counts in 16 bits

// A copy of the basic example printer whose workflow spools first.
std::string SpoolingDefinition(const fs::path& into)
{
    const fs::path examples = fs::path(RENPS_SOURCE_DIR) / "examples";
    const fs::path to = into / "printers" / "spooling";
    fs::create_directories(to);
    fs::create_directories(into / "datamodels");
    for (const fs::directory_entry& entry : fs::directory_iterator(examples / "printers" / "family-8432-basic"))
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(examples / "datamodels" / "base.json", into / "datamodels" / "base.json",
                  fs::copy_options::overwrite_existing);
    std::ifstream in(to / "printer.json");
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = json.find("\"dword\": 1", json.find("\"WorkflowType\""));
    json.replace(at, 10, "\"dword\": 2");
    std::ofstream(to / "printer.json", std::ios::trunc) << json;
    return to.string();
}

// One page whose body is kJobBytes of PostScript comments, handed over by pass-through escapes.
host::JobResult BigJob(host::DeviceContext& dc)
{
    std::string line(98, 'x');
    line.front() = '%';
    line += "\r\n";
    std::vector<std::uint8_t> escape(2 + kEscapeBytes);
    LittleEndian::WriteU16(escape.data(), escape.size(), 0, static_cast<std::uint16_t>(kEscapeBytes));
    for (std::size_t i = 0; i < kEscapeBytes; ++i)
        escape[2 + i] = static_cast<std::uint8_t>(line[i % line.size()]);
    host::JobResult result;
    result.jobId = dc.StartDoc({u"Big", u"S3=printer", 1});
    dc.StartPage();
    for (std::size_t sent = 0; sent < kJobBytes && !dc.Aborted(); sent += kEscapeBytes)
        dc.Escape(19, escape);  // PASSTHROUGH
    dc.EndPage();
    result.aborted = dc.Aborted();
    result.abortReason = dc.AbortReason();
    if (!result.aborted)
        dc.EndDoc();
    else
        dc.AbortDoc();
    result.diverted = dc.Diverted();
    if (const auto job = host::spooler::Job(dc.Printer(), result.jobId))
        result.bytes = job->size;
    return result;
}

struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "renps-bench-XXXXXX").string();
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

void Throughput(benchmark::State& state, bool withPlugin)
{
    Folder folder;
    const std::string definition = SpoolingDefinition(folder.path);
    for (auto _ : state) {
        const bench::Measured measured = bench::InChild([&] { return bench::RunJob(definition, withPlugin, BigJob); });
        if (!measured.ok) {
            state.SkipWithError(measured.failure);
            break;
        }
        state.SetIterationTime(measured.seconds);
        state.counters["MB_per_s"] = static_cast<double>(kJobBytes) / 1e6 / measured.seconds;
        state.counters["stream_MiB"] = static_cast<double>(measured.bytes) / (1024.0 * 1024.0);
    }
}
BENCHMARK_CAPTURE(Throughput, diverted_through_plugin, true)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Throughput, core_alone_to_spooler, false)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// cat of the same number of bytes, from a file to a file in the same temporary file system.
void Cat(benchmark::State& state)
{
    Folder folder;
    const std::string source = folder.path + "/job.prn";
    {
        std::string line(98, 'x');
        line.front() = '%';
        line += "\r\n";
        std::ofstream out(source, std::ios::binary);
        for (std::size_t written = 0; written < kJobBytes; written += line.size())
            out << line;
    }
    const std::string command = "cat '" + source + "' > '" + folder.path + "/copy.prn'";
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cat failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = static_cast<double>(kJobBytes) / 1e6 / seconds;
    }
}
BENCHMARK(Cat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
