// Support for the DEVMODE access tests: printers whose drivers have given capability words, in a
// fresh state folder, and DEVMODE buffers of exact size (so that a stray access shows under the
// sanitizer) with a core driver's private part laid out by the test.
#pragma once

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

// A DEVMODE buffer of exactly the bytes it is given.
class DevmodeBuffer {
public:
    // A DEVMODEW (dmSize 220, the given dmDriverExtra) followed by driverExtra zero bytes, with
    // dmFields 0 and the rest of the public part zero.
    explicit DevmodeBuffer(std::size_t driverExtra);
    // The bytes as they are, sizes and all.
    explicit DevmodeBuffer(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    DEVMODEW* Get() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

    std::uint16_t U16(std::size_t offset) const;
    void SetU16(std::size_t offset, std::uint16_t value);
    std::uint32_t U32(std::size_t offset) const;
    void SetU32(std::size_t offset, std::uint32_t value);
    // Words of the core driver's private part, from its start (dmSize).
    std::uint16_t Private(std::size_t offset) const { return U16(DevModeOffset::End + offset); }
    void SetPrivate(std::size_t offset, std::uint16_t value) { SetU16(DevModeOffset::End + offset, value); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A PostScript core's DEVMODE: private part of privateSize bytes, announcing declaredSize (the real
// size unless a test lies).
DevmodeBuffer PostScriptCoreDevmode(std::size_t privateSize, std::uint16_t declaredSize);
// The same for the Unidrv core (size word at 8).
DevmodeBuffer UnidrvCoreDevmode(std::size_t privateSize, std::uint16_t declaredSize);

// Data models for the tests that hand a feature manager to a data model.

// A file of the repository, found from this file's place.
std::filesystem::path RepositoryFile(const std::string& relative);

// A document-settings data model over a data file (a POSIX path), populated from the sources, as the
// plug-in reaches the data-model library; services (not owned) may be null.
std::unique_ptr<DataModelManager> PopulatedDataModel(const std::filesystem::path& file,
                                                     const std::vector<DataSource*>& sources,
                                                     ApplicationFeatureServicesBase* services = nullptr);
