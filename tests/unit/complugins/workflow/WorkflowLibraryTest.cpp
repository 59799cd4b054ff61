// The workflow libraries' object: its default answers, and the answers a printer's definition asks
// for, in each of the three libraries.
#include "workflow/WorkflowObject.h"

#include "WorkflowTestPrinters.h"

#include "platform/Ddi.h"
#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "t2util/DataModelIds.h"
#include "t2util/ProductStringLoader.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using P = WorkflowTestPrinters;

struct ConfiguredValue {
    int value;
    bool found;
    std::u16string text;
};

struct Answers {
    int workflowType;
    HRESULT onCommand;
    HRESULT handleSpoolFile;
    std::optional<std::vector<BYTE>> commandData;  // none: GetCommandData fails
    bool firstLastAnswer;
    bool firstLastSupported;
    ConfiguredValue mediaType;
    ConfiguredValue mediaColor;
    ConfiguredValue tray;
    FLONG graphicsCaps;  // after OnEnablePdev of a DEVINFO holding kCapsBefore
};

struct AnswerCase {
    const char* name;
    std::vector<platform::PrinterDataValue> data;
    Answers expected;
};

constexpr FLONG kCapsBefore = 0x00F0;
const ConfiguredValue kNotConfigured{DataModelIds::VAL_UNSPECIFIED, false, u""};

TEST(WorkflowLibraryTest, AnswersAsThePrintersDefinitionSays)
{
    const std::vector<AnswerCase> cases = {
        {"nothing configured: a library that takes nothing over",
         {},
         {1, E_NOTIMPL, E_NOTIMPL, std::nullopt, false, false, kNotConfigured, kNotConfigured, kNotConfigured,
          kCapsBefore}},
        {"everything configured",
         {P::Dword(u"WorkflowType", 2), P::Dword(u"WorkflowOnCommand", S_OK),
          P::Dword(u"WorkflowHandleSpoolFile", static_cast<DWORD>(S_FALSE)),
          P::Value(u"WorkflowCommandData", REG_BINARY, {1, 2, 3, 4, 5}), P::Dword(u"WorkflowFirstLastPageSupport", 1),
          P::Dword(u"WorkflowConfiguredMediaType", 6884), P::Dword(u"WorkflowConfiguredMediaColor", 11300),
          P::Dword(u"WorkflowConfiguredTray", DataModelIds::VAL_TRAY_AUTO_SELECT),
          P::Dword(u"WorkflowGraphicsCapsSet", 0x0003), P::Dword(u"WorkflowGraphicsCapsClear", 0x0030)},
         {2,
          S_OK,
          S_FALSE,
          std::vector<BYTE>{1, 2, 3, 4, 5},
          true,
          true,
          {6884, true, u""},
          {11300, true, u""},
          {DataModelIds::VAL_TRAY_AUTO_SELECT, true, P::kAutoSelectTrayName},
          0x00C3}},
        {"first and last pages answered but not supported; a failing command answer",
         {P::Dword(u"WorkflowFirstLastPageSupport", 0), P::Dword(u"WorkflowOnCommand", static_cast<DWORD>(E_FAIL))},
         {1, E_FAIL, E_NOTIMPL, std::nullopt, true, false, kNotConfigured, kNotConfigured, kNotConfigured,
          kCapsBefore}},
    };

    int number = 0;
    for (const AnswerCase& c : cases) {
        for (int library = 1; library <= WorkflowObject::kLibraryCount; ++library) {
            SCOPED_TRACE(std::string(c.name) + ", library " + std::to_string(library));
            WorkflowTestPrinters printers;
            std::vector<platform::PrinterDataValue> data = c.data;
            data.push_back(P::Dword(u"XWorkflowDLL", static_cast<DWORD>(library)));
            HANDLE printer =
                printers.Add(u"Answers " + std::u16string(1, static_cast<char16_t>(u'A' + number++)), {}, data);
            WorkflowObject workflow;
            ASSERT_TRUE(workflow.Initialize(printer));
            ASSERT_NE(GetModuleHandleW(WorkflowObject::kLibraryFiles[library - 1]), nullptr);
            LoadedWorkflowObject& loaded = *workflow.GetWorkflowPtr();
            const Answers& expected = c.expected;

            EXPECT_EQ(loaded.GetWorkFlowType(), expected.workflowType);

            DWORD result = 0xDEAD;
            EXPECT_EQ(loaded.OnCommand(nullptr, 1, nullptr, 0, nullptr, nullptr, &result), expected.onCommand);
            EXPECT_EQ(result, expected.onCommand == E_NOTIMPL ? 0xDEADu : ERROR_SUCCESS);
            EXPECT_EQ(loaded.HandleSpoolFile(printer, nullptr, loaded.GetProductDataObj(), u"C:\\spool\\job.prn"),
                      expected.handleSpoolFile);

            ByteBuffer devmode;
            devmode.appendByte(0x77);
            const HRESULT commandData = loaded.GetCommandData(nullptr, devmode);
            if (expected.commandData) {
                EXPECT_EQ(commandData, S_OK);
                EXPECT_EQ(devmode.bytes(), *expected.commandData);
            } else {
                EXPECT_TRUE(FAILED(commandData));
                EXPECT_EQ(devmode.bytes(), std::vector<std::uint8_t>{0x77}) << "a failure leaves the buffer";
            }

            bool supported = true;
            EXPECT_EQ(loaded.QueryFirstLastPageSupport(printer, true, supported), expected.firstLastAnswer);
            EXPECT_EQ(supported, expected.firstLastSupported);

            const std::pair<int, const ConfiguredValue*> kinds[] = {
                {LoadedWorkflowObject::CONFIGURED_MEDIA_TYPE, &expected.mediaType},
                {LoadedWorkflowObject::CONFIGURED_MEDIA_COLOR, &expected.mediaColor},
                {LoadedWorkflowObject::CONFIGURED_TRAY, &expected.tray},
                {11, &kNotConfigured},
            };
            for (const auto& [kind, value] : kinds) {
                SCOPED_TRACE("kind " + std::to_string(kind));
                CXString text = u"stale";
                bool found = !value->found;
                EXPECT_EQ(loaded.GetConfiguredValue(printer, kind, text, found), value->value);
                EXPECT_EQ(found, value->found);
                EXPECT_EQ(text, CXString(value->text));
            }

            DEVINFO devInfo{};
            devInfo.flGraphicsCaps = kCapsBefore;
            loaded.OnEnablePdev(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, sizeof devInfo, &devInfo,
                                nullptr);
            EXPECT_EQ(devInfo.flGraphicsCaps, expected.graphicsCaps);
            // A DEVINFO too short to hold its capabilities is left alone.
            devInfo.flGraphicsCaps = kCapsBefore;
            loaded.OnEnablePdev(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, sizeof(FLONG) - 1, &devInfo,
                                nullptr);
            EXPECT_EQ(devInfo.flGraphicsCaps, kCapsBefore);
            loaded.OnEnablePdev(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, sizeof devInfo, nullptr,
                                nullptr);

            // The product's own strings come through the object's string loader.
            ASSERT_NE(loaded.GetProductStringLoader(), nullptr);
            EXPECT_EQ(loaded.GetProductStringLoader()->LoadStringW(P::kProductStringId), CXString(P::kProductString));
        }
    }
}

TEST(WorkflowLibraryTest, EntryPointsMakeAndReleaseObjects)
{
    for (const char16_t* file : WorkflowObject::kLibraryFiles) {
        SCOPED_TRACE(CXString(file).ToUtf8());
        const std::string path = (testfiles::BinaryFolder() / CXString(file).ToUtf8()).string();
        HMODULE module = LoadLibraryA(path.c_str());
        ASSERT_NE(module, nullptr) << platform::LastLoaderError();
        auto get = reinterpret_cast<PFN_GetWorkflowObject>(GetProcAddress(module, kGetWorkflowObjectEntry));
        auto release = reinterpret_cast<PFN_ReleaseWorkflowObject>(GetProcAddress(module, kReleaseWorkflowObjectEntry));
        ASSERT_NE(get, nullptr);
        ASSERT_NE(release, nullptr);

        LoadedWorkflowObject* object = get(nullptr);
        ASSERT_NE(object, nullptr);
        // Before it is bound to a printer it has no product, and answers as the plain library.
        EXPECT_EQ(object->GetProductDataObj(), nullptr);
        EXPECT_EQ(object->GetProductStringLoader(), nullptr);
        EXPECT_EQ(object->GetWorkFlowType(), 1);
        EXPECT_EQ(object->dataSourceProvider, nullptr);
        EXPECT_EQ(object->applicationFeatureServices, nullptr);
        release(object);
        release(nullptr);
        FreeLibrary(module);
    }
}

}  // namespace
