// CForms: the spooler's forms database as a printer sees it (EnumFormsW level 1), read once into a
// table of fixed records numbered from 1 in the spooler's order. The built-in forms come first, so
// that form number n is the DMPAPER_ size n; then the printer's forms and the user's.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>
#include <vector>

// One form (292 bytes). Sizes are in thousandths of a millimetre. As bytes (GetFormTableBytes), little-
// endian: number at 0, flags at 4, name at 8, width at 136, length at 140, imageable area at 144
// (left, top, right, bottom), keyword at 160, the rest zero.
struct _TLV_FORM_INFO {
    std::uint16_t number;      // the form number, from 1
    std::uint16_t reserved0;   // 0
    std::uint32_t flags;       // FORM_USER 0, FORM_BUILTIN 1, FORM_PRINTER 2
    char16_t name[64];         // terminated; longer names are cut
    std::int32_t width;
    std::int32_t length;
    RECTL imageableArea;
    char16_t keyword[64];      // the form's keyword; empty when the spooler has none
    std::uint32_t reserved1;   // 0
};
static_assert(sizeof(_TLV_FORM_INFO) == 292);

class T2UTIL_API CForms {
public:
    // The forms the spooler lists for the printer; with load false the table stays empty until
    // Reload. A handle that is not an open printer handle leaves the table empty.
    CForms(HANDLE printer, bool load);
    ~CForms();
    CForms(const CForms&) = delete;
    CForms& operator=(const CForms&) = delete;

    // Reads the table again; false (table empty) when the spooler refuses.
    bool Reload();
    // The number of forms in the table.
    int GetNumForms() const;
    // The form of that number (1 to GetNumForms()); null otherwise.
    const _TLV_FORM_INFO* GetFormW(int number) const;
    // The form of that name (compared without regard to case); null when there is none.
    const _TLV_FORM_INFO* GetFormW(const CXString& name) const;
    // Adds a form to the spooler's database and reloads the table; false when the spooler refuses
    // (a name in use answers false, with the last error ERROR_FILE_EXISTS).
    bool AddFormW(std::uint32_t flags, const CXString& name, std::int32_t width, std::int32_t length,
                  const RECTL& imageableArea);
    // The whole table as its records' bytes, little-endian, 292 per form, unused bytes zero.
    ByteBuffer GetFormTableBytes() const;

    // The size of one record in GetFormTableBytes.
    static constexpr std::size_t kRecordSize = 292;

private:
    HANDLE printer_;
    std::vector<_TLV_FORM_INFO> forms_;
    std::vector<CXString> names_;  // the spooler's names, uncut, for the look-up by name
};
