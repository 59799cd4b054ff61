// The spooler over the state database: printers, their printer data and their drivers are rows of
// tables of their own, made on first use. Names compare with NOCASE, which folds ASCII only, as
// Windows does for the names the system uses.
#include "platform/Spooler.h"

#include "platform/Kernel.h"
#include "platform/State.h"
#include "platform/Utf16.h"

#include "SpoolerErrors.h"
#include "SpoolerJobs.h"
#include "SpoolerLayout.h"
#include "StateDatabase.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>

namespace {

using platform::ToUtf16;
using platform::ToUtf8;
using platform::detail::StateDatabase;

static_assert(offsetof(PRINTER_INFO_2W, pSepFile) == 64);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(DRIVER_INFO_3W, pName) == 8);
static_assert(offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(offsetof(DRIVER_INFO_6W, ftDriverDate) == 88);
static_assert(offsetof(DRIVER_INFO_6W, dwlDriverVersion) == 96);
static_assert(offsetof(DRIVER_INFO_6W, pszProvider) == 128);

constexpr char kEnvironment[] = "Windows x64";
constexpr char16_t kPrinterDriverData[] = u"PrinterDriverData";
// Separates dependent files in their column; no Windows file name holds it.
constexpr char kFileSeparator = '|';

// IF NOT EXISTS, so every process and every state folder gets the tables on its first use.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS spooler_printer ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  port TEXT NOT NULL,"
    "  driver TEXT NOT NULL,"
    "  separator_file TEXT NOT NULL,"
    "  comment TEXT NOT NULL,"
    "  location TEXT NOT NULL,"
    "  attributes INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS spooler_printer_data ("
    "  printer INTEGER NOT NULL,"
    "  key TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY (printer, key, name));"
    "CREATE TABLE IF NOT EXISTS spooler_driver ("
    "  name TEXT PRIMARY KEY COLLATE NOCASE,"
    "  driver_path TEXT NOT NULL,"
    "  data_file TEXT NOT NULL,"
    "  config_file TEXT NOT NULL,"
    "  help_file TEXT NOT NULL,"
    "  dependent_files TEXT NOT NULL,"
    "  monitor TEXT NOT NULL,"
    "  data_type TEXT NOT NULL,"
    "  manufacturer TEXT NOT NULL,"
    "  provider TEXT NOT NULL,"
    "  hardware_id TEXT NOT NULL,"
    "  oem_url TEXT NOT NULL,"
    "  version INTEGER NOT NULL);";

StateDatabase::Connection Open()
{
    StateDatabase::Connection db = StateDatabase::Acquire();
    db.EnsureSchema(kSchema);
    return db;
}

// ---- handles

// What a printer HANDLE points at: the printer's row, which a re-install of the same name keeps, in
// the database of the state folder it was opened in (another folder's row of that id is not it).
struct OpenedPrinter {
    std::int64_t id;
    std::string database;
};

std::mutex handleMutex;
std::unordered_map<const void*, OpenedPrinter>& LiveHandles()
{
    // Never destroyed: other modules' static destructors may still close printers at exit.
    static auto* handles = new std::unordered_map<const void*, OpenedPrinter>;
    return *handles;
}

std::optional<OpenedPrinter> HandlePrinter(HANDLE handle)
{
    std::lock_guard lock(handleMutex);
    const auto found = LiveHandles().find(handle);
    if (found == LiveHandles().end())
        return std::nullopt;
    return found->second;
}

std::string DatabaseFile(StateDatabase::Connection& db)
{
    const char* file = sqlite3_db_filename(db.Handle(), "main");
    return file != nullptr ? file : std::string();
}

// ---- printers

struct PrinterRow {
    std::int64_t id = 0;
    std::string name, port, driver, separatorFile, comment, location;
    DWORD attributes = 0;
};

std::optional<PrinterRow> ReadPrinter(StateDatabase::Connection& db, std::int64_t id)
{
    auto query = db.Prepare(
        "SELECT id, name, port, driver, separator_file, comment, location, attributes "
        "FROM spooler_printer WHERE id = ?1");
    query.Bind(1, id);
    if (!query.Step())
        return std::nullopt;
    PrinterRow row;
    row.id = query.Int64(0);
    row.name = query.Text(1);
    row.port = query.Text(2);
    row.driver = query.Text(3);
    row.separatorFile = query.Text(4);
    row.comment = query.Text(5);
    row.location = query.Text(6);
    row.attributes = static_cast<DWORD>(query.Int64(7));
    return row;
}

// The printer of an open handle, with the database held; nullopt (last error set) when the handle
// is not one or its printer is gone.
std::optional<std::int64_t> PrinterOf(HANDLE handle, StateDatabase::Connection& db)
{
    const std::optional<OpenedPrinter> opened = HandlePrinter(handle);
    if (opened && opened->database == DatabaseFile(db)) {
        auto query = db.Prepare("SELECT 1 FROM spooler_printer WHERE id = ?1");
        query.Bind(1, opened->id);
        if (query.Step())
            return opened->id;
    }
    return std::nullopt;
}

// ---- drivers

struct DriverRow {
    std::string name, driverPath, dataFile, configFile, helpFile, dependentFiles, monitor, dataType, manufacturer,
        provider, hardwareId, oemUrl;
    std::uint64_t version = 0;
};

std::optional<DriverRow> ReadDriver(StateDatabase::Connection& db, const std::string& name)
{
    auto query = db.Prepare(
        "SELECT name, driver_path, data_file, config_file, help_file, dependent_files, monitor,"
        " data_type, manufacturer, provider, hardware_id, oem_url, version "
        "FROM spooler_driver WHERE name = ?1");
    query.Bind(1, name);
    if (!query.Step())
        return std::nullopt;
    DriverRow row;
    row.name = query.Text(0);
    row.driverPath = query.Text(1);
    row.dataFile = query.Text(2);
    row.configFile = query.Text(3);
    row.helpFile = query.Text(4);
    row.dependentFiles = query.Text(5);
    row.monitor = query.Text(6);
    row.dataType = query.Text(7);
    row.manufacturer = query.Text(8);
    row.provider = query.Text(9);
    row.hardwareId = query.Text(10);
    row.oemUrl = query.Text(11);
    row.version = static_cast<std::uint64_t>(query.Int64(12));
    return row;
}

std::string DriverFilesFolder()
{
    return platform::StateDirectory() + "/spool/drivers/x64/3";
}

using platform::detail::Fits;
using platform::detail::Guarded;
using platform::detail::Layout;
using platform::detail::Result;

std::string Text(LPCWSTR text)
{
    return text != nullptr ? ToUtf8(text) : std::string();
}

// Sub-keys joined by '\', empty components dropped.
std::string NormalKey(const std::u16string& key)
{
    std::string normal;
    std::string component;
    const std::string text = ToUtf8(key);
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\') {
            if (!component.empty()) {
                if (!normal.empty())
                    normal += '\\';
                normal += component;
            }
            component.clear();
        } else {
            component += text[i];
        }
    }
    return normal;
}

DWORD GetData(HANDLE printer, const std::u16string& key, LPCWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
              LPDWORD needed)
{
    if (needed == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::string normal = NormalKey(key);
    if (normal.empty())
        return ERROR_INVALID_PARAMETER;
    return Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        auto db = Open();
        const std::optional<std::int64_t> id = PrinterOf(printer, db);
        if (!id)
            return ERROR_INVALID_HANDLE;
        auto query =
            db.Prepare("SELECT type, data FROM spooler_printer_data WHERE printer = ?1 AND key = ?2 AND name = ?3");
        query.Bind(1, *id).Bind(2, normal).Bind(3, Text(valueName));
        if (!query.Step())
            return ERROR_FILE_NOT_FOUND;
        const std::span<const std::uint8_t> stored = query.Blob(1);
        if (type != nullptr)
            *type = static_cast<DWORD>(query.Int64(0));
        *needed = static_cast<DWORD>(stored.size());
        if (size < stored.size())
            return ERROR_MORE_DATA;
        if (!stored.empty()) {
            if (data == nullptr)
                return ERROR_INVALID_PARAMETER;
            std::memcpy(data, stored.data(), stored.size());
        }
        return ERROR_SUCCESS;
    });
}

DWORD SetData(HANDLE printer, const std::u16string& key, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size)
{
    const std::string normal = NormalKey(key);
    if (normal.empty() || (data == nullptr && size != 0))
        return ERROR_INVALID_PARAMETER;
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        const std::optional<std::int64_t> id = PrinterOf(printer, db);
        if (!id)
            return ERROR_INVALID_HANDLE;
        auto insert = db.Prepare(
            "INSERT OR REPLACE INTO spooler_printer_data (printer, key, name, type, data) "
            "VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.Bind(1, *id).Bind(2, normal).Bind(3, Text(valueName)).Bind(4, static_cast<std::int64_t>(type));
        insert.BindBlob(5, std::span<const std::uint8_t>(data, data != nullptr ? size : 0));
        insert.Step();
        return ERROR_SUCCESS;
    });
}

// ---- the driver folder

// The folder as a Windows path, made on first use; null (with the last error set) when refused.
std::optional<std::string> DriverDirectory(bool localName, bool knownEnvironment, DWORD level, LPDWORD needed)
{
    if (level != 1 || needed == nullptr || !localName || !knownEnvironment) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const std::string folder = platform::StateDirectory() + "/spool/drivers/x64";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return platform::WindowsPath(folder);
}

template <typename Char>
BOOL Answer(const std::basic_string<Char>& path, BYTE* buffer, DWORD size, LPDWORD needed)
{
    const std::size_t bytes = (path.size() + 1) * sizeof(Char);
    *needed = static_cast<DWORD>(bytes);
    if (buffer == nullptr || size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The buffer is bytes and need not be aligned for WCHAR.
    std::memcpy(buffer, path.c_str(), bytes);
    return TRUE;
}

std::u16string DriverFilePath(const std::string& file)
{
    if (file.empty())
        return {};
    return ToUtf16(platform::WindowsPath(DriverFilesFolder() + "/" + file));
}

std::vector<std::u16string> DependentFilePaths(const std::string& joined)
{
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find(kFileSeparator, start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            paths.push_back(DriverFilePath(joined.substr(start, end - start)));
        start = end + 1;
    }
    return paths;
}

// A NUL would end the name early wherever it is passed on as a Windows string.
void CheckNoNul(const std::u16string& text, const char* what)
{
    if (text.find(u'\0') != std::u16string::npos)
        throw std::invalid_argument(std::string(what) + " \"" + ToUtf8(text.substr(0, text.find(u'\0'))) +
                                    "\" holds a NUL character");
}

void CheckName(const std::u16string& name, const char* what, const char16_t* forbidden)
{
    if (name.empty())
        throw std::invalid_argument(std::string(what) + " is empty");
    CheckNoNul(name, what);
    for (const char16_t* c = forbidden; *c != u'\0'; ++c)
        if (name.find(*c) != std::u16string::npos)
            throw std::invalid_argument(std::string(what) + " \"" + ToUtf8(name) + "\" holds '" +
                                        static_cast<char>(*c) + "'");
}

}  // namespace

extern "C" {

BOOL GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, BYTE* pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded)
{
    const bool local = pName == nullptr || *pName == '\0';
    const bool known = pEnvironment == nullptr || *pEnvironment == '\0' || _stricmp(pEnvironment, kEnvironment) == 0;
    const std::optional<std::string> folder = DriverDirectory(local, known, Level, pcbNeeded);
    if (!folder)
        return FALSE;
    return Answer(*folder, pDriverDirectory, cbBuf, pcbNeeded);
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, BYTE* pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded)
{
    const bool local = pName == nullptr || *pName == u'\0';
    const bool known = pEnvironment == nullptr || *pEnvironment == u'\0' || _wcsicmp(pEnvironment, u"Windows x64") == 0;
    const std::optional<std::string> folder = DriverDirectory(local, known, Level, pcbNeeded);
    if (!folder)
        return FALSE;
    return Answer(ToUtf16(*folder), pDriverDirectory, cbBuf, pcbNeeded);
}

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW)
{
    if (phPrinter == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (pPrinterName == nullptr || *pPrinterName == u'\0')
        return Result(ERROR_INVALID_PRINTER_NAME);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        OpenedPrinter printer;
        {
            auto db = Open();
            auto query = db.Prepare("SELECT id FROM spooler_printer WHERE name = ?1");
            query.Bind(1, ToUtf8(pPrinterName));
            if (!query.Step())
                return ERROR_INVALID_PRINTER_NAME;
            printer.id = query.Int64(0);
            printer.database = DatabaseFile(db);
        }
        // The handle is an address of its own, never reused while it is open.
        auto* opened = new OpenedPrinter(printer);
        std::lock_guard lock(handleMutex);
        LiveHandles().emplace(opened, std::move(printer));
        *phPrinter = opened;
        return ERROR_SUCCESS;
    }));
}

BOOL ClosePrinter(HANDLE hPrinter)
{
    // A document still open on the handle ends with it.
    if (HandlePrinter(hPrinter))
        platform::detail::EndJobOfClosingPrinter(hPrinter);
    std::lock_guard lock(handleMutex);
    if (LiveHandles().erase(hPrinter) == 0)
        return Result(ERROR_INVALID_HANDLE);
    delete static_cast<OpenedPrinter*>(hPrinter);
    return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (Level != 2)
        return Result(ERROR_INVALID_LEVEL);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        std::optional<PrinterRow> row;
        {
            auto db = Open();
            const std::optional<std::int64_t> id = PrinterOf(hPrinter, db);
            if (id)
                row = ReadPrinter(db, *id);
        }
        if (!row)
            return ERROR_INVALID_HANDLE;
        Layout layout(sizeof(PRINTER_INFO_2W));
        const auto name = layout.AddText(ToUtf16(row->name));
        const auto port = layout.AddText(ToUtf16(row->port));
        const auto driver = layout.AddText(ToUtf16(row->driver));
        const auto comment = layout.AddText(ToUtf16(row->comment));
        const auto location = layout.AddText(ToUtf16(row->location));
        const auto separator = layout.AddText(ToUtf16(row->separatorFile));
        const auto processor = layout.AddText(u"winprint");
        const auto dataType = layout.AddText(u"RAW");
        if (!Fits(layout.Size(), cbBuf, pPrinter, pcbNeeded))
            return ERROR_INSUFFICIENT_BUFFER;
        PRINTER_INFO_2W info = {};
        info.Attributes = row->attributes;
        info.Priority = 1;
        info.DefaultPriority = 1;
        layout.WriteTo<PRINTER_INFO_2W>(pPrinter, info,
                                        {{&PRINTER_INFO_2W::pPrinterName, name},
                                         {&PRINTER_INFO_2W::pPortName, port},
                                         {&PRINTER_INFO_2W::pDriverName, driver},
                                         {&PRINTER_INFO_2W::pComment, comment},
                                         {&PRINTER_INFO_2W::pLocation, location},
                                         {&PRINTER_INFO_2W::pSepFile, separator},
                                         {&PRINTER_INFO_2W::pPrintProcessor, processor},
                                         {&PRINTER_INFO_2W::pDatatype, dataType}});
        return ERROR_SUCCESS;
    }));
}

BOOL DeletePrinter(HANDLE hPrinter)
{
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        const std::optional<std::int64_t> id = PrinterOf(hPrinter, db);
        if (!id)
            return ERROR_INVALID_HANDLE;
        StateDatabase::Transaction transaction(db);
        db.Prepare("DELETE FROM spooler_printer_data WHERE printer = ?1").Bind(1, *id).Step();
        db.Prepare("DELETE FROM spooler_printer WHERE id = ?1").Bind(1, *id).Step();
        transaction.Commit();
        return ERROR_SUCCESS;
    }));
}

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded)
{
    return GetData(hPrinter, kPrinterDriverData, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    return SetData(hPrinter, kPrinterDriverData, pValueName, Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName)
{
    return Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        const std::optional<std::int64_t> id = PrinterOf(hPrinter, db);
        if (!id)
            return ERROR_INVALID_HANDLE;
        auto remove = db.Prepare("DELETE FROM spooler_printer_data WHERE printer = ?1 AND key = ?2 AND name = ?3");
        remove.Bind(1, *id).Bind(2, ToUtf8(kPrinterDriverData)).Bind(3, Text(pValueName));
        remove.Step();
        return db.Changes() > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                        LPDWORD pcbNeeded)
{
    if (pKeyName == nullptr)
        return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    if (pKeyName == nullptr)
        return ERROR_INVALID_PARAMETER;
    return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (pEnvironment != nullptr && *pEnvironment != u'\0' && _wcsicmp(pEnvironment, u"Windows x64") != 0)
        return Result(ERROR_INVALID_ENVIRONMENT);
    if (Level != 3 && Level != 6)
        return Result(ERROR_INVALID_LEVEL);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        std::optional<DriverRow> driver;
        {
            auto db = Open();
            const std::optional<std::int64_t> id = PrinterOf(hPrinter, db);
            if (!id)
                return ERROR_INVALID_HANDLE;
            const std::optional<PrinterRow> printer = ReadPrinter(db, *id);
            if (!printer)
                return ERROR_INVALID_HANDLE;
            driver = ReadDriver(db, printer->driver);
        }
        if (!driver)
            return ERROR_UNKNOWN_PRINTER_DRIVER;

        Layout layout(Level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_6W));
        const auto name = layout.AddText(ToUtf16(driver->name));
        const auto environment = layout.AddText(u"Windows x64");
        const auto driverPath = layout.AddText(DriverFilePath(driver->driverPath));
        const auto dataFile = layout.AddText(DriverFilePath(driver->dataFile));
        const auto configFile = layout.AddText(DriverFilePath(driver->configFile));
        const auto helpFile = layout.AddText(DriverFilePath(driver->helpFile));
        const auto dependent = layout.AddMultiText(DependentFilePaths(driver->dependentFiles));
        const auto monitor = layout.AddText(ToUtf16(driver->monitor));
        const auto dataType = layout.AddText(ToUtf16(driver->dataType));
        if (Level == 3) {
            if (!Fits(layout.Size(), cbBuf, pDriverInfo, pcbNeeded))
                return ERROR_INSUFFICIENT_BUFFER;
            DRIVER_INFO_3W info = {};
            info.cVersion = 3;
            layout.WriteTo<DRIVER_INFO_3W>(pDriverInfo, info,
                                           {{&DRIVER_INFO_3W::pName, name},
                                            {&DRIVER_INFO_3W::pEnvironment, environment},
                                            {&DRIVER_INFO_3W::pDriverPath, driverPath},
                                            {&DRIVER_INFO_3W::pDataFile, dataFile},
                                            {&DRIVER_INFO_3W::pConfigFile, configFile},
                                            {&DRIVER_INFO_3W::pHelpFile, helpFile},
                                            {&DRIVER_INFO_3W::pDependentFiles, dependent},
                                            {&DRIVER_INFO_3W::pMonitorName, monitor},
                                            {&DRIVER_INFO_3W::pDefaultDataType, dataType}});
            return ERROR_SUCCESS;
        }
        const auto manufacturer = layout.AddText(ToUtf16(driver->manufacturer));
        const auto oemUrl = layout.AddText(ToUtf16(driver->oemUrl));
        const auto hardwareId = layout.AddText(ToUtf16(driver->hardwareId));
        const auto provider = layout.AddText(ToUtf16(driver->provider));
        if (!Fits(layout.Size(), cbBuf, pDriverInfo, pcbNeeded))
            return ERROR_INSUFFICIENT_BUFFER;
        DRIVER_INFO_6W info = {};
        info.cVersion = 3;
        info.dwlDriverVersion = driver->version;
        layout.WriteTo<DRIVER_INFO_6W>(pDriverInfo, info,
                                       {{&DRIVER_INFO_6W::pName, name},
                                        {&DRIVER_INFO_6W::pEnvironment, environment},
                                        {&DRIVER_INFO_6W::pDriverPath, driverPath},
                                        {&DRIVER_INFO_6W::pDataFile, dataFile},
                                        {&DRIVER_INFO_6W::pConfigFile, configFile},
                                        {&DRIVER_INFO_6W::pHelpFile, helpFile},
                                        {&DRIVER_INFO_6W::pDependentFiles, dependent},
                                        {&DRIVER_INFO_6W::pMonitorName, monitor},
                                        {&DRIVER_INFO_6W::pDefaultDataType, dataType},
                                        {&DRIVER_INFO_6W::pszMfgName, manufacturer},
                                        {&DRIVER_INFO_6W::pszOEMUrl, oemUrl},
                                        {&DRIVER_INFO_6W::pszHardwareID, hardwareId},
                                        {&DRIVER_INFO_6W::pszProvider, provider}});
        return ERROR_SUCCESS;
    }));
}

}  // extern "C"

namespace platform {

void CheckPrinterDriverInstallation(const PrinterDriverInstallation& driver)
{
    CheckName(driver.name, "driver name", u"\\,");
    for (const std::u16string& file : driver.dependentFiles)
        CheckName(file, "dependent file", u"\\/|");
    for (const std::u16string* file : {&driver.driverPath, &driver.dataFile, &driver.configFile, &driver.helpFile})
        if (!file->empty())
            CheckName(*file, "driver file", u"\\/|");
    for (const std::u16string* text : {&driver.monitorName, &driver.defaultDataType, &driver.manufacturer,
                                       &driver.provider, &driver.hardwareId, &driver.oemUrl})
        CheckNoNul(*text, "driver text");
}

void CheckPrinterInstallation(const PrinterInstallation& printer)
{
    CheckName(printer.name, "printer name", u"\\,");
    for (const std::u16string* text :
         {&printer.port, &printer.driverName, &printer.separatorFile, &printer.comment, &printer.location})
        CheckNoNul(*text, "printer text");
    for (const PrinterDataValue& value : printer.printerData) {
        if (NormalKey(value.key).empty())
            throw std::invalid_argument("printer data \"" + ToUtf8(value.name) + "\" of printer \"" +
                                        ToUtf8(printer.name) + "\" has no key");
        CheckNoNul(value.key, "printer data key");
        CheckNoNul(value.name, "printer data name");
    }
}

void InstallPrinterDriver(const PrinterDriverInstallation& driver)
{
    CheckPrinterDriverInstallation(driver);
    std::string dependent;
    for (const std::u16string& file : driver.dependentFiles) {
        dependent += ToUtf8(file);
        dependent += kFileSeparator;
    }
    try {
        auto db = Open();
        auto insert = db.Prepare(
            "INSERT OR REPLACE INTO spooler_driver (name, driver_path, data_file, config_file, help_file,"
            " dependent_files, monitor, data_type, manufacturer, provider, hardware_id, oem_url, version) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        insert.Bind(1, ToUtf8(driver.name))
            .Bind(2, ToUtf8(driver.driverPath))
            .Bind(3, ToUtf8(driver.dataFile))
            .Bind(4, ToUtf8(driver.configFile))
            .Bind(5, ToUtf8(driver.helpFile))
            .Bind(6, dependent)
            .Bind(7, ToUtf8(driver.monitorName))
            .Bind(8, ToUtf8(driver.defaultDataType))
            .Bind(9, ToUtf8(driver.manufacturer))
            .Bind(10, ToUtf8(driver.provider))
            .Bind(11, ToUtf8(driver.hardwareId))
            .Bind(12, ToUtf8(driver.oemUrl))
            .Bind(13, static_cast<std::int64_t>(driver.driverVersion));
        insert.Step();
    } catch (const detail::StateDatabaseError& error) {
        throw std::runtime_error(std::string("installing printer driver \"") + ToUtf8(driver.name) +
                                 "\": " + error.what());
    }
}

void InstallPrinter(const PrinterInstallation& printer)
{
    CheckPrinterInstallation(printer);
    try {
        auto db = Open();
        StateDatabase::Transaction transaction(db);
        const std::string name = ToUtf8(printer.name);
        std::optional<std::int64_t> id;
        {
            auto query = db.Prepare("SELECT id FROM spooler_printer WHERE name = ?1");
            query.Bind(1, name);
            if (query.Step())
                id = query.Int64(0);
        }
        if (id) {
            // The row and so the open handles stay; what the printer was is replaced whole.
            auto update = db.Prepare(
                "UPDATE spooler_printer SET name = ?2, port = ?3, driver = ?4,"
                " separator_file = ?5, comment = ?6, location = ?7, attributes = ?8 WHERE id = ?1");
            update.Bind(1, *id);
            update.Bind(2, name)
                .Bind(3, ToUtf8(printer.port))
                .Bind(4, ToUtf8(printer.driverName))
                .Bind(5, ToUtf8(printer.separatorFile))
                .Bind(6, ToUtf8(printer.comment))
                .Bind(7, ToUtf8(printer.location))
                .Bind(8, static_cast<std::int64_t>(printer.attributes));
            update.Step();
            db.Prepare("DELETE FROM spooler_printer_data WHERE printer = ?1").Bind(1, *id).Step();
        } else {
            auto insert = db.Prepare(
                "INSERT INTO spooler_printer (name, port, driver, separator_file, comment,"
                " location, attributes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            insert.Bind(1, name)
                .Bind(2, ToUtf8(printer.port))
                .Bind(3, ToUtf8(printer.driverName))
                .Bind(4, ToUtf8(printer.separatorFile))
                .Bind(5, ToUtf8(printer.comment))
                .Bind(6, ToUtf8(printer.location))
                .Bind(7, static_cast<std::int64_t>(printer.attributes));
            insert.Step();
            auto last = db.Prepare("SELECT last_insert_rowid()");
            last.Step();
            id = last.Int64(0);
        }
        for (const PrinterDataValue& value : printer.printerData) {
            auto insert = db.Prepare(
                "INSERT OR REPLACE INTO spooler_printer_data (printer, key, name, type, data) "
                "VALUES (?1, ?2, ?3, ?4, ?5)");
            insert.Bind(1, *id).Bind(2, NormalKey(value.key)).Bind(3, ToUtf8(value.name));
            insert.Bind(4, static_cast<std::int64_t>(value.type)).BindBlob(5, value.data);
            insert.Step();
        }
        transaction.Commit();
    } catch (const detail::StateDatabaseError& error) {
        throw std::runtime_error(std::string("installing printer \"") + ToUtf8(printer.name) + "\": " + error.what());
    }
}

bool RemovePrinter(const std::u16string& name)
{
    auto db = Open();
    StateDatabase::Transaction transaction(db);
    std::int64_t id = 0;
    {
        auto query = db.Prepare("SELECT id FROM spooler_printer WHERE name = ?1");
        query.Bind(1, ToUtf8(name));
        if (!query.Step())
            return false;
        id = query.Int64(0);
    }
    db.Prepare("DELETE FROM spooler_printer_data WHERE printer = ?1").Bind(1, id).Step();
    db.Prepare("DELETE FROM spooler_printer WHERE id = ?1").Bind(1, id).Step();
    transaction.Commit();
    return true;
}

std::vector<std::u16string> InstalledPrinters()
{
    auto db = Open();
    auto query = db.Prepare("SELECT name FROM spooler_printer ORDER BY id");
    std::vector<std::u16string> names;
    while (query.Step())
        names.push_back(ToUtf16(query.Text(0)));
    return names;
}

bool IsPrinterHandle(HANDLE handle)
{
    return HandlePrinter(handle).has_value();
}

}  // namespace platform

namespace platform::detail {

std::optional<SpoolerPrinter> PrinterOfHandle(HANDLE handle, StateDatabase::Connection& db)
{
    const std::optional<std::int64_t> id = PrinterOf(handle, db);
    if (!id)
        return std::nullopt;
    const std::optional<PrinterRow> row = ReadPrinter(db, *id);
    if (!row)
        return std::nullopt;
    return SpoolerPrinter{row->id, row->name, row->driver};
}

StateDatabase::Connection OpenSpooler()
{
    return Open();
}

}  // namespace platform::detail
