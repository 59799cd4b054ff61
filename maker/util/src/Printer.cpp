#include "t2util/Printer.h"

#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"

#include "PrinterSpoolerAnswer.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char16_t kDevmodeCacheGeneration[] = u"XDevmodeCacheGeneration";

// PRINTER_INFO_2W as GetPrinterW lays it out (x64): the text members read here.
constexpr std::size_t kInfo2Size = 136;
constexpr std::size_t kInfo2PrinterName = 8;
constexpr std::size_t kInfo2PortName = 24;
constexpr std::size_t kInfo2DriverName = 32;
constexpr std::size_t kInfo2SepFile = 64;
static_assert(sizeof(PRINTER_INFO_2W) == kInfo2Size);
static_assert(offsetof(PRINTER_INFO_2W, pPrinterName) == kInfo2PrinterName);
static_assert(offsetof(PRINTER_INFO_2W, pPortName) == kInfo2PortName);
static_assert(offsetof(PRINTER_INFO_2W, pDriverName) == kInfo2DriverName);
static_assert(offsetof(PRINTER_INFO_2W, pSepFile) == kInfo2SepFile);

// GetPrinterW level 2 into a buffer of its own; the spooler's error when it fails.
DWORD ReadLevel2(HANDLE printer, std::vector<std::uint8_t>& buffer)
{
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed))
        return ERROR_SUCCESS;
    DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return error;
    // The printer may change between the two calls; a second short answer is retried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        buffer.assign(needed, 0);
        if (GetPrinterW(printer, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
            return ERROR_SUCCESS;
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER)
            return error;
    }
    return error;
}

// The text member at offset of the printer's level 2 information.
CXString Level2Text(const std::vector<std::uint8_t>& buffer, std::size_t member)
{
    return printer_detail::TextIn(buffer, printer_detail::MemberIn(buffer, kInfo2Size, member));
}

CXString Level2Text(HANDLE printer, std::size_t member, const char16_t* method)
{
    std::vector<std::uint8_t> buffer;
    const DWORD error = ReadLevel2(printer, buffer);
    if (error == ERROR_INVALID_HANDLE)
        T2_THROW(InvalidPrinterHandle, method, u"the handle is not an open printer handle");
    if (error != ERROR_SUCCESS)
        T2_THROW(PrinterFailure, method, u"GetPrinterW level 2 failed with error %u", error);
    return Level2Text(buffer, member);
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return CXString::FromMultiByte(a, 65001).CompareNoCase(CXString::FromMultiByte(b, 65001)) == 0;
}

// The value of key in section of an ini file (UTF-8 or ASCII; names compare without case);
// empty when the file, section or key is missing.
std::string IniValue(const std::string& posixPath, const std::string& section, const std::string& key)
{
    std::ifstream file(posixPath, std::ios::binary);
    if (!file)
        return std::string();
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';' || text[0] == '#')
            continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            inSection = close != std::string::npos && EqualNoCase(Trimmed(text.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        const auto equals = text.find('=');
        if (equals != std::string::npos && EqualNoCase(Trimmed(text.substr(0, equals)), key))
            return Trimmed(text.substr(equals + 1));
    }
    return std::string();
}

}  // namespace

Printer::Printer(HANDLE printer) : handle_(printer) {}

Printer::Printer(const CXString& printerName)
{
    handle_ = CreateHandle(printerName);
    if (handle_ == nullptr)
        T2_THROW(PrinterFailure, u"Printer::Printer", u"printer \"%s\": OpenPrinterW failed with error %u", printerName,
                 GetLastError());
    owned_ = true;
}

Printer::~Printer()
{
    if (owned_)
        CloseHandle(handle_);
}

void Printer::CheckHandle(const char16_t* method) const
{
    if (!TestPrinterHandle(handle_))
        T2_THROW(InvalidPrinterHandle, method, u"the handle is not an open printer handle");
}

CXString Printer::GetPrinterName() const
{
    return Level2Text(handle_, kInfo2PrinterName, u"Printer::GetPrinterName");
}

CXString Printer::GetPrinterPort() const
{
    return Level2Text(handle_, kInfo2PortName, u"Printer::GetPrinterPort");
}

CXString Printer::GetDriverName() const
{
    return Level2Text(handle_, kInfo2DriverName, u"Printer::GetDriverName");
}

CXString Printer::GetSeparatorFile() const
{
    return Level2Text(handle_, kInfo2SepFile, u"Printer::GetSeparatorFile");
}

bool Printer::IsMSSeparatorPageSelected() const
{
    CXString file = GetSeparatorFile();
    return !file.Trim().IsEmpty();
}

bool Printer::NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
    const CXString& valueName)
{
    const char16_t* method = u"Printer::GetPrinterData";
    CheckHandle(method);
    data_.clear();
    dataType_ = REG_NONE;
    std::u16string name = valueName.str();
    DWORD type = REG_NONE;
    DWORD needed = 0;
    DWORD error = GetPrinterDataW(handle_, name.data(), &type, nullptr, 0, &needed);
    std::vector<std::uint8_t> bytes;
    // A value may grow between the calls; ask again with the new size.
    for (int attempt = 0; error == ERROR_MORE_DATA && attempt < 3; ++attempt) {
        bytes.assign(needed, 0);
        error = GetPrinterDataW(handle_, name.data(), &type, bytes.data(), static_cast<DWORD>(bytes.size()), &needed);
    }
    if (error == ERROR_FILE_NOT_FOUND)
        return false;
    if (error != ERROR_SUCCESS)
        T2_THROW(PrinterFailure, method, u"printer data \"%s\": GetPrinterDataW failed with error %u", valueName,
                 error);
    data_ = ByteBuffer(bytes.data(), needed);
    dataType_ = type;
    return true;
}

void Printer::NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
    const CXString& valueName, DWORD type, const void* data, DWORD size)
{
    const char16_t* method = u"Printer::SetPrinterData";
    CheckHandle(method);
    if (data == nullptr && size != 0)
        T2_THROW(InvalidArgumentNullPointer, method, u"printer data \"%s\": %u bytes at a null pointer", valueName,
                 size);
    std::u16string name = valueName.str();
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(data),
                                    static_cast<const std::uint8_t*>(data) + (data != nullptr ? size : 0));
    const DWORD error = SetPrinterDataW(handle_, name.data(), type, bytes.empty() ? nullptr : bytes.data(), size);
    if (error != ERROR_SUCCESS)
        T2_THROW(PrinterFailure, method, u"printer data \"%s\": SetPrinterDataW failed with error %u", valueName,
                 error);
}

bool Printer::DeletePrinterData(const CXString& valueName)
{
    const char16_t* method = u"Printer::DeletePrinterData";
    CheckHandle(method);
    std::u16string name = valueName.str();
    const DWORD error = DeletePrinterDataW(handle_, name.data());
    if (error == ERROR_FILE_NOT_FOUND)
        return false;
    if (error != ERROR_SUCCESS)
        T2_THROW(PrinterFailure, method, u"printer data \"%s\": DeletePrinterDataW failed with error %u", valueName,
                 error);
    return true;
}

void Printer::Invalidate1stLevelDevmodeCache()
{
    const std::uint32_t next = GetDevmodeCacheGeneration() + 1;
    std::uint8_t bytes[4] = {};
    LittleEndian::WriteU32(bytes, sizeof bytes, 0, next);
    NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        kDevmodeCacheGeneration, REG_DWORD, bytes, sizeof bytes);
}

std::uint32_t Printer::GetDevmodeCacheGeneration()
{
    Printer reader(handle_);
    if (!reader.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            kDevmodeCacheGeneration) ||
        reader.GetPrinterDataType() != REG_DWORD || reader.GetPrinterDataSize() != 4)
        return 0;
    return LittleEndian::ReadU32(reader.GetPrinterDataPtr(), reader.GetPrinterDataSize(), 0);
}

CXString Printer::GetPrinterProductUniqueIdFromIniFile() const
{
    CheckHandle(u"Printer::GetPrinterProductUniqueIdFromIniFile");
    CXString ini;
    try {
        ini = PrintDriver::FindDependentFile(handle_, u".ini");
    } catch (const ExceptionPrintDriverFailure& failure) {
        T2_THROW(PrinterFailure, u"Printer::GetPrinterProductUniqueIdFromIniFile", u"the driver cannot be read: %s",
                 failure.GetMessage());
    }
    if (ini.IsEmpty())
        return CXString();
    const std::string value = IniValue(platform::PosixPath(ini.ToUtf8()), "Product", "UniqueId");
    return CXString::FromMultiByte(value, 65001);
}

bool Printer::TestPrinterHandle(HANDLE printer)
{
    return printer != nullptr && printer != INVALID_HANDLE_VALUE && platform::IsPrinterHandle(printer);
}

bool Printer::IsValidHandle(HANDLE printer)
{
    return TestPrinterHandle(printer);
}

HANDLE Printer::CreateHandle(const CXString& printerName)
{
    std::u16string name = printerName.str();
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return nullptr;
    return handle;
}

void Printer::CloseHandle(HANDLE printer)
{
    if (printer != nullptr)
        ClosePrinter(printer);
}

bool Printer::GetPrinterName(HANDLE printer, CXString& name)
{
    name.Empty();
    if (!TestPrinterHandle(printer))
        return false;
    std::vector<std::uint8_t> buffer;
    if (ReadLevel2(printer, buffer) != ERROR_SUCCESS)
        return false;
    name = Level2Text(buffer, kInfo2PrinterName);
    return true;
}

bool Printer::IsHiddenGuidPrinter(const CXString& printerName)
{
    // {8-4-4-4-12}
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    const std::u16string& text = printerName.str();
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    std::size_t position = 1;
    for (std::size_t group = 0; group < std::size(kGroups); ++group) {
        for (int i = 0; i < kGroups[group]; ++i, ++position)
            if (!IsHexDigit(text[position]))
                return false;
        if (group + 1 < std::size(kGroups)) {
            if (text[position] != u'-')
                return false;
            ++position;
        }
    }
    return position == 37;
}
