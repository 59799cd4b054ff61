#include "workflow/WorkflowObject.h"

#include "com/ComBoundary.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <cstdint>
#include <exception>
#include <string>

namespace {

constexpr const char16_t* kChoiceValue = u"XWorkflowDLL";
constexpr DWORD kLongestPath = 32768;

// An address inside the plug-in's own module, to find that module by.
const char ownModuleAnchor = 0;

// The choice stored for the printer; 0 when there is none usable (missing, not a 4-byte REG_DWORD,
// or not one of the three choices).
int ReadStoredChoice(HANDLE printer)
{
    Printer store(printer);
    if (!store.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            kChoiceValue))
        return 0;
    if (store.GetPrinterDataType() != REG_DWORD || store.GetPrinterDataSize() != 4)
        return 0;
    const std::uint32_t choice = LittleEndian::ReadU32(store.GetPrinterDataPtr(), store.GetPrinterDataSize(), 0);
    return choice <= static_cast<std::uint32_t>(WorkflowObject::kLibraryCount) ? static_cast<int>(choice) : 0;
}

// Whether one of the '|'-terminated paths of the list has fileName as its file name.
bool ListsFile(const std::u16string& list, const CXString& fileName)
{
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(u'|', start);
        if (end == std::u16string::npos)
            end = list.size();
        const std::u16string path = list.substr(start, end - start);
        const std::size_t slash = path.find_last_of(u"\\/");
        const CXString name(slash == std::u16string::npos ? path : path.substr(slash + 1));
        if (name.CompareNoCase(fileName) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

const char16_t* const WorkflowObject::kLibraryFiles[kLibraryCount] = {u"t2wftuQK.dll", u"t2wfwuQK.dll",
                                                                      u"t2wfuvQK.dll"};

WorkflowObject::WorkflowObject() = default;

WorkflowObject::WorkflowObject(const CXString& libraryFolder) : libraryFolder_(libraryFolder) {}

WorkflowObject::~WorkflowObject()
{
    // An exception must not leave a destructor; the caller of an explicit Unload gets it instead.
    ComBoundary::Guard(ComCall(u"WorkflowObject::~WorkflowObject"), [this] { Unload(); });
}

HRESULT WorkflowObject::UpdateRegistryWithDataModelData()
{
    return Loaded(u"WorkflowObject::UpdateRegistryWithDataModelData").UpdateRegistryWithDataModelData();
}

HRESULT WorkflowObject::UpdatePublicAndPrivateDevmodeWithDataModelData()
{
    return Loaded(u"WorkflowObject::UpdatePublicAndPrivateDevmodeWithDataModelData")
        .UpdatePublicAndPrivateDevmodeWithDataModelData();
}

bool WorkflowObject::Initialize(HANDLE printer)
{
    if (initialised_)
        return true;
    printer_ = printer;
    try {
        LoadWorkflowDll(module_, printer, object_);
    } catch (...) {
        printer_ = nullptr;
        throw;
    }
    initialised_ = object_ != nullptr;
    if (!initialised_)
        printer_ = nullptr;
    return initialised_;
}

ProductData* WorkflowObject::GetProductDataObj() const
{
    return Loaded(u"WorkflowObject::GetProductDataObj").GetProductDataObj();
}

ProductStringLoader* WorkflowObject::GetProductStringLoader() const
{
    return Loaded(u"WorkflowObject::GetProductStringLoader").GetProductStringLoader();
}

int WorkflowObject::GetWorkFlowType() const
{
    return Loaded(u"WorkflowObject::GetWorkFlowType").GetWorkFlowType();
}

LoadedWorkflowObject* WorkflowObject::GetWorkflowPtr() const
{
    return &Loaded(u"WorkflowObject::GetWorkflowPtr");
}

void WorkflowObject::SetApplicationFeatureServicesBase(ApplicationFeatureServicesBase* services)
{
    Loaded(u"WorkflowObject::SetApplicationFeatureServicesBase").applicationFeatureServices = services;
}

void WorkflowObject::SetDataSourceProviderPtr(DataSourceProvider* provider)
{
    Loaded(u"WorkflowObject::SetDataSourceProviderPtr").dataSourceProvider = provider;
}

void WorkflowObject::Unload()
{
    std::exception_ptr failure;
    if (object_ != nullptr) {
        try {
            ReleaseWorkflowDllObject(module_, object_);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (module_ != nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
    printer_ = nullptr;
    initialised_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

int WorkflowObject::SelectWorkflowDll(HANDLE printer)
{
    CXString files;
    try {
        files = PrintDriver::GetDriverFiles(printer, PrintDriver::FILE_TYPE_DEPENDENT);
    } catch (const ExceptionPrintDriverFailure&) {
        ComBoundary::ReportCaught(ComCall(u"WorkflowObject::SelectWorkflowDll"));
        return 0;
    }

    int choice = 0;
    for (int i = 0; i < kLibraryCount && choice == 0; ++i) {
        if (ListsFile(files.str(), kLibraryFiles[i]))
            choice = i + 1;
    }
    if (choice == 0)
        return 0;

    try {
        std::uint8_t value[4] = {};
        LittleEndian::WriteU32(value, sizeof value, 0, static_cast<std::uint32_t>(choice));
        Printer(printer).NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            kChoiceValue, REG_DWORD, value, sizeof value);
    } catch (const ExceptionPrinterFailure&) {
        // Not remembered: the next load chooses again.
        ComBoundary::ReportCaught(ComCall(u"WorkflowObject::SelectWorkflowDll"));
    }
    return choice;
}

void WorkflowObject::LoadWorkflowDll(HMODULE& module, HANDLE printer, LoadedWorkflowObject*& object) const
{
    if (object != nullptr)
        return;
    TextResourceLoader::Initialize(printer, true);

    // Whatever goes wrong once the library is in leaves neither object nor library behind.
    auto discard = [&module, &object] {
        ComBoundary::Guard(ComCall(u"WorkflowObject::LoadWorkflowDll"),
                           [&module, &object] { ReleaseWorkflowDllObject(module, object); });
        if (module != nullptr) {
            FreeLibrary(module);
            module = nullptr;
        }
    };

    try {
        int choice = ReadStoredChoice(printer);
        if (choice == 0)
            choice = SelectWorkflowDll(printer);
        if (module == nullptr && choice != 0) {
            const CXString folder = LibraryFolder();
            if (!folder.IsEmpty()) {
                const std::string path = (folder + kLibraryFiles[choice - 1]).ToUtf8();
                module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
        }
        if (module != nullptr) {
            // A library without the entry point counts as one whose entry point made no object.
            auto getObject = reinterpret_cast<PFN_GetWorkflowObject>(GetProcAddress(module, kGetWorkflowObjectEntry));
            if (getObject != nullptr)
                object = getObject(nullptr);
            if (object != nullptr)
                object->Initialize(printer);
        }
    } catch (const ExceptionPrinterFailure&) {
        discard();
        ComBoundary::ReportCaught(ComCall(u"WorkflowObject::LoadWorkflowDll"));
        return;
    } catch (const ExceptionInvalidPrinterHandle&) {
        // A handle that is no printer's has no printer data either: no object, as for any printer-data failure.
        discard();
        ComBoundary::ReportCaught(ComCall(u"WorkflowObject::LoadWorkflowDll"));
        return;
    } catch (...) {
        discard();
        throw;
    }

    if (object == nullptr && module != nullptr) {
        FreeLibrary(module);
        module = nullptr;
    }
}

void WorkflowObject::ReleaseWorkflowDllObject(HMODULE module, LoadedWorkflowObject*& object)
{
    LoadedWorkflowObject* released = object;
    object = nullptr;
    if (released == nullptr || module == nullptr)
        return;
    // A library without the entry point keeps its object; it goes with the library.
    auto release = reinterpret_cast<PFN_ReleaseWorkflowObject>(GetProcAddress(module, kReleaseWorkflowObjectEntry));
    if (release != nullptr)
        release(released);
}

CXString WorkflowObject::LibraryFolder() const
{
    CXString folder = libraryFolder_;
    if (folder.IsEmpty()) {
        HMODULE self = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                &ownModuleAnchor, &self))
            return CXString();
        std::u16string path(MAX_PATH, u'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0)
                return CXString();
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            // Cut short: try a larger buffer, up to the longest path there is.
            if (path.size() >= kLongestPath)
                return CXString();
            path.resize(path.size() * 2);
        }
        const std::size_t slash = path.find_last_of(u"\\/");
        if (slash == std::u16string::npos)
            return CXString();
        folder = CXString(path.substr(0, slash + 1));
    }
    const char16_t last = folder.GetAt(folder.GetLength() - 1);
    if (last != u'\\' && last != u'/')
        folder += u'\\';
    return folder;
}

LoadedWorkflowObject& WorkflowObject::Loaded(const char16_t* method) const
{
    if (object_ == nullptr)
        T2_THROW(WorkflowObjectNotInitialized, method,
                 u"workflow object: none is loaded (Initialize has not made one, or Unload freed it)");
    return *object_;
}
