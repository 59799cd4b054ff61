// WorkflowObject: which library it loads for a printer, what it writes back, how it unloads, and
// what it answers without a library.
#include "workflow/WorkflowObject.h"

#include "WorkflowTestPrinters.h"

#include "appservices/DataSourceProvider.h"
#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "t2util/LittleEndian.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Which of the three libraries are in the process: 0 none, 1 to 3 the one loaded, -1 more than one.
int LoadedLibrary()
{
    int loaded = 0;
    for (int i = 0; i < WorkflowObject::kLibraryCount; ++i) {
        if (GetModuleHandleW(WorkflowObject::kLibraryFiles[i]) != nullptr)
            loaded = loaded == 0 ? i + 1 : -1;
    }
    return loaded;
}

// The POSIX path of a loaded module.
std::string ModulePath(const char16_t* fileName)
{
    HMODULE module = GetModuleHandleW(fileName);
    if (module == nullptr)
        return std::string();
    char path[4096] = {};
    GetModuleFileNameA(module, path, sizeof path);
    return platform::PosixPath(path);
}

std::optional<DWORD> StoredChoice(HANDLE printer)
{
    const auto value = WorkflowTestPrinters::Read(printer, u"XWorkflowDLL");
    if (!value)
        return std::nullopt;
    EXPECT_EQ(value->first, REG_DWORD);
    EXPECT_EQ(value->second.size(), 4u);
    if (value->first != REG_DWORD || value->second.size() != 4)
        return std::nullopt;
    return LittleEndian::ReadU32(value->second.data(), value->second.size(), 0);
}

// Collects what handlers report, for the length of a test.
class ReportCollector {
public:
    ReportCollector() : previous_(TalvoException::SetMessageSink(&Collect)) { reports().clear(); }
    ~ReportCollector() { TalvoException::SetMessageSink(previous_); }
    static std::vector<std::string>& reports()
    {
        static std::vector<std::string> collected;
        return collected;
    }

private:
    static void Collect(const CXString& report, bool) { reports().push_back(report.ToUtf8()); }
    TalvoException::MessageSink previous_;
};

class WorkflowObjectTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(LoadedLibrary(), 0) << "a workflow library is still loaded"; }

    WorkflowTestPrinters printers_;
};

struct ChoiceCase {
    const char* name;
    std::optional<platform::PrinterDataValue> stored;  // printer data "XWorkflowDLL" as installed
    std::vector<std::u16string> dependentFiles;
    int loaded;                        // the library expected in the process (0 none)
    std::optional<DWORD> storedAfter;  // "XWorkflowDLL" afterwards as a REG_DWORD, none when missing
};

TEST_F(WorkflowObjectTest, LoadsTheChosenLibraryAndWritesTheChoiceBack)
{
    using P = WorkflowTestPrinters;
    const std::vector<ChoiceCase> cases = {
        {"stored 2 loads t2wfwuQK.dll whatever the files say", P::Dword(u"XWorkflowDLL", 2), {u"t2wftuQK.dll"}, 2, 2},
        {"stored 1 with no library among the files", P::Dword(u"XWorkflowDLL", 1), {}, 1, 1},
        {"stored 3", P::Dword(u"XWorkflowDLL", 3), {u"t2wfwuQK.dll"}, 3, 3},
        {"missing: chosen from the files and written", std::nullopt, {u"pscript5.ntf", u"t2wfwuQK.dll"}, 2, 2},
        {"stored 0: chosen from the files and written", P::Dword(u"XWorkflowDLL", 0), {u"t2wfuvQK.dll"}, 3, 3},
        {"missing and no library among the files", std::nullopt, {u"pscript5.ntf", u"ps5ui.dll"}, 0, std::nullopt},
        {"stored 0 and no files", P::Dword(u"XWorkflowDLL", 0), {}, 0, 0},
        {"two libraries listed: the first in the order of choices",
         std::nullopt,
         {u"t2wfuvQK.dll", u"t2wftuQK.dll"},
         1,
         1},
        {"second and third listed", std::nullopt, {u"t2wfuvQK.dll", u"t2wfwuQK.dll"}, 2, 2},
        {"names differ in case only", std::nullopt, {u"T2WFWUQK.DLL"}, 2, 2},
        {"lower-case names", std::nullopt, {u"t2wfuvqk.dll"}, 3, 3},
        {"a name inside longer file names is no match",
         std::nullopt,
         {u"old_t2wfwuqk.dll", u"t2wfwuqk.dll.bak"},
         0,
         std::nullopt},
        {"stored as text: chosen again", P::Value(u"XWorkflowDLL", REG_SZ, {u'2', 0, 0, 0}), {u"t2wfuvQK.dll"}, 3, 3},
        {"a REG_DWORD of two bytes: chosen again",
         P::Value(u"XWorkflowDLL", REG_DWORD, {2, 0}),
         {u"t2wftuQK.dll"},
         1,
         1},
        {"stored 7, no such library: chosen again", P::Dword(u"XWorkflowDLL", 7), {u"t2wfwuQK.dll"}, 2, 2},
    };
    int number = 0;
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::PrinterDataValue> data;
        if (c.stored)
            data.push_back(*c.stored);
        HANDLE printer = printers_.Add(u"Choice " + std::u16string(1, static_cast<char16_t>(u'A' + number++)),
                                       c.dependentFiles, data);
        {
            WorkflowObject workflow;
            EXPECT_EQ(workflow.Initialize(printer), c.loaded != 0);
            EXPECT_EQ(workflow.IsLoaded(), c.loaded != 0);
            EXPECT_EQ(LoadedLibrary(), c.loaded);
            EXPECT_EQ(workflow.GetPrinterHandle(), c.loaded != 0 ? printer : nullptr);
        }
        EXPECT_EQ(LoadedLibrary(), 0);
        EXPECT_EQ(StoredChoice(printer), c.storedAfter);
    }
}

TEST_F(WorkflowObjectTest, LoadsFromThePluginsFolderOnly)
{
    HANDLE second = printers_.Add(u"Second", {}, {WorkflowTestPrinters::Dword(u"XWorkflowDLL", 2)});
    HANDLE first = printers_.Add(u"First", {}, {WorkflowTestPrinters::Dword(u"XWorkflowDLL", 1)});

    // Beside the plug-in's code: here the test program, which the build puts beside the modules.
    {
        WorkflowObject workflow;
        ASSERT_TRUE(workflow.Initialize(second));
        EXPECT_EQ(ModulePath(u"t2wfwuQK.dll"), (testfiles::BinaryFolder() / "t2wfwuQK.dll").string());
    }

    // A folder that holds only t2wfwuQK.dll: the other libraries are not looked for elsewhere.
    testfiles::TempFolder folder("renps-workflow-libs");
    const auto copy = testfiles::CopyInto(testfiles::BinaryFolder() / "t2wfwuQK.dll", folder.Path() / "plugin");
    const CXString windowsFolder = CXString::FromMultiByte(platform::WindowsPath(copy.parent_path().string()), 65001);
    for (const CXString& given : {windowsFolder, windowsFolder + u"\\"}) {
        SCOPED_TRACE(given.ToUtf8());
        WorkflowObject workflow(given);
        EXPECT_FALSE(workflow.Initialize(first));
        EXPECT_EQ(LoadedLibrary(), 0);
        ASSERT_TRUE(workflow.Initialize(second));
        EXPECT_EQ(ModulePath(u"t2wfwuQK.dll"), copy.string());
    }
}

TEST_F(WorkflowObjectTest, FirstPrinterStaysAndAFailedInitializeIsRetried)
{
    HANDLE first = printers_.Add(u"First", {}, {WorkflowTestPrinters::Dword(u"XWorkflowDLL", 1)});
    HANDLE third = printers_.Add(u"Third", {u"t2wfuvQK.dll"}, {});
    HANDLE none = printers_.Add(u"None", {}, {});

    {
        WorkflowObject workflow;
        ASSERT_TRUE(workflow.Initialize(first));
        EXPECT_TRUE(workflow.Initialize(third));
        EXPECT_EQ(LoadedLibrary(), 1);
        EXPECT_EQ(workflow.GetPrinterHandle(), first);
        EXPECT_FALSE(StoredChoice(third).has_value()) << "the second printer was never looked at";
    }
    // A handle that is no printer's gets no object, and no exception.
    ReportCollector reports;
    for (HANDLE notAPrinter : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x10)}) {
        WorkflowObject workflow;
        EXPECT_FALSE(workflow.Initialize(notAPrinter));
        EXPECT_EQ(LoadedLibrary(), 0);
        EXPECT_EQ(workflow.GetPrinterHandle(), nullptr);
    }
    {
        WorkflowObject workflow;
        EXPECT_FALSE(workflow.Initialize(none));
        EXPECT_EQ(workflow.GetPrinterHandle(), nullptr);
        WorkflowTestPrinters::WriteDword(none, u"XWorkflowDLL", 3);
        EXPECT_TRUE(workflow.Initialize(none));
        EXPECT_EQ(LoadedLibrary(), 3);
        EXPECT_EQ(workflow.GetPrinterHandle(), none);
    }
}

TEST_F(WorkflowObjectTest, OperationsWithoutALoadedObjectRaiseNotInitialized)
{
    HANDLE none = printers_.Add(u"None", {}, {});
    struct ForwarderCase {
        const char* method;
        std::function<void(WorkflowObject&)> call;
    };
    const std::vector<ForwarderCase> cases = {
        {"WorkflowObject::GetProductDataObj", [](WorkflowObject& w) { w.GetProductDataObj(); }},
        {"WorkflowObject::GetProductStringLoader", [](WorkflowObject& w) { w.GetProductStringLoader(); }},
        {"WorkflowObject::GetWorkFlowType", [](WorkflowObject& w) { w.GetWorkFlowType(); }},
        {"WorkflowObject::GetWorkflowPtr", [](WorkflowObject& w) { w.GetWorkflowPtr(); }},
        {"WorkflowObject::SetApplicationFeatureServicesBase",
         [](WorkflowObject& w) { w.SetApplicationFeatureServicesBase(nullptr); }},
        {"WorkflowObject::SetDataSourceProviderPtr", [](WorkflowObject& w) { w.SetDataSourceProviderPtr(nullptr); }},
        {"WorkflowObject::UpdateRegistryWithDataModelData",
         [](WorkflowObject& w) { w.UpdateRegistryWithDataModelData(); }},
        {"WorkflowObject::UpdatePublicAndPrivateDevmodeWithDataModelData",
         [](WorkflowObject& w) { w.UpdatePublicAndPrivateDevmodeWithDataModelData(); }},
    };
    for (const ForwarderCase& c : cases) {
        SCOPED_TRACE(c.method);
        for (bool triedToLoad : {false, true}) {
            WorkflowObject workflow;
            if (triedToLoad) {
                ASSERT_FALSE(workflow.Initialize(none));
            }
            try {
                c.call(workflow);
                ADD_FAILURE() << "no exception";
            } catch (const ExceptionWorkflowObjectNotInitialized& caught) {
                EXPECT_EQ(caught.GetMethod().ToUtf8(), c.method);
                EXPECT_EQ(caught.GetMessage().ToUtf8(),
                          "workflow object: none is loaded (Initialize has not made one, or Unload freed it)");
            }
        }
    }
}

TEST_F(WorkflowObjectTest, ForwardsToTheLoadedObject)
{
    HANDLE printer = printers_.Add(
        u"Forwarding", {u"t2wfwuQK.dll"},
        {WorkflowTestPrinters::Dword(u"WorkflowType", 2), WorkflowTestPrinters::Dword(u"WorkflowUpdateRegistry", 0x11),
         WorkflowTestPrinters::Dword(u"WorkflowUpdateDevmode", 0x22)});
    WorkflowObject workflow;
    ASSERT_TRUE(workflow.Initialize(printer));
    LoadedWorkflowObject* loaded = workflow.GetWorkflowPtr();
    ASSERT_NE(loaded, nullptr);

    EXPECT_EQ(workflow.GetWorkFlowType(), 2);
    EXPECT_EQ(workflow.UpdateRegistryWithDataModelData(), 0x11);
    EXPECT_EQ(workflow.UpdatePublicAndPrivateDevmodeWithDataModelData(), 0x22);
    ASSERT_NE(workflow.GetProductDataObj(), nullptr);
    EXPECT_EQ(workflow.GetProductDataObj(), loaded->GetProductDataObj());
    EXPECT_EQ(workflow.GetProductDataObj()->GetModelName(), CXString(WorkflowTestPrinters::kModelName));
    ASSERT_NE(workflow.GetProductStringLoader(), nullptr);
    EXPECT_EQ(workflow.GetProductStringLoader(), loaded->GetProductStringLoader());

    class Provider : public DataSourceProvider {
        void OnDataSourceRequest() override {}
    } provider;
    workflow.SetDataSourceProviderPtr(&provider);
    EXPECT_EQ(loaded->dataSourceProvider, &provider);
    // Only stored by the plug-in, never followed here: any address tells whether it arrived.
    int services = 0;
    auto* servicesPointer = reinterpret_cast<ApplicationFeatureServicesBase*>(&services);
    workflow.SetApplicationFeatureServicesBase(servicesPointer);
    EXPECT_EQ(loaded->applicationFeatureServices, servicesPointer);
    workflow.SetDataSourceProviderPtr(nullptr);
    EXPECT_EQ(loaded->dataSourceProvider, nullptr);
}

TEST_F(WorkflowObjectTest, UnloadReleasesFreesAndResetsEvenWhenTheReleaseFails)
{
    HANDLE failing =
        printers_.Add(u"Failing", {u"t2wftuQK.dll"}, {WorkflowTestPrinters::Dword(u"WorkflowFailRelease", 1)});
    HANDLE sound = printers_.Add(u"Sound", {u"t2wfuvQK.dll"}, {});
    ReportCollector reports;

    for (bool failRelease : {false, true}) {
        SCOPED_TRACE(failRelease ? "failing release" : "sound release");
        HANDLE printer = failRelease ? failing : sound;
        WorkflowObject workflow;
        ASSERT_TRUE(workflow.Initialize(printer));
        ASSERT_NE(LoadedLibrary(), 0);
        if (failRelease) {
            EXPECT_THROW(workflow.Unload(), ExceptionInternalError);
        } else {
            EXPECT_NO_THROW(workflow.Unload());
        }
        EXPECT_EQ(LoadedLibrary(), 0);
        EXPECT_FALSE(workflow.IsLoaded());
        EXPECT_EQ(workflow.GetPrinterHandle(), nullptr);
        EXPECT_THROW(workflow.GetProductDataObj(), ExceptionWorkflowObjectNotInitialized);
        EXPECT_NO_THROW(workflow.Unload()) << "a second Unload has nothing to do";

        // Loaded again after an Unload.
        ASSERT_TRUE(workflow.Initialize(printer));
        EXPECT_NE(LoadedLibrary(), 0);
        if (failRelease) {
            EXPECT_THROW(workflow.Unload(), ExceptionInternalError);
        }
    }

    // The destructor reports a failing release instead of throwing it.
    reports.reports().clear();
    {
        WorkflowObject workflow;
        ASSERT_TRUE(workflow.Initialize(failing));
    }
    EXPECT_EQ(LoadedLibrary(), 0);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_NE(reports.reports()[0].find("WorkflowFailRelease"), std::string::npos) << reports.reports()[0];
}

TEST_F(WorkflowObjectTest, AFailingObjectInitializationLeavesNothingLoaded)
{
    struct FailureCase {
        const char* name;
        std::vector<platform::PrinterDataValue> data;
        bool withProductData;
        const char* messagePart;
    };
    const std::vector<FailureCase> cases = {
        {"no product data file", {}, false, "product data"},
        {"a setting of the wrong type",
         {WorkflowTestPrinters::Value(u"WorkflowType", REG_SZ, {u'2', 0, 0, 0})},
         true,
         "WorkflowType"},
        {"a REG_DWORD setting of the wrong size",
         {WorkflowTestPrinters::Value(u"WorkflowOnCommand", REG_DWORD, {1})},
         true,
         "WorkflowOnCommand"},
    };
    int number = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE printer = printers_.Add(u"Broken " + std::u16string(1, static_cast<char16_t>(u'A' + number++)),
                                       {u"t2wfwuQK.dll"}, c.data, c.withProductData);
        WorkflowObject workflow;
        try {
            workflow.Initialize(printer);
            ADD_FAILURE() << "no exception";
        } catch (const TalvoException& caught) {
            EXPECT_NE(std::string(caught.what()).find(c.messagePart), std::string::npos) << caught.what();
        }
        EXPECT_EQ(LoadedLibrary(), 0);
        EXPECT_FALSE(workflow.IsLoaded());
        EXPECT_EQ(workflow.GetPrinterHandle(), nullptr);
    }
}

}  // namespace
