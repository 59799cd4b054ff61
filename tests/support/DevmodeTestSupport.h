// Support for the DEVMODE access tests: printers whose drivers have given capability words, in a
// fresh state folder, the DEVMODE images they read (DevmodeImage.h) and data models to hand a
// feature manager to.
#pragma once

#include "DevmodeImage.h"
#include "TestFiles.h"

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ApplicationFeatureServicesBase;
class DataModelManager;
class DataSource;

// Capability words: kind bits, core bits and colour bits together.
namespace capability {
constexpr std::uint64_t kPostScript = 0x200;
constexpr std::uint64_t kPcl5 = 0x80;
constexpr std::uint64_t kPcl6 = 0x40;
constexpr std::uint64_t kPostScriptCore = 0x2;
constexpr std::uint64_t kPageOrientationCore = 0x4;
constexpr std::uint64_t kUnidrvCore = 0x8;
constexpr std::uint64_t kColor800 = 0x800;
constexpr std::uint64_t kColor1000 = 0x1000;
// The usual PostScript printer and the usual PCL printers.
constexpr std::uint64_t kPsColor = kPostScript | kPostScriptCore | kColor800;
constexpr std::uint64_t kPsNegative = kPostScript | kPostScriptCore | kColor1000;
constexpr std::uint64_t kPcl5Color = kPcl5 | kUnidrvCore | kColor800;
constexpr std::uint64_t kPcl5Mono = kPcl5 | kUnidrvCore;
constexpr std::uint64_t kPcl6Color = kPcl6 | kUnidrvCore | kColor800;
}  // namespace capability

// Printers in a fresh state folder, one per capability word, closed and the folder restored at the end.
class DevmodeTestPrinters {
public:
    DevmodeTestPrinters();
    ~DevmodeTestPrinters();
    DevmodeTestPrinters(const DevmodeTestPrinters&) = delete;
    DevmodeTestPrinters& operator=(const DevmodeTestPrinters&) = delete;

    // An open handle of a printer whose driver has this capability word ("XDriverCapability").
    HANDLE Printer(std::uint64_t capabilityWord);

private:
    testfiles::TempFolder state_{"renps-devmode"};
    std::map<std::uint64_t, HANDLE> printers_;
};

// Data models for the tests that hand a feature manager to a data model.

// A file of the repository, found from this file's place.
std::filesystem::path RepositoryFile(const std::string& relative);

// A document-settings data model over a data file (a POSIX path), populated from the sources, as the
// plug-in reaches the data-model library; services (not owned) may be null.
std::unique_ptr<DataModelManager> PopulatedDataModel(const std::filesystem::path& file,
                                                     const std::vector<DataSource*>& sources,
                                                     ApplicationFeatureServicesBase* services = nullptr);
