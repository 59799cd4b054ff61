// StandardPageSizes: the standard Windows paper sizes, one row per DMPAPER_ id, that every
// page-size dictionary starts from.
#pragma once

#include <span>

struct StandardPageSize {
    int msId;                   // the DMPAPER_ id
    int value;                  // the data-model value of FEAT_PAGE_SIZE
    int kind;                   // PAGE_SIZE_TYPE_STANDARD, _ENVELOPE (or postcard) or _UNLISTED (turned)
    double width;               // in unit
    double length;              // in unit
    int unit;                   // Dimension::Inch or Dimension::Millimeter, as the size is defined
    const char16_t* formName;   // the spooler's form name
    const char16_t* adobeName;  // the PostScript (PPD) page name; empty when PPDs have none
};

// The rows in DMPAPER_ order (1 to 118; 48 and 49 are reserved and have no row).
std::span<const StandardPageSize> StandardPageSizes();
