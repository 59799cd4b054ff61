#include "PlatformTestSupport.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform_test;

std::u16string U16(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

platform::PrinterDriverInstallation ExampleDriver()
{
    platform::PrinterDriverInstallation driver;
    driver.name = u"Example PS";
    driver.driverPath = u"PSCRIPT5.DLL";
    driver.dataFile = u"EXAMPLE.PPD";
    driver.configFile = u"PS5UI.DLL";
    driver.helpFile = u"PSCRIPT.HLP";
    driver.dependentFiles = {u"renps.dll", u"t2wfwuQK.dll", u"EX_productdata.json"};
    driver.manufacturer = u"Talvo";
    driver.driverVersion = (5ull << 48) | (1ull << 32) | 12;
    return driver;
}

platform::PrinterInstallation ExamplePrinter(const std::u16string& name = u"Office")
{
    platform::PrinterInstallation printer;
    printer.name = name;
    printer.port = u"FILE:";
    printer.driverName = u"Example PS";
    printer.separatorFile = u"C:\\Windows\\System32\\sysprint.sep";
    printer.printerData.push_back({u"PrinterDriverData", u"XWorkflowDLL", REG_DWORD, {2, 0, 0, 0}});
    printer.printerData.push_back({u"DeviceFeatures", u"xManufacturer", REG_SZ, {'"', 0, 'T', 0, '"', 0, 0, 0}});
    return printer;
}

// The whole answer of a call that tells the size it needs.
template <typename Call>
std::vector<BYTE> Answer(Call call)
{
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(call(buffer.data(), needed, &needed));
    return buffer;
}

std::u16string TextAt(const WCHAR* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
}

class PrinterStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::InstallPrinterDriver(ExampleDriver());
        platform::InstallPrinter(ExamplePrinter());
        std::u16string name = u"office";  // names compare without case
        ASSERT_TRUE(OpenPrinterW(name.data(), &handle_, nullptr));
    }
    void TearDown() override
    {
        if (handle_ != nullptr)
            ClosePrinter(handle_);
    }

    ScopedStateFolder state_;
    HANDLE handle_ = nullptr;
};

TEST_F(PrinterStore, OpensOnlyInstalledPrintersAndChecksHandles)
{
    std::u16string unknown = u"Nowhere";
    HANDLE other = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &other, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(other, nullptr);
    EXPECT_FALSE(OpenPrinterW(nullptr, &other, nullptr));

    EXPECT_TRUE(platform::IsPrinterHandle(handle_));
    int local = 0;
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&local)}) {
        EXPECT_FALSE(platform::IsPrinterHandle(bad));
        EXPECT_FALSE(ClosePrinter(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(bad, 2, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    std::u16string name = u"Office";
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &second, nullptr));
    EXPECT_NE(second, handle_);
    EXPECT_TRUE(ClosePrinter(second));
    EXPECT_FALSE(ClosePrinter(second)) << "a closed handle is no longer a printer's";
    EXPECT_FALSE(platform::IsPrinterHandle(second));
}

TEST_F(PrinterStore, AnswersLevelTwoWithItsTextsInTheBuffer)
{
    const std::vector<BYTE> buffer =
        Answer([&](BYTE* data, DWORD size, DWORD* needed) { return GetPrinterW(handle_, 2, data, size, needed); });
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(TextAt(info.pPrinterName), u"Office");
    EXPECT_EQ(TextAt(info.pPortName), u"FILE:");
    EXPECT_EQ(TextAt(info.pDriverName), u"Example PS");
    EXPECT_EQ(TextAt(info.pSepFile), u"C:\\Windows\\System32\\sysprint.sep");
    EXPECT_EQ(info.pComment, nullptr);
    for (const WCHAR* text : {info.pPrinterName, info.pPortName, info.pDriverName, info.pSepFile}) {
        const auto* byte = reinterpret_cast<const BYTE*>(text);
        EXPECT_GE(byte, buffer.data() + sizeof info);
        EXPECT_LT(byte, buffer.data() + buffer.size());
    }

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(handle_, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(PrinterStore, ReadsTheDriverAtLevelsThreeAndSix)
{
    const std::vector<BYTE> three = Answer([&](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle_, nullptr, 3, data, size, needed);
    });
    DRIVER_INFO_3W info;
    std::memcpy(&info, three.data(), sizeof info);
    const std::u16string folder =
        U16(platform::WindowsPath(platform::StateDirectory() + "/spool/drivers/x64/3").c_str());
    EXPECT_EQ(info.cVersion, 3u);
    EXPECT_EQ(TextAt(info.pName), u"Example PS");
    EXPECT_EQ(TextAt(info.pEnvironment), u"Windows x64");
    EXPECT_EQ(TextAt(info.pDriverPath), folder + u"\\PSCRIPT5.DLL");
    EXPECT_EQ(TextAt(info.pDataFile), folder + u"\\EXAMPLE.PPD");

    // A MULTI_SZ of full paths: each with its zero, then one more.
    std::vector<std::u16string> dependent;
    for (const WCHAR* file = info.pDependentFiles; *file != u'\0'; file += std::u16string(file).size() + 1)
        dependent.emplace_back(file);
    EXPECT_EQ(dependent, (std::vector<std::u16string>{folder + u"\\renps.dll", folder + u"\\t2wfwuQK.dll",
                                                      folder + u"\\EX_productdata.json"}));

    const std::vector<BYTE> six = Answer([&](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle_, nullptr, 6, data, size, needed);
    });
    DRIVER_INFO_6W info6;
    std::memcpy(&info6, six.data(), sizeof info6);
    EXPECT_EQ(TextAt(info6.pszMfgName), u"Talvo");
    EXPECT_EQ(info6.dwlDriverVersion, (5ull << 48) | (1ull << 32) | 12);
    EXPECT_EQ(info6.pszProvider, nullptr);

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(handle_, nullptr, 4, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    std::u16string environment = u"Windows NT x86";
    EXPECT_FALSE(GetPrinterDriverW(handle_, environment.data(), 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
}

TEST_F(PrinterStore, APrinterWithoutItsDriverSaysSo)
{
    platform::PrinterInstallation orphan = ExamplePrinter(u"Orphan");
    orphan.driverName = u"Not Installed";
    platform::InstallPrinter(orphan);
    std::u16string name = u"Orphan";
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(handle, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
    ClosePrinter(handle);
}

TEST_F(PrinterStore, KeepsPrinterDataByKeyAndNameWithWindowsBufferRules)
{
    std::u16string name = u"xworkflowdll";
    DWORD type = 0;
    DWORD needed = 0;
    BYTE data[8] = {};
    EXPECT_EQ(GetPrinterDataW(handle_, name.data(), &type, data, 2, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(GetPrinterDataW(handle_, name.data(), &type, data, sizeof data, &needed), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 2);

    // The plain forms are the "PrinterDriverData" key of the Ex forms.
    EXPECT_EQ(GetPrinterDataExW(handle_, u"\\PrinterDriverData\\", u"XWorkflowDLL", &type, data, sizeof data, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataExW(handle_, u"DeviceFeatures", u"xManufacturer", &type, data, sizeof data, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    std::u16string missing = u"xManufacturer";
    EXPECT_EQ(GetPrinterDataW(handle_, missing.data(), &type, data, sizeof data, &needed), ERROR_FILE_NOT_FOUND)
        << "another key's value is not the plain form's";

    BYTE blob[] = {9, 8, 7};
    std::u16string value = u"TrayMappings";
    EXPECT_EQ(SetPrinterDataW(handle_, value.data(), REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), &type, data, sizeof data, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 3u);
    EXPECT_EQ(std::memcmp(data, blob, 3), 0);
    EXPECT_EQ(SetPrinterDataW(handle_, value.data(), REG_BINARY, nullptr, 0), ERROR_SUCCESS) << "empty data is data";
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), &type, nullptr, 0, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(DeletePrinterDataW(handle_, value.data()), ERROR_SUCCESS);
    EXPECT_EQ(DeletePrinterDataW(handle_, value.data()), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(SetPrinterDataW(handle_, value.data(), REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), &type, data, sizeof data, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataExW(handle_, u"", u"x", &type, data, sizeof data, &needed), ERROR_INVALID_PARAMETER);
    int local = 0;
    EXPECT_EQ(SetPrinterDataW(&local, value.data(), REG_BINARY, blob, 3), ERROR_INVALID_HANDLE);
}

TEST_F(PrinterStore, PrinterDataOutlivesTheConnectionAndIsPerPrinter)
{
    platform::InstallPrinter(ExamplePrinter(u"Second"));
    std::u16string value = u"Counter";
    BYTE one[] = {1};
    ASSERT_EQ(SetPrinterDataW(handle_, value.data(), REG_BINARY, one, 1), ERROR_SUCCESS);

    // A fresh connection to the same state folder, as another process would have.
    platform::SetStateDirectory(state_.Path().string());
    std::u16string second = u"Second";
    HANDLE other = nullptr;
    ASSERT_TRUE(OpenPrinterW(second.data(), &other, nullptr));
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(other, value.data(), nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), nullptr, nullptr, 0, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 1u);
    ClosePrinter(other);
    EXPECT_EQ(platform::InstalledPrinters(), (std::vector<std::u16string>{u"Office", u"Second"}));
}

TEST_F(PrinterStore, ReinstallingReplacesPrinterDataButKeepsHandles)
{
    std::u16string value = u"Extra";
    BYTE one[] = {1};
    ASSERT_EQ(SetPrinterDataW(handle_, value.data(), REG_BINARY, one, 1), ERROR_SUCCESS);
    platform::PrinterInstallation changed = ExamplePrinter(u"OFFICE");
    changed.port = u"LPT1:";
    platform::InstallPrinter(changed);

    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
    const std::vector<BYTE> buffer =
        Answer([&](BYTE* data, DWORD size, DWORD* needed) { return GetPrinterW(handle_, 2, data, size, needed); });
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(TextAt(info.pPortName), u"LPT1:");
    EXPECT_EQ(TextAt(info.pPrinterName), u"OFFICE");
    EXPECT_EQ(platform::InstalledPrinters().size(), 1u);
}

TEST_F(PrinterStore, ARemovedPrinterLeavesItsHandlesDead)
{
    EXPECT_TRUE(platform::RemovePrinter(u"Office"));
    EXPECT_FALSE(platform::RemovePrinter(u"Office"));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(handle_, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    std::u16string value = u"XWorkflowDLL";
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), nullptr, nullptr, 0, &needed), ERROR_INVALID_HANDLE);

    // A new printer of the old name is not the old handle's.
    platform::InstallPrinter(ExamplePrinter());
    EXPECT_EQ(GetPrinterDataW(handle_, value.data(), nullptr, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(ClosePrinter(handle_));
    handle_ = nullptr;
}

TEST_F(PrinterStore, AHandleBelongsToItsStateFolder)
{
    // The other folder's first printer has the same row id as this one's.
    TemporaryFolder other;
    platform::SetStateDirectory(other.Path().string());
    platform::InstallPrinterDriver(ExampleDriver());
    platform::InstallPrinter(ExamplePrinter(u"Elsewhere"));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(handle_, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    platform::SetStateDirectory(state_.Path().string());
    EXPECT_FALSE(GetPrinterW(handle_, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << "back home the handle works again";
}

TEST_F(PrinterStore, DeletePrinterRemovesItThroughItsHandle)
{
    EXPECT_TRUE(DeletePrinter(handle_));
    EXPECT_TRUE(platform::InstalledPrinters().empty());
    EXPECT_FALSE(DeletePrinter(handle_));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(PrinterStore, RefusesNamesWindowsRefuses)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::u16string printer;
        std::u16string dependent;
        std::u16string dataName = u"XWorkflowDLL";
        std::u16string port = u"FILE:";
    };
    const Case cases[] = {
        {"empty printer name", u"", u"a.dll"},
        {"backslash in printer name", u"\\\\server\\share", u"a.dll"},
        {"comma in printer name", u"a,b", u"a.dll"},
        {"separator in a file name", u"Fine", u"a|b.dll"},
        {"folder in a file name", u"Fine", u"sub/a.dll"},
        // A NUL would end the name early where it is passed on: another printer, file or value.
        {"NUL in printer name", u"Office\0Other"s, u"a.dll"},
        {"NUL in a file name", u"Fine", u"a.dll\0.json"s},
        {"NUL in a printer data name", u"Fine", u"a.dll", u"XWorkflowDLL\0X"s},
        {"NUL in the port", u"Fine", u"a.dll", u"XWorkflowDLL", u"/tmp/out\0.prn"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PrinterDriverInstallation driver = ExampleDriver();
        driver.name = u"Other PS";
        driver.dependentFiles = {c.dependent};
        platform::PrinterInstallation printer = ExamplePrinter(c.printer);
        printer.driverName = driver.name;
        printer.port = c.port;
        printer.printerData[0].name = c.dataName;
        const bool refused = [&] {
            try {
                platform::CheckPrinterDriverInstallation(driver);
                platform::CheckPrinterInstallation(printer);
            } catch (const std::invalid_argument&) {
                return true;
            }
            return false;
        }();
        EXPECT_TRUE(refused) << "the check lets it pass";
        EXPECT_THROW(
            {
                platform::InstallPrinterDriver(driver);
                platform::InstallPrinter(printer);
            },
            std::invalid_argument);
        EXPECT_EQ(platform::InstalledPrinters(), std::vector<std::u16string>{u"Office"});
    }
}

}  // namespace
