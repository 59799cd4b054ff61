// ImposeBooklet: renps-print --impose-booklet, the plug-in's booklet imposition engine run alone on a
// PostScript file, as a filter. It carries the engine's code and the booklet procset, so only the
// program that offers the option links it (renps_host_booklet with renps_resources).
#pragma once

#include <iosfwd>
#include <string>

namespace host {

// Imposes the DSC PostScript file `input` as a booklet into `output` ("-" for either: standard input or
// output) and answers the number of pages imposed. The sheet is the document's own page size (Letter
// when it gives none), two pages to a side, outermost sheet first, no margins, gutter, creep, border or
// rotation. The output appears whole or not at all: it is written beside its destination first and
// renamed into place, or sent to standard output once complete. A file that cannot be imposed throws
// HostError saying why, and nothing is written.
int ImposeBookletFile(const std::string& input, const std::string& output, std::istream& in, std::ostream& out);

}  // namespace host
