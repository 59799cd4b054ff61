// The printer a fuzz target asks its questions of, installed once in a state folder of the run's
// own, so that a run never touches another's printers.
#pragma once

#include "TestFiles.h"

#include "platform/Spooler.h"
#include "platform/State.h"

#include <string>

namespace fuzzprinter {

// Installs the printer "Fuzz" (driver "Example PS", port FILE:) in a new state folder named after
// folderName, and opens it; nullptr when it does not open. A program calls it once: the folder
// stays for the program's life.
inline HANDLE InstallFuzzPrinter(const char* folderName)
{
    static const testfiles::TempFolder state(folderName);
    platform::SetStateDirectory(state.String());
    platform::PrinterInstallation installation;
    installation.name = u"Fuzz";
    installation.port = u"FILE:";
    installation.driverName = u"Example PS";
    platform::InstallPrinter(installation);
    std::u16string name = installation.name;
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name.data(), &opened, nullptr))
        return nullptr;
    return opened;
}

}  // namespace fuzzprinter
