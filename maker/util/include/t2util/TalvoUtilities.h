// TalvoUtilities: small helpers of the utility library that belong to no object.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include "t2util/Export.h"

class T2UTIL_API TalvoUtilities {
public:
    // A printer's port name as a registry key name and a file name may hold it: every path
    // separator, drive colon, wildcard, quote, pipe and control character becomes "_", and so does
    // every run of two or more dots, so that the name can never climb out of the key or folder it
    // is put in; trailing dots and blanks go (Windows drops them from file names). An empty result
    // is "_". lowerCase folds the name to lower case as well.
    static CXString GetPrinterPortNameCompatibleWithRegistryAndFiles(const CXString& port, bool lowerCase);
    // The name of the machine-wide mutex for purpose on a printer: "Global\Talvo_<purpose>_<printer>".
    // The printer name goes in with '%' written "%25" and '\' written "%5C", so that different
    // printers never share a name and the name holds no '\' but the one after "Global".
    static CXString GetUniqueMutexName(const CXString& printerName, const CXString& purpose);
    // The printer's name as one registry key name: each '\' becomes ',', as the spooler writes the
    // names of connected printers ("\\server\printer" gives ",,server,printer").
    static CXString ConvertPrinterNameToRegistryKey(const CXString& printerName);
    // The sub-key of a printer's key that holds the user's LAN-fax preferences: "LanFax".
    static CXString GetLanFaxPreferencesKey();
    // Appends count bytes to out with every occurrence of oldText replaced by newText, both taken
    // as 8-bit text (a byte per character); occurrences do not overlap, the leftmost wins. An
    // empty oldText replaces nothing.
    static void ReplaceAllOccurrencesOfAnsiStringAndAppendToByteBuffer(const std::uint8_t* bytes, std::size_t count,
                                                                       const CXString& oldText, const CXString& newText,
                                                                       ByteBuffer& out);
    // A program's name as a value name: the last component of a path (after '\' or '/'), without
    // its extension (from the last '.'), with every blank taken out ("C:\Program Files\Word
    // Pad.EXE" gives "WordPad").
    static CXString GetNameWithoutExtensionOrSpaces(const CXString& name);
};
