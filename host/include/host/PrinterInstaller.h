// PrinterInstaller: installs a printer definition folder (docs/printer-definition.md) into the
// current state folder, as a printer maker's setup does on Windows: the driver's files go into the
// spooler's driver folder ("3"), the driver and the printer into the spooler, then the printer data
// and the device settings, last the forms it adds to the spooler's forms database. Everything is read
// and checked before anything is installed, so a bad definition leaves the state as it was; its
// faults throw HostError naming the file and the member.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

class PrinterInstaller {
public:
    // What an installation did.
    struct Installed {
        std::u16string printerName;
        std::u16string driverName;
        std::string driverFolder;                // POSIX path of the driver folder's "3"
        std::vector<std::string> filesCopied;    // installed file names, in the definition's order
        std::vector<std::u16string> formsAdded;  // the definition's forms the spooler had not had
    };

    // Installs the definition in folder (POSIX path); printerName, when given, replaces the name the
    // definition gives, so that one definition can stand for several printers.
    static Installed Install(const std::string& folder, const std::optional<std::u16string>& printerName = {});

    // The file names a definition folder holds.
    static constexpr const char* kPrinterFile = "printer.json";
};

}  // namespace host
