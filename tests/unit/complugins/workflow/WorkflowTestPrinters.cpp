#include "WorkflowTestPrinters.h"

#include "platform/Registry.h"
#include "platform/State.h"
#include "t2util/LittleEndian.h"

#include <fstream>
#include <stdexcept>

namespace {

constexpr char kProductDataFile[] = "testproductdata.json";

constexpr char kProductData[] = R"({
  "formatVersion": 1,
  "productId": "WFT1",
  "controllerFamily": 8432,
  "modelName": "Workflow Test Model",
  "strings": { "4711": "Tray of the test product" },
  "valueNames": { "7165": "Automatic tray" }
})";

}  // namespace

WorkflowTestPrinters::WorkflowTestPrinters()
{
    platform::SetStateDirectory(state_.String());
    const std::filesystem::path driverFiles = state_.Path() / "spool" / "drivers" / "x64" / "3";
    std::filesystem::create_directories(driverFiles);
    std::ofstream(driverFiles / kProductDataFile, std::ios::binary) << kProductData;
}

WorkflowTestPrinters::~WorkflowTestPrinters()
{
    for (HANDLE handle : handles_)
        ClosePrinter(handle);
    platform::SetStateDirectory("");
}

HANDLE WorkflowTestPrinters::Add(const std::u16string& name, const std::vector<std::u16string>& dependentFiles,
                                 const std::vector<platform::PrinterDataValue>& printerData, bool withProductData)
{
    platform::PrinterDriverInstallation driver;
    driver.name = name + u" Driver";
    driver.driverPath = u"PSCRIPT5.DLL";
    driver.dependentFiles = dependentFiles;
    if (withProductData)
        driver.dependentFiles.push_back(u"testproductdata.json");
    platform::InstallPrinterDriver(driver);

    platform::PrinterInstallation printer;
    printer.name = name;
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.printerData = printerData;
    platform::InstallPrinter(printer);

    std::u16string printerName = name;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(printerName.data(), &handle, nullptr))
        throw std::runtime_error("cannot open the test printer");
    handles_.push_back(handle);
    return handle;
}

platform::PrinterDataValue WorkflowTestPrinters::Dword(const std::u16string& name, DWORD value)
{
    std::vector<BYTE> bytes(4);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, value);
    return Value(name, REG_DWORD, std::move(bytes));
}

platform::PrinterDataValue WorkflowTestPrinters::Value(const std::u16string& name, DWORD type, std::vector<BYTE> data)
{
    platform::PrinterDataValue value;
    value.name = name;
    value.type = type;
    value.data = std::move(data);
    return value;
}

std::optional<std::pair<DWORD, std::vector<BYTE>>> WorkflowTestPrinters::Read(HANDLE printer,
                                                                              const std::u16string& name)
{
    std::u16string valueName = name;
    DWORD type = 0;
    DWORD needed = 0;
    DWORD error = GetPrinterDataW(printer, valueName.data(), &type, nullptr, 0, &needed);
    if (error == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    std::vector<BYTE> data(needed);
    error = GetPrinterDataW(printer, valueName.data(), &type, data.data(), needed, &needed);
    if (error != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the test printer's data");
    return std::make_pair(type, data);
}

void WorkflowTestPrinters::WriteDword(HANDLE printer, const std::u16string& name, DWORD value)
{
    std::u16string valueName = name;
    std::vector<BYTE> data = Dword(name, value).data;
    if (SetPrinterDataW(printer, valueName.data(), REG_DWORD, data.data(), static_cast<DWORD>(data.size())) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot write the test printer's data");
}
