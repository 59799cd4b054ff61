// TalvoUtilities: small helpers of the utility library that belong to no object.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API TalvoUtilities {
public:
    // The name of the machine-wide mutex for purpose on a printer: "Global\Talvo_<purpose>_<printer>".
    // The printer name goes in with '%' written "%25" and '\' written "%5C", so that different
    // printers never share a name and the name holds no '\' but the one after "Global".
    static CXString GetUniqueMutexName(const CXString& printerName, const CXString& purpose);
    // The printer's name as one registry key name: each '\' becomes ',', as the spooler writes the
    // names of connected printers ("\\server\printer" gives ",,server,printer").
    static CXString ConvertPrinterNameToRegistryKey(const CXString& printerName);
};
