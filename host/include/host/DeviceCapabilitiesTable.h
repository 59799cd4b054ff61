// DeviceCapabilitiesTable: what a printer's device can do, as the core driver asks its plug-in with
// DeviceCapabilities (IPrintOemDeviceCapabilities): its papers with their names and sizes, its
// resolutions, and its bins with their names and trays.
//
// The plug-in answers from the capability blobs that the job's DEVMODE carries. The printer's user
// interface puts them there when it writes a job's settings for an application: it builds the
// printer's data model with the plug-in's capability source and stores what the source hands over
// for persistence in the plug-in's part of the DEVMODE. StoreCapabilities plays that part, with the
// plug-in's own code, as JobSettings::Write plays the writing of the settings.
#pragma once

#include "host/DriverSession.h"

#include "platform/PrintOem.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace host {

class DeviceCapabilitiesTable {
public:
    struct Paper {
        int id = 0;        // DC_PAPERS: the Windows paper number
        std::string name;  // DC_PAPERNAMES
        int width = 0;     // DC_PAPERSIZE, tenths of a millimetre
        int length = 0;
    };
    struct Resolution {
        int x = 0;  // DC_ENUMRESOLUTIONS, dots per inch
        int y = 0;
    };
    struct Bin {
        int bin = 0;       // DC_BINS: the Windows bin number
        std::string name;  // DC_BINNAMES
        int tray = 0;      // the data model's tray of the bin (the plug-in's private index -4)
    };

    std::vector<Paper> papers;
    std::vector<Resolution> resolutions;
    std::vector<Bin> bins;

    // Stores the printer's capability blobs in the plug-in's part of the job's DEVMODE (whole, its
    // length its size). printer is an open printer handle. Throws HostError when the printer's data
    // model cannot be built or the blobs do not fit the part.
    static void StoreCapabilities(HANDLE printer, std::vector<std::uint8_t>& devmode);
    // Asks the plug-in for the table, for printer (deviceName) and the job's DEVMODE. An answer that
    // breaks DeviceCapabilities' rules (more entries than the count question promised, a failure
    // code, a name without its zero) throws HostError naming the index.
    static DeviceCapabilitiesTable Ask(IPrintOemPS2& plugin, HANDLE printer, const std::u16string& deviceName,
                                       std::vector<std::uint8_t>& devmode);
    // The whole session renps-print plays: the driver set-up, the printer of a definition folder
    // installed into the current state folder, its job DEVMODE with its capabilities, the questions,
    // the tear-down.
    static DeviceCapabilitiesTable RunSession(DriverSession& session, const std::string& definitionFolder);

    // The table as text, one section per kind, a row per entry.
    void Print(std::ostream& out) const;
};

}  // namespace host
