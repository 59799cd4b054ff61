// PrinterInstaller: installs a printer definition folder (docs/printer-definition.md) into the
// current state folder, as a printer maker's setup does on Windows: the driver's files go into the
// spooler's driver folder ("3"), the driver and the printer into the spooler, then the printer data
// and the device settings, last the forms it adds to the spooler's forms database. Everything is read
// and checked before anything is installed; the files are then staged beside the driver folder and
// moved into it within the one state change that writes the rows, so an install that is refused or
// fails on the way leaves the state as it was. Its faults throw HostError naming the file and the
// member.
#pragma once

#include <functional>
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

    // The definition's files as an install has staged them, before anything is committed.
    struct Staged {
        std::string folder;              // POSIX path of the folder holding them, beside the driver folder
        std::vector<std::string> files;  // their installed names, as Installed::filesCopied
        std::string dataModelFile;       // the installed name of the data-model file; empty when none is supplied
    };
    // Called with the staged files once everything is checked: what it throws undoes the install and
    // passes through as it is.
    using Check = std::function<void(const Staged& staged)>;

    // Installs the definition in folder (POSIX path); printerName, when given, replaces the name the
    // definition gives, so that one definition can stand for several printers. beforeCommit, when
    // given, checks the staged files last.
    static Installed Install(const std::string& folder, const std::optional<std::u16string>& printerName = {},
                             const Check& beforeCommit = {});

    // The file names a definition folder holds.
    static constexpr const char* kPrinterFile = "printer.json";
};

}  // namespace host
