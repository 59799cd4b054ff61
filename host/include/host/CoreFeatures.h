// The features a printer's core offers, as its printer definition says (printer.json "core"):
// the PostScript core's own features less those the definition omits, then the definition's own.
#pragma once

#include "host/CoreDevmode.h"

#include <string>

namespace host {

// Reads printer.json of the definition folder (POSIX path). Without a "core" member the printer
// offers exactly the PostScript core's own features. Faults throw HostError naming the file and the
// member: an omitted keyword the core lacks, a feature without options, or a table the core cannot
// keep (see CoreDevmode); a folder that is missing or not a folder throws HostError naming it.
CoreFeatureTable CoreFeaturesOfDefinition(const std::string& folder);

}  // namespace host
