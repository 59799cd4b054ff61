// MsDevmodeBase: access to the MS features of a DEVMODE (the public fields and the core driver's
// private options). At construction it keeps the rows of the static feature table that the
// printer's driver offers, by the driver's capability words, and attaches each row's value table.
// It reads and writes the public fields itself; how the private options are reached is left to the
// two variants (through IPrintCoreHelper, or by offsets into the core driver's private part).
//
// A DEVMODE is given with the length of the buffer that holds it. One whose dmSize is below a full
// DEVMODEW, or whose dmSize and dmDriverExtra run past that length, is refused with
// ExceptionInvalidData, so that no field access can leave the buffer.
#pragma once

#include "msdevmode/MsDevmodeTables.h"

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class MsDevmodeBase {
public:
    // The mode argument of the value operations.
    static constexpr int kDmValue = 0;    // DEVMODE values
    static constexpr int kValueEnum = 1;  // data-model ValueEnums

    // The capability words' masks, and the bits the access relies on.
    static constexpr std::uint64_t kKindMask = 0x807C0;
    static constexpr std::uint64_t kCoreMask = 0xF;
    static constexpr std::uint64_t kColorMask = 0x1800;
    static constexpr std::uint64_t kKindPostScript = 0x200;
    static constexpr std::uint64_t kKindPcl = 0xC0;  // either PCL driver of the Unidrv core

    // Reads the capability words of the printer's driver, sets the PostScript-core flag and builds
    // the row vector. devmode may be null (no DEVMODE: public fields then throw
    // ExceptionInvalidArgumentNullPointer); otherwise length is the size of the buffer holding it.
    MsDevmodeBase(HANDLE printer, DEVMODEW* devmode, std::size_t length);
    // Slot 0.
    virtual ~MsDevmodeBase();
    MsDevmodeBase(const MsDevmodeBase&) = delete;
    MsDevmodeBase& operator=(const MsDevmodeBase&) = delete;

    // Slot 1: holds another DEVMODE of the same printer (rows are kept) after terminating its device
    // and form names; answers whether the names were terminated (false for a null DEVMODE).
    virtual bool SetDevmode(DEVMODEW* devmode, std::size_t length);
    // Slot 2: the feature's current value, a ValueEnum in mode 1, a DEVMODE value in mode 0.
    virtual int GetMsFeatureValue(int type, int mode) = 0;
    // Slot 3: the first row of the feature's value table (its default). found is false, and the
    // answer 0, when no row of the type applies; an integer feature throws
    // ExceptionMicrosoftFeatureNotFound.
    virtual int GetMsOptionFeatureDefaultValue(int type, int mode, bool& found);
    // Slot 4: slot 3 in mode 0.
    virtual int GetMsOptionFeatureDefaultDmValue(int type, bool& found);
    // Slot 5: slot 3 in mode 1.
    virtual int GetMsOptionFeatureDefaultValueEnum(int type, bool& found);
    // Slot 6: writes the feature; in mode 1 value is a ValueEnum.
    virtual void SetMsFeatureValue(int type, int value, int mode) = 0;
    // Slot 7: whether the core driver offers the feature.
    virtual bool IsMsFeatureSupported(int type) = 0;
    // Slot 8: does nothing.
    virtual void NoOperation();

    // The applicable rows, with their value tables.
    const std::vector<MsFeatureTableEntry>& GetFeatureTable() const { return rows_; }
    // Whether a row with this capability mask applies to the driver.
    bool IsDriverCapabilityMatch(std::uint32_t mask) const;
    // Whether a row of the type is in the row vector.
    bool IsMsFeatureInTable(int type) const;
    // The value table of the type's first row in the vector; empty when there is none.
    std::span<const MsDmValueRow> GetDmValueTable_Helper(int type) const;
    // DEVMODE value to ValueEnum: the first equal row, else the table's default; unchanged without
    // a table.
    int GetValueEnumFromMsDmValue_Helper(int type, int dmValue) const;
    // ValueEnum to DEVMODE value: the first equal row; unchanged without a table; no equal row
    // throws ExceptionMicrosoftDevmodeValueMappingFailed.
    int GetMsDmValueFromValueEnum_Helper(int type, int valueEnum) const;
    // Core option keyword (compared without regard to case) to a ValueEnum (mode 1) or DEVMODE value;
    // a null keyword throws ExceptionInvalidArgumentNullPointer, no equal row
    // ExceptionMicrosoftDevmodeValueMappingFailed.
    int GetFeatureValueFromIPrintCoreHelperValue_Helper(int type, const char* keyword, int mode) const;
    // The core option keyword of the first row whose ValueEnum (mode 1) or DEVMODE value equals
    // value; none throws ExceptionMicrosoftDevmodeValueMappingFailed.
    const char* GetIPrintCoreHelperValueFromFeatureValue_Helper(int type, int value, int mode) const;
    // The public field of the type in the held DEVMODE, mapped to a ValueEnum in mode 1; 0 with found
    // false for a type without public field.
    int GetPublicDmFeatureValue_Helper(int type, int mode, bool& found) const;
    // Writes the public field of the type and its dmFields bit (a ValueEnum is mapped first in mode
    // 1) and answers the DEVMODE value; the scale of a PCL driver is left alone. The read-only paper
    // fields and types without public field throw ExceptionMicrosoftFeatureNotFound.
    int SetPublicDmFeatureValue_Helper(int type, int value, int mode);

    // Whether the type has a public DEVMODE field (the paper fields included).
    static bool IsPublicFeatureType(int type);
    // The type for an error text: "feature 22 (FEAT_MS_INTERNAL_UNI_QUALITY_MACRO)", the number
    // alone for a type without name.
    static CXString DescribeFeature(int type);

    // The printer, the held DEVMODE, its buffer's length, and the capability words.
    HANDLE GetPrinter() const { return printer_; }
    DEVMODEW* GetDevmode() const { return devmode_; }
    std::size_t GetDevmodeLength() const { return length_; }
    std::uint64_t GetKindBits() const { return kind_; }
    std::uint64_t GetCoreBits() const { return core_; }
    std::uint64_t GetColorBits() const { return color_; }
    bool IsPostScriptCore() const { return postScriptCore_; }

protected:
    // The variants call this at the end of their constructors, so that it asks their slot 7.
    void PruneFeatureTable();

    // The held DEVMODE's bytes; throws ExceptionInvalidArgumentNullPointer without a DEVMODE.
    std::uint8_t* DevmodeBytes(const char16_t* method) const;
    // dmSize and dmDriverExtra of the held DEVMODE (0 without one).
    std::size_t PublicSize() const;
    std::size_t DriverExtra() const;

private:
    void InitializeFeatureTable();
    void RemoveRowsOfType(int type);
    // Refuses a DEVMODE whose sizes do not fit its buffer.
    static void CheckDevmode(const DEVMODEW* devmode, std::size_t length, const char16_t* method);

    HANDLE printer_;
    DEVMODEW* devmode_;  // not owned
    std::size_t length_;
    std::uint64_t kind_;
    std::uint64_t core_;
    std::uint64_t color_;
    bool postScriptCore_;
    std::vector<MsFeatureTableEntry> rows_;
};
