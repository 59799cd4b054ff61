// Printers for the workflow tests, in a fresh state folder: each with its own driver, whose
// dependent files are the given names plus a product data file that exists in the driver folder.
#pragma once

#include "TestFiles.h"

#include "platform/Spooler.h"
#include "platform/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

class WorkflowTestPrinters {
public:
    // The model name of the product data every printer gets.
    static constexpr char16_t kModelName[] = u"Workflow Test Model";
    // A product string of that product data, and its number.
    static constexpr int kProductStringId = 4711;
    static constexpr char16_t kProductString[] = u"Tray of the test product";
    // The product data's name for VAL_TRAY_AUTO_SELECT.
    static constexpr char16_t kAutoSelectTrayName[] = u"Automatic tray";

    WorkflowTestPrinters();
    ~WorkflowTestPrinters();
    WorkflowTestPrinters(const WorkflowTestPrinters&) = delete;
    WorkflowTestPrinters& operator=(const WorkflowTestPrinters&) = delete;

    // Installs a printer and its driver and answers an open handle, closed at the end. With
    // withProductData false the driver lists no product data file.
    HANDLE Add(const std::u16string& name, const std::vector<std::u16string>& dependentFiles,
               const std::vector<platform::PrinterDataValue>& printerData, bool withProductData = true);

    static platform::PrinterDataValue Dword(const std::u16string& name, DWORD value);
    static platform::PrinterDataValue Value(const std::u16string& name, DWORD type, std::vector<BYTE> data);

    // Printer data "name" of the printer as (type, bytes); none when missing.
    static std::optional<std::pair<DWORD, std::vector<BYTE>>> Read(HANDLE printer, const std::u16string& name);
    static void WriteDword(HANDLE printer, const std::u16string& name, DWORD value);

    const testfiles::TempFolder& State() const { return state_; }

private:
    testfiles::TempFolder state_{"renps-workflow"};
    std::vector<HANDLE> handles_;
};
