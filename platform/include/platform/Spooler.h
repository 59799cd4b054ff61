// The spooler calls the system makes. The spooler's printer-driver directory is
// "<state folder>/spool/drivers/x64" (see State.h); installed driver files lie in its "3" folder.
// Printers, their drivers and their printer data are kept in the state database, so they outlive the
// process and every process with the same state folder sees the same printers.
#pragma once

#include "platform/Ddi.h"
#include "platform/DevMode.h"
#include "platform/Time.h"
#include "platform/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

using LPHANDLE = HANDLE*;
using LPBYTE = BYTE*;
using ACCESS_MASK = DWORD;

constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_INVALID_ENVIRONMENT = 1805;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_INVALID_FORM_NAME = 1902;
constexpr DWORD ERROR_INVALID_FORM_SIZE = 1903;
constexpr DWORD ERROR_INVALID_DATATYPE = 1804;
constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;

constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = 0x000F000C;

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

// Level 2 of GetPrinterW. The texts lie in the caller's buffer after the structure; a text the
// printer lacks is null.
struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
static_assert(sizeof(PRINTER_INFO_2W) == 136);

// Level 3 of GetPrinterDriverW. File members are full Windows paths into the driver folder's "3";
// pDependentFiles is a MULTI_SZ of such paths (each ending with a zero, the list with one more).
struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};
static_assert(sizeof(DRIVER_INFO_3W) == 80);

// Level 6 of GetPrinterDriverW: level 3 and the driver's date, version and maker.
struct DRIVER_INFO_6W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    LPWSTR pszzPreviousNames;
    FILETIME ftDriverDate;
    ULONGLONG dwlDriverVersion;
    LPWSTR pszMfgName;
    LPWSTR pszOEMUrl;
    LPWSTR pszHardwareID;
    LPWSTR pszProvider;
};
static_assert(sizeof(DRIVER_INFO_6W) == 136);

// Forms. FORM_USER and FORM_PRINTER forms are stored; FORM_BUILTIN forms are the spooler's own.
constexpr DWORD FORM_USER = 0x00000000;
constexpr DWORD FORM_BUILTIN = 0x00000001;
constexpr DWORD FORM_PRINTER = 0x00000002;

// Level 1 of the forms calls. Size and ImageableArea are in thousandths of a millimetre.
struct FORM_INFO_1W {
    DWORD Flags;
    LPWSTR pName;
    SIZEL Size;
    RECTL ImageableArea;
};
static_assert(sizeof(FORM_INFO_1W) == 40);

// ---- jobs

// Level 1 of StartDocPrinterW. pOutputFile, when given, gets a copy of the job's data at its end
// (printing to a file); pDatatype null is "RAW".
struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};
static_assert(sizeof(DOC_INFO_1W) == 24);

constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
constexpr DWORD JOB_STATUS_USER_INTERVENTION = 0x00000400;
constexpr DWORD JOB_STATUS_RESTART = 0x00000800;
constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;
constexpr DWORD JOB_STATUS_RETAINED = 0x00002000;

constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_RESTART = 4;
constexpr DWORD JOB_CONTROL_DELETE = 5;

constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;
constexpr DWORD MIN_PRIORITY = 1;
constexpr DWORD MAX_PRIORITY = 99;
constexpr DWORD DEF_PRIORITY = 1;

struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
static_assert(sizeof(JOB_INFO_1W) == 96);

struct JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    DEVMODEW* pDevMode;
    LPWSTR pStatus;
    void* pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};
static_assert(sizeof(JOB_INFO_2W) == 160);

extern "C" {
// Level 1 only; pName null or empty (the local machine) and pEnvironment null or "Windows x64".
// The answer is the folder as a Windows path with its terminating zero; pcbNeeded gets the bytes
// needed. A short buffer answers FALSE with ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI BOOL GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, BYTE* pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded);
WINBASEAPI BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, BYTE* pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded);

// Opens an installed printer by its name (compared without regard to case). An unknown name answers
// FALSE with ERROR_INVALID_PRINTER_NAME; pDefault may be null. Every handle is closed with ClosePrinter.
WINBASEAPI BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// Closes a handle of OpenPrinterW; any other handle answers FALSE with ERROR_INVALID_HANDLE.
WINBASEAPI BOOL ClosePrinter(HANDLE hPrinter);
// Level 2 only. The structure and its texts are written into pPrinter; pcbNeeded gets the bytes
// needed. A short buffer answers FALSE with ERROR_INSUFFICIENT_BUFFER; a handle that is not an open
// printer's, or a printer deleted meanwhile, ERROR_INVALID_HANDLE.
WINBASEAPI BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Removes the printer and its printer data; the handle stays open but answers ERROR_INVALID_HANDLE.
WINBASEAPI BOOL DeletePrinter(HANDLE hPrinter);

// Printer data: values of the printer's own store ("PrinterDriverData"). The results are Win32
// error codes: ERROR_SUCCESS; ERROR_FILE_NOT_FOUND for a missing value; ERROR_MORE_DATA when nSize
// is short (pcbNeeded and pType are set all the same); ERROR_INVALID_HANDLE; ERROR_INVALID_PARAMETER.
WINBASEAPI DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                 LPDWORD pcbNeeded);
WINBASEAPI DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
WINBASEAPI DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
// The same under a key of the printer's store ("PrinterDriverData" is the key the plain forms use;
// sub-keys are separated by '\'). A missing key reads as ERROR_FILE_NOT_FOUND.
WINBASEAPI DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                   DWORD nSize, LPDWORD pcbNeeded);
WINBASEAPI DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                   DWORD cbData);

// Levels 3 and 6 of the printer's driver; pEnvironment null, empty or "Windows x64". Buffer rules as
// GetPrinterW; a printer whose driver is not installed answers ERROR_UNKNOWN_PRINTER_DRIVER.
WINBASEAPI BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                  LPDWORD pcbNeeded);

// The forms database is the server's: every printer handle sees the same forms. The built-in forms
// come first, in DMPAPER_ order, so that the n-th form (from 1) is paper size n ("Reserved48" and
// "Reserved49" hold the places of the two reserved numbers); the stored forms follow in the order
// they were added. Form names compare without regard to case (ASCII).
//
// Level 1 only. The structures lie first in pForm, then their names; pcbNeeded gets the bytes
// needed and pcReturned the forms written. A short buffer answers FALSE with
// ERROR_INSUFFICIENT_BUFFER (pcReturned 0); a handle that is not an open printer's, ERROR_INVALID_HANDLE.
WINBASEAPI BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                           LPDWORD pcReturned);
// The form of that name, level 1, buffer rules as EnumFormsW; an unknown name answers
// ERROR_INVALID_FORM_NAME.
WINBASEAPI BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
// Adds a form (level 1, Flags FORM_USER or FORM_PRINTER; FORM_BUILTIN and other flags answer
// ERROR_INVALID_PARAMETER). A name in use, built-in or stored, answers ERROR_FILE_EXISTS; an empty name
// ERROR_INVALID_FORM_NAME; a size that is not positive, or an imageable area that is empty or leaves
// the form, ERROR_INVALID_FORM_SIZE.
WINBASEAPI BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
// Removes a stored form; a built-in one answers ERROR_INVALID_PARAMETER, an unknown name
// ERROR_INVALID_FORM_NAME.
WINBASEAPI BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);
// Changes the flags, size and imageable area of a stored form, which keeps its name and its place
// (pForm's pName is not looked at). Errors as AddFormW and DeleteFormW.
WINBASEAPI BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);

// Jobs. A job belongs to the printer of the handle that started it; every handle of that printer,
// in any process with the same state folder, sees it. Its record lives in the state database and
// its data in "<state folder>/spool/jobs/<job id>.prn" (see JobDataFile below), which stays when the
// document ends so that the host can read the printer stream (it is readable by its owner only). The
// owner is the logged-in user (System.h); the machine is "\\" followed by the computer's name. The
// document calls below work on the document started on that same handle.
//
// Starts a document on the handle (level 1 only) and answers its job id, 0 on failure:
// ERROR_INVALID_HANDLE, ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER (no DOC_INFO_1W),
// ERROR_INVALID_DATATYPE (not one of "RAW", "RAW [FF appended]", "RAW [FF auto]", "TEXT",
// "NT EMF 1.003", "NT EMF 1.006", "NT EMF 1.007", "NT EMF 1.008", any case), ERROR_INVALID_PRINTER_STATE
// (a document is open on the handle already). Job ids come from the state database in one
// transaction: unique and increasing per state folder, across processes, never reused.
// The job's status is JOB_STATUS_SPOOLING until its end.
WINBASEAPI DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// Counts a page of the open document (TotalPages); ERROR_SPL_NO_STARTDOC without one.
WINBASEAPI BOOL StartPagePrinter(HANDLE hPrinter);
WINBASEAPI BOOL EndPagePrinter(HANDLE hPrinter);
// Appends the bytes to the open document's data; *pcWritten gets the count. ERROR_SPL_NO_STARTDOC
// without a document, ERROR_PRINT_CANCELLED once the job was cancelled or deleted.
WINBASEAPI BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Ends the open document: the job's status becomes JOB_STATUS_COMPLETE (a job deleted meanwhile goes
// now, with its data) and, with an output file, the data is copied there (a failed copy answers
// its error; the job stays). Closing the handle with a document open ends it the same way.
WINBASEAPI BOOL EndDocPrinter(HANDLE hPrinter);
// Ends the open document and deletes the job with its data.
WINBASEAPI BOOL AbortPrinter(HANDLE hPrinter);
// Levels 1 and 2. The structure, then its texts (and at level 2 the job's DEVMODE, when the host gave
// one, else pDevMode is null) lie in pJob; pcbNeeded gets the bytes needed. A short buffer answers
// FALSE with ERROR_INSUFFICIENT_BUFFER; a job id the printer does not have, ERROR_INVALID_PARAMETER.
// Size is the data's length so far; Submitted is UTC; pStatus is null; Position is the job's place
// among the printer's jobs (from 1); pPrintProcessor "winprint"; pNotifyName the owner.
WINBASEAPI BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 0 (pJob null) gives a command only; level 1 first changes the job from a JOB_INFO_1W:
// pDocument (null is no name), pDatatype (null keeps it; else as StartDocPrinterW), Priority
// (MIN_PRIORITY to MAX_PRIORITY), Position (JOB_POSITION_UNSPECIFIED keeps it, else the job moves to
// that place among the printer's jobs), Status (only the bits JOB_STATUS_ERROR, JOB_STATUS_OFFLINE,
// JOB_STATUS_PAPEROUT, JOB_STATUS_BLOCKED_DEVQ and JOB_STATUS_USER_INTERVENTION are the caller's; the
// others stay the spooler's); the other members are not looked at. Commands: 0 none,
// JOB_CONTROL_PAUSE and JOB_CONTROL_RESUME (JOB_STATUS_PAUSED on and off), JOB_CONTROL_RESTART
// (JOB_STATUS_RESTART, PagesPrinted back to 0), JOB_CONTROL_CANCEL and JOB_CONTROL_DELETE (the job
// goes with its data; one still being written is JOB_STATUS_DELETING until its document ends, and
// later writes fail). An unknown job or command, or a value out of range, answers
// ERROR_INVALID_PARAMETER; another level, ERROR_INVALID_LEVEL.
WINBASEAPI BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// The printer's jobs from place FirstJob (from 0), at most NoJobs of them, levels 1 and 2; the
// structures lie first in pJob, then their texts. Buffer rules as GetJobW; pcReturned gets the count.
// No job to answer succeeds with pcbNeeded 0, whatever the buffer.
WINBASEAPI BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);
}

namespace platform {

// One value of printer data as installed.
struct PrinterDataValue {
    std::u16string key = u"PrinterDriverData";
    std::u16string name;
    DWORD type = 0;  // REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ ...
    std::vector<BYTE> data;
};

// A printer driver as installed. File members are file names inside the driver folder's "3" (the
// installer copies the files there); the platform does not require the files to exist.
struct PrinterDriverInstallation {
    std::u16string name;
    std::u16string driverPath;  // the core driver, "PSCRIPT5.DLL"
    std::u16string dataFile;
    std::u16string configFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::u16string monitorName;
    std::u16string defaultDataType = u"RAW";
    std::u16string manufacturer;
    std::u16string provider;
    std::u16string hardwareId;
    std::u16string oemUrl;
    ULONGLONG driverVersion = 0;  // four 16-bit parts, the most significant first
};

// A printer as installed.
struct PrinterInstallation {
    std::u16string name;
    std::u16string port;
    std::u16string driverName;
    std::u16string separatorFile;  // the Windows separator page; empty when none is chosen
    std::u16string comment;
    std::u16string location;
    DWORD attributes = 0;
    std::vector<PrinterDataValue> printerData;
};

// Installs or replaces a driver (by its name, without regard to case). Platform-only: what the
// host's installer uses in place of AddPrinterDriver. Throws std::invalid_argument for what
// CheckPrinterDriverInstallation refuses and std::runtime_error when the state database fails.
WINBASEAPI void InstallPrinterDriver(const PrinterDriverInstallation& driver);
// Installs a printer, replacing one of the same name together with its printer data. The driver need
// not be installed yet. Throws as above, for what CheckPrinterInstallation refuses.
WINBASEAPI void InstallPrinter(const PrinterInstallation& printer);
// What the two refuse, checked without touching the state; each throws std::invalid_argument. A
// driver's name must be non-empty and free of '\' and ','; its file names non-empty (when given) and
// free of '\', '/' and '|'. A printer's name must be non-empty and free of '\' and ','; each of its
// printer data values needs a key. No text of either (names, files, port, comment ...) may hold a NUL,
// which would end it early where it is passed on as a Windows string.
WINBASEAPI void CheckPrinterDriverInstallation(const PrinterDriverInstallation& driver);
WINBASEAPI void CheckPrinterInstallation(const PrinterInstallation& printer);
// Removes a printer and its printer data; false when there was none of that name.
WINBASEAPI bool RemovePrinter(const std::u16string& name);
// The names of the installed printers, in the order of installation.
WINBASEAPI std::vector<std::u16string> InstalledPrinters();
// Whether the handle is an open printer handle of OpenPrinterW.
WINBASEAPI bool IsPrinterHandle(HANDLE handle);

// What the simulated spooler sets on a job (not a Win32 call); every member left empty stays as it is.
struct JobUpdate {
    std::optional<std::u16string> parameters;  // pParameters of level 2, e.g. the client's "S42=...;B43=..."
    std::optional<DWORD> totalPages;
    std::optional<DWORD> pagesPrinted;
    std::optional<std::vector<BYTE>> devMode;  // the job's DEVMODE (public part and what follows); empty: none
};
// Changes a job of the state folder, whichever printer it is on; false when there is no such job.
// Throws std::runtime_error when the state database fails.
WINBASEAPI bool UpdateJob(DWORD jobId, const JobUpdate& update);
// The job's data file as a POSIX path (it exists from StartDocPrinterW on); nullopt for no such job.
// Throws std::runtime_error when the state database fails.
WINBASEAPI std::optional<std::string> JobDataFile(DWORD jobId);

}  // namespace platform
