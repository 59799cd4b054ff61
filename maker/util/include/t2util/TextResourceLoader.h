// TextResourceLoader: the product-independent text resources, bound to the printer in use.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API TextResourceLoader {
public:
    // Binds the process's text resources to a printer; reload forces a fresh load.
    static void Initialize(HANDLE printer, bool reload);
    // The printer the resources were last bound to (null before any Initialize).
    static HANDLE BoundPrinter();
    // The text of that number; empty for a number the resources do not hold.
    static CXString LoadStringW(int id);

    // The numbers of the texts.
    static constexpr int TEXT_WINDOWS_USER_NAME = 632;       // an accounting user id that stands for the user's login
    static constexpr int TEXT_RESOLUTION = 1027;             // a format with two numbers, cross-feed and feed
    static constexpr int TEXT_AUTOMATIC_BIN = 1514;          // the name of the automatically selected bin
    static constexpr int TEXT_PRINTER_DEFAULT = 1860;        // the name of "the printer's own choice"
    static constexpr int TEXT_ENVELOPE_SHORT = 1930;         // a word that marks a form as an envelope
    static constexpr int TEXT_ENVELOPE = 2189;               // another such word
    static constexpr int TEXT_PASSCODE_LABEL = 2366;         // the start of a stored passcode's label, before its number
    static constexpr int TEXT_CUSTOM_PAPER_SIZE = 2704;      // the name of the custom paper size
    static constexpr int TEXT_RESOLUTION_DPI = 3715;         // a format with two numbers, in dots per inch
};
