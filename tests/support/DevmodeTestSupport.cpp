#include "DevmodeTestSupport.h"

#include "t2core/DataModelLibraryImport.h"

#include "t2core/DataModelCodes.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include <stdexcept>
#include <string>

DevmodeTestPrinters::DevmodeTestPrinters()
{
    platform::SetStateDirectory(state_.String());
}

DevmodeTestPrinters::~DevmodeTestPrinters()
{
    for (const auto& [word, handle] : printers_)
        ClosePrinter(handle);
    platform::SetStateDirectory("");
}

HANDLE DevmodeTestPrinters::Printer(std::uint64_t capabilityWord)
{
    const auto known = printers_.find(capabilityWord);
    if (known != printers_.end())
        return known->second;

    std::u16string name = u"Devmode Test ";
    for (char c : std::to_string(capabilityWord))
        name += static_cast<char16_t>(c);
    platform::PrinterDriverInstallation driver;
    driver.name = name + u" Driver";
    driver.driverPath = (capabilityWord & capability::kUnidrvCore) != 0 ? u"UNIDRV.DLL" : u"PSCRIPT5.DLL";
    platform::InstallPrinterDriver(driver);

    platform::PrinterDataValue word;
    word.name = u"XDriverCapability";
    word.type = REG_QWORD;
    for (int i = 0; i < 8; ++i)
        word.data.push_back(static_cast<BYTE>(capabilityWord >> (8 * i)));
    platform::PrinterInstallation printer;
    printer.name = name;
    printer.port = u"FILE:";
    printer.driverName = driver.name;
    printer.printerData = {word};
    platform::InstallPrinter(printer);

    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        throw std::runtime_error("cannot open the test printer");
    printers_[capabilityWord] = handle;
    return handle;
}

std::filesystem::path RepositoryFile(const std::string& relative)
{
    return std::filesystem::path(RENPS_SOURCE_DIR) / relative;
}

std::unique_ptr<DataModelManager> PopulatedDataModel(const std::filesystem::path& file,
                                                     const std::vector<DataSource*>& sources,
                                                     ApplicationFeatureServicesBase* services)
{
    const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
    std::unique_ptr<DataModelManager> manager = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
        DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path, nullptr, services, false, true);
    manager->PopulateFromSourceData(sources);
    return manager;
}
