// PDL encryption of a 100 MB job: the job's blocks through PDLEncryption into a file (the in-place
// encryption of a spool file) and to a printer of the simulated spooler, in 4096-byte blocks as the
// write path streams a spool file and in 64 KiB blocks; against the openssl command encrypting the
// same bytes (openssl enc -aes-256-cbc -pbkdf2, file to file) in the same run. The counter
// "vs_openssl" is openssl's time over ours: above 1, we are faster.
#include "encryption/PDLEncryption.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/CXString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBodyLength = 100u << 20;

// A fresh state folder with one printer, and the job's bytes in a file, for the whole run.
struct Bench {
    fs::path folder;
    std::string job;
    HANDLE printer = nullptr;
    double opensslSeconds = 0;

    Bench()
    {
        std::string pattern = (fs::temp_directory_path() / "renps-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        platform::SetStateDirectory((folder / "state").string());
        platform::PrinterInstallation installation;
        installation.name = u"Bench";
        installation.port = u"FILE:";
        installation.driverName = u"Example PS";
        platform::InstallPrinter(installation);
        std::u16string name = u"Bench";
        OpenPrinterW(name.data(), &printer, nullptr);

        const std::string uel = "\x1b%-12345X";
        job = uel + "@PJL JOB NAME=\"bench\"\n@PJL ENTER LANGUAGE=POSTSCRIPT\n";
        job.reserve(kBodyLength + 200);
        std::mt19937_64 random(42);
        while (job.size() < kBodyLength) {
            const std::uint64_t word = random();
            job.append(reinterpret_cast<const char*>(&word), sizeof word);
        }
        job += uel + "@PJL EOJ\n" + uel;
        std::ofstream(folder / "job.prn", std::ios::binary) << job;
        std::ofstream(folder / "pass") << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}\n";
    }
    ~Bench()
    {
        ClosePrinter(printer);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::u16string WindowsPath(const char* name) const
    {
        return CXString::FromMultiByte(platform::WindowsPath((folder / name).string()), 65001).str();
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void Encrypt(PDLEncryption& encryption, HANDLE handle, bool toFile, std::size_t blockSize)
{
    const std::string& job = TheBench().job;
    encryption.SetActive(true);
    encryption.SetPassPhrase(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    for (std::size_t at = 0; at < job.size(); at += blockSize) {
        const auto count = static_cast<DWORD>(std::min(blockSize, job.size() - at));
        DWORD written = 0;
        if (encryption.HandleWritePrinter(handle, job.data() + at, count, &written, toFile) != S_OK)
            throw std::runtime_error("a block failed");
    }
    if (encryption.Flush(handle, toFile) != S_OK)
        throw std::runtime_error("the job's end failed");
}

void SetCounters(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheBench().job.size()));
}

void BM_OpensslCommand(benchmark::State& state)
{
    Bench& bench = TheBench();
    const std::string command = "openssl enc -aes-256-cbc -pbkdf2 -pass file:'" + (bench.folder / "pass").string() +
                                "' -in '" + (bench.folder / "job.prn").string() + "' -out '" +
                                (bench.folder / "openssl.out").string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the openssl command failed or is missing");
            return;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    bench.opensslSeconds = seconds / static_cast<double>(state.iterations());
    SetCounters(state);
}

void Report(benchmark::State& state, double seconds)
{
    SetCounters(state);
    const double ours = seconds / static_cast<double>(state.iterations());
    if (TheBench().opensslSeconds > 0)
        state.counters["vs_openssl"] = TheBench().opensslSeconds / ours;
}

void BM_PdlEncryptionToFile(benchmark::State& state)
{
    Bench& bench = TheBench();
    const std::u16string path = bench.WindowsPath("encrypted.prn");
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        PDLEncryption encryption;
        Encrypt(encryption, file, true, static_cast<std::size_t>(state.range(0)));
        CloseHandle(file);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    Report(state, seconds);
}

void BM_PdlEncryptionToPrinter(benchmark::State& state)
{
    Bench& bench = TheBench();
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::u16string name = u"bench";
        DOC_INFO_1W info{name.data(), nullptr, nullptr};
        StartDocPrinterW(bench.printer, 1, reinterpret_cast<LPBYTE>(&info));
        PDLEncryption encryption;
        Encrypt(encryption, bench.printer, false, static_cast<std::size_t>(state.range(0)));
        AbortPrinter(bench.printer);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    Report(state, seconds);
}

}  // namespace

// Wall-clock time throughout: the openssl command's work is not this process's CPU time.
BENCHMARK(BM_OpensslCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PdlEncryptionToFile)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PdlEncryptionToPrinter)
    ->Arg(4096)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
