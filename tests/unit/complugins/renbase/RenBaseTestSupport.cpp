#include "RenBaseTestSupport.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/ByteBuffer.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace renbasetest {

namespace {

constexpr char kProductDataFile[] = "renbaseproductdata.json";
constexpr char kProductData[] = R"({
  "formatVersion": 1,
  "productId": "WRP1",
  "controllerFamily": 8432,
  "modelName": "Write Path Test Model"
})";

platform::PrinterDataValue Value(const std::u16string& name, DWORD type, std::uint64_t value, std::size_t size)
{
    platform::PrinterDataValue data;
    data.name = name;
    data.type = type;
    for (std::size_t i = 0; i < size; ++i)
        data.data.push_back(static_cast<BYTE>(value >> (8 * i)));
    return data;
}

std::mutex reportsMutex;
std::vector<std::string> collected;
TalvoException::MessageSink previousSink = nullptr;

void Collect(const CXString& report, bool)
{
    const std::lock_guard<std::mutex> lock(reportsMutex);
    collected.push_back(report.ToUtf8());
}

}  // namespace

JobPrinters::JobPrinters()
{
    platform::SetStateDirectory(state_.String());
    const std::filesystem::path driverFiles = state_.Path() / "spool" / "drivers" / "x64" / "3";
    std::filesystem::create_directories(driverFiles);
    std::ofstream(driverFiles / kProductDataFile, std::ios::binary) << kProductData;
}

JobPrinters::~JobPrinters()
{
    for (HANDLE handle : handles_)
        ClosePrinter(handle);
    platform::SetStateDirectory("");
}

HANDLE JobPrinters::Add(const std::u16string& name, const PrinterSetup& setup)
{
    platform::PrinterDriverInstallation driver;
    driver.name = name + u" Driver";
    driver.driverPath = u"PSCRIPT5.DLL";
    driver.dependentFiles = {u"renbaseproductdata.json"};
    if (setup.workflowLibrary)
        driver.dependentFiles.push_back(u"t2wftuQK.dll");
    platform::InstallPrinterDriver(driver);

    platform::PrinterInstallation printer;
    printer.name = name;
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.printerData.push_back(Value(u"WorkflowType", REG_DWORD, setup.workflowType, 4));
    printer.printerData.push_back(
        Value(u"WorkflowHandleSpoolFile", REG_DWORD, static_cast<DWORD>(setup.handleSpoolFile), 4));
    printer.printerData.push_back(Value(u"XDriverCapability", REG_QWORD, setup.capability, 8));
    platform::InstallPrinter(printer);

    std::u16string printerName = name;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(printerName.data(), &handle, nullptr))
        throw std::runtime_error("the test printer does not open");
    handles_.push_back(handle);
    if (!setup.configuration.IsEmpty()) {
        Printer device(handle);
        DeviceSettingsManager(device).StoreDeviceSettings(setup.configuration);
    }
    return handle;
}

DWORD JobPrinters::StartJob(HANDLE printer, const std::u16string& document)
{
    std::u16string name = document;
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (jobId == 0)
        throw std::runtime_error("the test job does not start");
    return jobId;
}

std::string JobPrinters::PrinterStream(DWORD jobId)
{
    const std::optional<std::string> file = platform::JobDataFile(jobId);
    if (!file)
        return std::string();
    return ReadFile(*file).value_or(std::string());
}

CXString WindowsPath(const std::filesystem::path& path)
{
    return CXString::FromMultiByte(platform::WindowsPath(path.string()), 65001);
}

std::filesystem::path PosixPath(const CXString& path)
{
    return platform::PosixPath(path.ToUtf8());
}

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

DevmodeImage JobDevmode(const AttributeBytesIndexedList& settings, const std::optional<std::u16string>& userName)
{
    DevmodeImage devmode = PluginDevmode();
    XDevmode writer(devmode.Get(), devmode.Size(), false);
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), settings);
    EXPECT_TRUE(writer.SetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState()));
    if (userName) {
        EXPECT_TRUE(writer.SetProperty(OemDevmode::DMBAG_USER_NAME, ByteBuffer::createFromStringValue(*userName)));
    }
    EXPECT_TRUE(writer.WriteBack(false));
    return devmode;
}

void SwitchLoggingOn(const char16_t* category)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Talvo\\PrinterDriver\\Logging", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    EXPECT_EQ(RegSetValueExW(key, category, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string TraceLog(const JobPrinters& printers, const std::string& name)
{
    return ReadFile(printers.StateFolder() / "logs" / name).value_or(std::string());
}

Reports::Reports()
{
    collected.clear();
    previousSink = TalvoException::SetMessageSink(&Collect);
}

Reports::~Reports()
{
    TalvoException::SetMessageSink(previousSink);
    collected.clear();
}

const std::vector<std::string>& Reports::All() const
{
    return collected;
}

std::string Reports::Text() const
{
    std::string text;
    for (const std::string& report : collected)
        text += report + "\n";
    return text;
}

}  // namespace renbasetest
