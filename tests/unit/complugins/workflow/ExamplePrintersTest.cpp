// Every example printer, installed as a user installs it, loads its product's workflow library
// and answers its product data through it.
#include "TestFiles.h"
#include "workflow/WorkflowObject.h"

#include "host/PrinterInstaller.h"

#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/ProductData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

nlohmann::json ReadJson(const fs::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(ExamplePrintersTest, EachLoadsItsWorkflowLibraryAndAnswersItsProductData)
{
    const fs::path examples = fs::path(RENPS_SOURCE_DIR) / "examples" / "printers";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (!fs::exists(entry.path() / "printer.json"))
            continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        testfiles::TempFolder state;
        platform::SetStateDirectory(state.String());

        const host::PrinterInstaller::Installed installed = host::PrinterInstaller::Install(entry.path().string());
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(installed.printerName.c_str()), &printer, nullptr));
        {
            WorkflowObject workflow;
            ASSERT_TRUE(workflow.Initialize(printer));
            ASSERT_TRUE(workflow.IsLoaded());

            const nlohmann::json product = ReadJson(entry.path() / "productdata.json");
            ProductData* data = workflow.GetProductDataObj();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->GetControllerFamily(true), product.at("controllerFamily").get<int>());
            EXPECT_EQ(data->GetPrinterProductUniqueId().ToUtf8(), product.at("productId").get<std::string>());
            EXPECT_NE(workflow.GetProductStringLoader(), nullptr);
        }
        ClosePrinter(printer);
        platform::SetStateDirectory("");
    }
    EXPECT_GE(seen, 8) << "the examples cover the controller families and product kinds";
}

}  // namespace
