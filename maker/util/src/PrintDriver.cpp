#include "t2util/PrintDriver.h"

#include "t2util/ByteBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"

#include "PrinterSpoolerAnswer.h"

#include <cstddef>
#include <vector>

namespace {

constexpr char16_t kCapabilityValue[] = u"XDriverCapability";
constexpr char16_t kDeviceFeaturesKey[] = u"DeviceFeatures";

// DRIVER_INFO_3W and DRIVER_INFO_6W as GetPrinterDriverW lays them out (x64); level 6 begins
// with the members of level 3.
constexpr std::size_t kInfo3Size = 80;
constexpr std::size_t kInfo6Size = 136;
constexpr std::size_t kInfoName = 8;
constexpr std::size_t kInfoEnvironment = 16;
constexpr std::size_t kInfoDriverPath = 24;
constexpr std::size_t kInfoDataFile = 32;
constexpr std::size_t kInfoConfigFile = 40;
constexpr std::size_t kInfoHelpFile = 48;
constexpr std::size_t kInfoDependentFiles = 56;
constexpr std::size_t kInfoMonitorName = 64;
constexpr std::size_t kInfoDefaultDataType = 72;
constexpr std::size_t kInfo6DriverVersion = 96;
constexpr std::size_t kInfo6MfgName = 104;
constexpr std::size_t kInfo6OemUrl = 112;
constexpr std::size_t kInfo6HardwareId = 120;
constexpr std::size_t kInfo6Provider = 128;
static_assert(sizeof(DRIVER_INFO_3W) == kInfo3Size);
static_assert(sizeof(DRIVER_INFO_6W) == kInfo6Size);
static_assert(offsetof(DRIVER_INFO_3W, pName) == kInfoName && offsetof(DRIVER_INFO_6W, pName) == kInfoName);
static_assert(offsetof(DRIVER_INFO_3W, pEnvironment) == kInfoEnvironment &&
              offsetof(DRIVER_INFO_6W, pEnvironment) == kInfoEnvironment);
static_assert(offsetof(DRIVER_INFO_3W, pDriverPath) == kInfoDriverPath &&
              offsetof(DRIVER_INFO_6W, pDriverPath) == kInfoDriverPath);
static_assert(offsetof(DRIVER_INFO_3W, pDataFile) == kInfoDataFile &&
              offsetof(DRIVER_INFO_6W, pDataFile) == kInfoDataFile);
static_assert(offsetof(DRIVER_INFO_3W, pConfigFile) == kInfoConfigFile &&
              offsetof(DRIVER_INFO_6W, pConfigFile) == kInfoConfigFile);
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == kInfoHelpFile &&
              offsetof(DRIVER_INFO_6W, pHelpFile) == kInfoHelpFile);
static_assert(offsetof(DRIVER_INFO_3W, pDependentFiles) == kInfoDependentFiles &&
              offsetof(DRIVER_INFO_6W, pDependentFiles) == kInfoDependentFiles);
static_assert(offsetof(DRIVER_INFO_3W, pMonitorName) == kInfoMonitorName &&
              offsetof(DRIVER_INFO_6W, pMonitorName) == kInfoMonitorName);
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == kInfoDefaultDataType &&
              offsetof(DRIVER_INFO_6W, pDefaultDataType) == kInfoDefaultDataType);
static_assert(offsetof(DRIVER_INFO_6W, dwlDriverVersion) == kInfo6DriverVersion);
static_assert(offsetof(DRIVER_INFO_6W, pszMfgName) == kInfo6MfgName);
static_assert(offsetof(DRIVER_INFO_6W, pszOEMUrl) == kInfo6OemUrl);
static_assert(offsetof(DRIVER_INFO_6W, pszHardwareID) == kInfo6HardwareId);
static_assert(offsetof(DRIVER_INFO_6W, pszProvider) == kInfo6Provider);

// GetPrinterDriverW at level into buffer; the spooler's error when it fails.
DWORD ReadDriver(HANDLE printer, DWORD level, std::vector<std::uint8_t>& buffer)
{
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed))
        return ERROR_SUCCESS;
    DWORD error = GetLastError();
    for (int attempt = 0; error == ERROR_INSUFFICIENT_BUFFER && attempt < 2; ++attempt) {
        buffer.assign(needed, 0);
        if (GetPrinterDriverW(printer, nullptr, level, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
            return ERROR_SUCCESS;
        error = GetLastError();
    }
    return error;
}

CXString FileNameOf(const CXString& path)
{
    const int slash = path.ReverseFind(u'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

bool EndsWithNoCase(const CXString& text, const CXString& suffix)
{
    if (suffix.GetLength() > text.GetLength())
        return false;
    return text.Right(static_cast<int>(suffix.GetLength())).CompareNoCase(suffix) == 0;
}

// Printer data under key of the printer; false when missing. Failures other than a missing value throw.
bool ReadPrinterData(HANDLE printer, const char16_t* key, const CXString& name, DWORD& type,
                     std::vector<std::uint8_t>& bytes, const char16_t* method)
{
    DWORD needed = 0;
    type = REG_NONE;
    DWORD error = GetPrinterDataExW(printer, key, name.c_str(), &type, nullptr, 0, &needed);
    for (int attempt = 0; error == ERROR_MORE_DATA && attempt < 3; ++attempt) {
        bytes.assign(needed, 0);
        error = GetPrinterDataExW(printer, key, name.c_str(), &type, bytes.data(), static_cast<DWORD>(bytes.size()),
                                  &needed);
    }
    if (error == ERROR_FILE_NOT_FOUND)
        return false;
    if (error != ERROR_SUCCESS)
        T2_THROW(PrintDriverFailure, method, u"printer data \"%s\\%s\": GetPrinterDataExW failed with error %u", key,
                 name, error);
    bytes.resize(needed);
    return true;
}

// The members levels 3 and 6 of the driver information share; size is the level's structure size.
void ReadCommonDriverFields(const std::vector<std::uint8_t>& buffer, std::size_t size, PrintDriver::DriverInfo& info)
{
    auto text = [&](std::size_t member) {
        return printer_detail::TextIn(buffer, printer_detail::MemberIn(buffer, size, member));
    };
    info.name = text(kInfoName);
    info.environment = text(kInfoEnvironment);
    info.driverPath = text(kInfoDriverPath);
    info.dataFile = text(kInfoDataFile);
    info.configFile = text(kInfoConfigFile);
    info.helpFile = text(kInfoHelpFile);
    info.dependentFiles =
        printer_detail::MultiTextIn(buffer, printer_detail::MemberIn(buffer, size, kInfoDependentFiles));
    info.monitorName = text(kInfoMonitorName);
    info.defaultDataType = text(kInfoDefaultDataType);
}

}  // namespace

PrintDriver::DriverInfo PrintDriver::GetDriverInfo(HANDLE printer, DWORD level)
{
    const char16_t* method = u"PrintDriver::GetDriverInfo";
    if (level != 3 && level != 6)
        T2_THROW(InvalidArgument, method, u"driver information level %u is not 3 or 6", level);
    std::vector<std::uint8_t> buffer;
    const DWORD error = ReadDriver(printer, level, buffer);
    if (error != ERROR_SUCCESS)
        T2_THROW(PrintDriverFailure, method, u"GetPrinterDriverW level %u failed with error %u", level, error);
    DriverInfo info;
    if (level == 3) {
        ReadCommonDriverFields(buffer, kInfo3Size, info);
        return info;
    }
    ReadCommonDriverFields(buffer, kInfo6Size, info);
    auto text = [&](std::size_t member) {
        return printer_detail::TextIn(buffer, printer_detail::MemberIn(buffer, kInfo6Size, member));
    };
    info.manufacturer = text(kInfo6MfgName);
    info.oemUrl = text(kInfo6OemUrl);
    info.hardwareId = text(kInfo6HardwareId);
    info.provider = text(kInfo6Provider);
    info.driverVersion = printer_detail::MemberIn(buffer, kInfo6Size, kInfo6DriverVersion);
    return info;
}

CXString PrintDriver::GetDriverFiles(HANDLE printer, int fileType)
{
    switch (fileType) {
        case FILE_TYPE_DRIVER:
            return GetDriverInfo(printer, 3).driverPath;
        case FILE_TYPE_DATA:
            return GetDriverInfo(printer, 3).dataFile;
        case FILE_TYPE_CONFIG:
            return GetDriverInfo(printer, 3).configFile;
        case FILE_TYPE_HELP:
            return GetDriverInfo(printer, 3).helpFile;
        case FILE_TYPE_DEPENDENT: {
            CXString joined;
            for (const CXString& file : GetDriverInfo(printer, 3).dependentFiles) {
                joined += file;
                joined += u'|';
            }
            return joined;
        }
        default:
            T2_THROW(InvalidArgument, u"PrintDriver::GetDriverFiles", u"driver file type %d is unknown", fileType);
    }
}

std::vector<CXString> PrintDriver::GetDriverDependentFiles(HANDLE printer)
{
    return GetDriverInfo(printer, 3).dependentFiles;
}

CXString PrintDriver::FindDependentFile(HANDLE printer, const CXString& suffix)
{
    for (const CXString& file : GetDriverDependentFiles(printer))
        if (EndsWithNoCase(FileNameOf(file), suffix))
            return file;
    return CXString();
}

std::uint64_t PrintDriver::GetDriverCapability(HANDLE printer, std::uint64_t mask)
{
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;
    if (!ReadPrinterData(printer, u"PrinterDriverData", kCapabilityValue, type, bytes,
                         u"PrintDriver::GetDriverCapability"))
        return 0;
    std::uint64_t word = 0;
    if (type == REG_QWORD && bytes.size() == 8)
        word = LittleEndian::ReadU64(bytes.data(), bytes.size(), 0);
    else if (type == REG_DWORD && bytes.size() == 4)
        word = LittleEndian::ReadU32(bytes.data(), bytes.size(), 0);
    else
        T2_THROW(PrintDriverFailure, u"PrintDriver::GetDriverCapability",
                 u"printer data \"%s\" is type %u with %zu bytes, not a REG_QWORD or REG_DWORD", kCapabilityValue, type,
                 bytes.size());
    return word & mask;
}

int PrintDriver::GetInstallationStateFromHandle(HANDLE printer)
{
    std::vector<std::uint8_t> buffer;
    const DWORD error = ReadDriver(printer, 3, buffer);
    if (error == ERROR_SUCCESS)
        return 4;
    if (error == ERROR_UNKNOWN_PRINTER_DRIVER)
        return 0;
    T2_THROW(PrintDriverFailure, u"PrintDriver::GetInstallationStateFromHandle",
             u"GetPrinterDriverW level 3 failed with error %u", error);
}

CXString PrintDriver::GetDriverName(HANDLE printer)
{
    return GetDriverInfo(printer, 3).name;
}

CXString PrintDriver::GetDriverLanguageString(HANDLE printer)
{
    const CXString core = FileNameOf(GetDriverInfo(printer, 3).driverPath);
    return CXString(core.CompareNoCase(u"UNIDRV.DLL") == 0 ? u"PCL" : u"PostScript");
}

CXString PrintDriver::GetDisplayableDriverVersion(HANDLE printer)
{
    const std::uint64_t version = GetDriverInfo(printer, 6).driverVersion;
    return CXString::Formatted(u"%u.%u.%u.%u", static_cast<unsigned>((version >> 48) & 0xFFFF),
                               static_cast<unsigned>((version >> 32) & 0xFFFF),
                               static_cast<unsigned>((version >> 16) & 0xFFFF),
                               static_cast<unsigned>(version & 0xFFFF));
}

CXString PrintDriver::GetTalvoDriverDataFilePathFromHandle(HANDLE printer)
{
    const CXString file = FindDependentFile(printer, u"datamodel.json");
    if (file.IsEmpty())
        T2_THROW(PrintDriverFailure, u"PrintDriver::GetTalvoDriverDataFilePathFromHandle",
                 u"driver \"%s\" lists no data-model file (a dependent file ending with \"datamodel.json\")",
                 GetDriverName(printer));
    return file;
}

CXString PrintDriver::GetDeviceFeatureValueString(HANDLE printer, const CXString& featureName)
{
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;
    if (!ReadPrinterData(printer, kDeviceFeaturesKey, featureName, type, bytes,
                         u"PrintDriver::GetDeviceFeatureValueString"))
        return CXString();
    if (type != REG_SZ)
        T2_THROW(PrintDriverFailure, u"PrintDriver::GetDeviceFeatureValueString",
                 u"device feature \"%s\" is type %u, not REG_SZ", featureName, type);
    return ByteBuffer(bytes.data(), bytes.size()).getAsStringValue();
}
