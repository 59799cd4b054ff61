// The two places a job's blocks go: the spooler (WritePrinter into the job's data) and a temporary
// spool file (WriteFile), in blocks of the size the write path streams with.
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBlock = 4096;

class StateFolder {
public:
    StateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "renps-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        platform::SetStateDirectory(path_);
    }
    ~StateFolder()
    {
        platform::SetStateDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WritePrinterBlocks(benchmark::State& state)
{
    StateFolder folder;
    platform::PrinterInstallation printer;
    printer.name = u"Bench";
    printer.port = u"FILE:";
    printer.driverName = u"Example PS";
    platform::InstallPrinter(printer);
    std::u16string name = u"Bench";
    HANDLE handle = nullptr;
    OpenPrinterW(name.data(), &handle, nullptr);
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info));
    std::vector<char> block(kBlock, 'x');
    for (auto _ : state) {
        DWORD written = 0;
        if (!WritePrinter(handle, block.data(), kBlock, &written) || written != kBlock)
            state.SkipWithError("WritePrinter failed");
    }
    EndDocPrinter(handle);
    ClosePrinter(handle);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(WritePrinterBlocks);

void WriteFileBlocks(benchmark::State& state)
{
    StateFolder folder;
    const std::string path = platform::WindowsPath(folder.Path() + "/spool.prn");
    const std::u16string name(path.begin(), path.end());
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    std::vector<char> block(kBlock, 'x');
    for (auto _ : state) {
        DWORD written = 0;
        if (!WriteFile(file, block.data(), kBlock, &written, nullptr) || written != kBlock)
            state.SkipWithError("WriteFile failed");
    }
    CloseHandle(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(WriteFileBlocks);

}  // namespace
