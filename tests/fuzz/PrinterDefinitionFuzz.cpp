// Fuzz target for the printer-definition reader: host::PrinterInstaller::Install over a definition
// folder made from the input. The input holds the folder's files separated by zero bytes, in the
// order printer.json, productdata.json, devicesettings.json, datamodel.json; a file the input does
// not reach is missing. The shared data-model base lies where the examples name it
// ("../../datamodels/base.json").
// Contract: a bad definition ends only in a HostError (which names the file and the member),
// never in another exception or a crash, within the memory limits; a definition that installs
// gives a printer that opens and whose product data reads.
#include "host/PluginModule.h"
#include "host/PrinterInstaller.h"

#include "t2util/ProductDataFile.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "printer definition fuzz: %s\n", what);
    std::abort();
}

const char* const kFiles[] = {"printer.json", "productdata.json", "devicesettings.json", "datamodel.json"};

// The folders of the run: the definition, the shared base beside it as in examples/, and a state
// folder, made anew after a number of installations so that the spooler's tables stay small.
class Folders {
public:
    Folders()
    {
        fs::create_directories(Definition());
        fs::create_directories(root_.Path() / "datamodels");
        fs::copy_file(fs::path(RENPS_SOURCE_DIR) / "examples/datamodels/base.json",
                      root_.Path() / "datamodels/base.json");
        NewState();
    }
    ~Folders() { platform::SetStateDirectory(""); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    fs::path Definition() const { return root_.Path() / "printers/definition"; }

    void Installed()
    {
        if (++installs_ % 200 == 0)
            NewState();
    }

private:
    void NewState()
    {
        const fs::path state = root_.Path() / "state";
        platform::SetStateDirectory("");
        std::error_code ignored;
        fs::remove_all(state, ignored);
        platform::SetStateDirectory(state.string());
    }

    testfiles::TempFolder root_{"renps-fuzz-printer"};
    long installs_ = 0;
};

Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

void CheckInstalled(const host::PrinterInstaller::Installed& installed)
{
    std::u16string name = installed.printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        Broken("an installed printer does not open by its name");
    try {
        ProductDataFile::LoadForPrinter(printer);
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "printer definition fuzz: %s\n", fault.what());
        ClosePrinter(printer);
        Broken("the product data of an installed printer does not read");
    }
    ClosePrinter(printer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Files of the definition may be named by any path from its folder, and are copied. The
    // kernel's files (/proc, /sys) give a size of 0 whatever they hold, so inputs that could name
    // them are left out: the run must not copy the machine's memory.
    for (const char* away : {"proc/", "/proc", "sys/", "/sys"})
        if (input.find(away) != std::string_view::npos)
            return 0;

    Folders& folders = TheFolders();
    std::size_t start = 0;
    for (const char* file : kFiles) {
        const fs::path path = folders.Definition() / file;
        if (start > input.size()) {
            std::error_code ignored;
            fs::remove(path, ignored);
            continue;
        }
        const std::size_t end = std::min(input.find('\0', start), input.size());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data() + start, static_cast<std::streamsize>(end - start));
        if (!out)
            Broken("a definition file cannot be written");
        start = end + 1;
    }

    try {
        const host::PrinterInstaller::Installed installed =
            host::PrinterInstaller::Install(folders.Definition().string());
        CheckInstalled(installed);
        folders.Installed();
    } catch (const host::HostError&) {
    } catch (const std::exception& other) {
        std::fprintf(stderr, "printer definition fuzz: %s\n", other.what());
        Broken("a printer definition ended in an exception that is not a HostError");
    }
    return 0;
}
