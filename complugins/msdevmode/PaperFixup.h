// The public DEVMODE's paper fields as the plug-in sets them: the default paper by the user's
// country, the custom-size test, the copy of a name into a fixed-width text field, and the steps of
// the paper fix-up that re-derives the fields from a page size of the services.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2core/PageSize.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <string_view>
#include <vector>

class ApplicationFeatureServices;

// Sizes of the default papers, in tenths of a millimetre, and their numbers.
constexpr short kLetterPaperWidth = 2159;
constexpr short kLetterPaperLength = 2794;
constexpr short kA4PaperWidth = 2100;
constexpr short kA4PaperLength = 2970;
constexpr short kPaperSizeUser = 256;   // DMPAPER_USER
constexpr short kPaperSizeLetter = 1;   // DMPAPER_LETTER
constexpr short kPaperSizeA4 = 9;       // DMPAPER_A4
constexpr short kPaperSizeTabloid = 3;  // DMPAPER_TABLOID
constexpr short kPaperSize11x17 = 17;   // DMPAPER_11X17
constexpr DWORD kIcmMethodDevice = 4;   // DMICMMETHOD_DEVICE

// Whether the user's country (GetLocaleInfoW, LOCALE_ICOUNTRY) uses Letter paper: codes 0 to 2,
// 50 to 59 and 500 to 599. A failed query counts as a Letter country.
bool IsLetterCountry();

// The Letter country test on a country code text: its leading decimal digits (0 without any).
bool IsLetterCountryCode(std::u16string_view code);

// Writes Letter or A4 by the user's country into the paper fields of the DEVMODE in a buffer of
// length bytes: size, width, length and form name; DM_PAPERSIZE set, DM_PAPERWIDTH,
// DM_PAPERLENGTH and DM_FORMNAME cleared. False, with nothing written, for a null DEVMODE or one
// whose dmSize does not reach past the form name or does not fit its buffer.
bool SetDefaultPublicDmPaper(DEVMODEW* devmode, std::size_t length);

// True when dmPaperSize is DMPAPER_USER and both DM_PAPERWIDTH and DM_PAPERLENGTH are set; false
// for a null DEVMODE or one whose public fields do not fit its buffer.
bool IsCustomPaperSizeDevmode(const DEVMODEW* devmode, std::size_t length);

// Zeroes the field of count characters and copies at most count - 1 characters of text into it,
// always terminated. Nothing happens for a count of 0.
void CopyFixedWidthText(char16_t* field, std::size_t count, std::u16string_view text);

// The paper fix-up after the paper fields changed (XDevmode::NormalizePublicDmPaperSize).

// True when the DEVMODE's own size reaches past the form name and its sizes (dmSize and
// dmDriverExtra) lie inside the length bytes of its buffer: the fix-up touches nothing else.
bool ArePublicPaperFieldsUsable(const DEVMODEW* devmode, std::size_t length);

// The text of a fixed-width field of count characters, up to its first zero (all of it when it
// holds none).
CXString GetFixedWidthText(const char16_t* field, std::size_t count);

// For printers with device setting FEAT_EXCEL_PAPER_RULE on: a paper above 118 that Excel asked for
// and that is a form the spooler does not list as a user's form becomes A4 or Letter by the user's
// measurement system. Reads the application name (entry 2) through a reader over the same DEVMODE. Answers
// whether the paper changed. A handle that is no open printer's leaves the rule off; device-settings
// and spooler failures throw (ExceptionPrinterFailure, ExceptionInvalidData).
bool ApplyApplicationPaperRule(HANDLE printer, DEVMODEW* devmode, std::size_t length);

// The page sizes the services know for the paper fields, asked in turn by paper number (then the
// form name), by form name, and by dimensions (which adds a custom size when none matches);
// custom is whether the DEVMODE is a custom size. Exceptions of the services pass through.
std::vector<PageSize> FindPaperCandidates(const DEVMODEW& devmode, bool custom, ApplicationFeatureServices& services);

// Writes a candidate page size into the paper fields: paper number, dimensions, the dimension bits
// for custom kinds, and the form name (emptied for custom sizes). A size whose number or
// dimensions do not fit the DEVMODE's fields throws ExceptionInvalidPaperSizeData with nothing
// written.
void ApplyPageSizeToDevmode(const PageSize& size, bool custom, DEVMODEW& devmode);

// Writes the default page size (Letter or A4 by the services' measurement units) into the paper
// fields, flagged by paper number only; throws as ApplyPageSizeToDevmode does.
void ApplyDefaultPageSizeToDevmode(ApplicationFeatureServices& services, DEVMODEW& devmode);
