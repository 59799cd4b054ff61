// The object of a product's workflow library (t2wftuQK.dll, t2wfwuQK.dll or t2wfuvQK.dll), handed
// out by the library's entry point GetWorkflowObject and destroyed by its ReleaseWorkflowObject. The
// plug-in loads the library by name and sees only this interface and the utility library's types;
// the plug-in's own classes are passed through it without the library needing their definitions.
//
// The operations are listed in the order of the object's table of virtual operations; the number
// noted with each is its slot there.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#define T2WF_API __attribute__((visibility("default")))

class ApplicationFeatureServicesBase;
class DataSourceProvider;
class ProductData;
class ProductStringLoader;
class XDevmode;
class XOemPdev;

class LoadedWorkflowObject {
public:
    // The kinds of GetConfiguredValue.
    static constexpr int CONFIGURED_MEDIA_TYPE = 8;
    static constexpr int CONFIGURED_MEDIA_COLOR = 9;
    static constexpr int CONFIGURED_TRAY = 10;

    // Slot 7. Sees every argument of EnablePDEV with the settings and the new PDEV object; may change
    // the DEVINFO (its graphics capabilities). The caller ignores the answer.
    virtual HRESULT OnEnablePdev(PDEVOBJ pdevobj, XDevmode* settings, XOemPdev* pdev, PWSTR printerName,
                                 ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                                 ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA* driverData) = 0;
    // Slot 10. Offered every injection point first: any answer other than E_NOTIMPL takes the call over,
    // with result as the return word.
    virtual HRESULT OnCommand(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, XOemPdev* pdev,
                              IPrintOemDriverPS* driver, DWORD* result) = 0;
    // Slot 28. Binds the new object to its printer, once, right after it is made. The caller ignores
    // the answer; a failure to read the printer's product data throws.
    virtual HRESULT Initialize(HANDLE printer) = 0;
    // Slot 30. The printer's workflow type; 2 is the spooling workflow mode.
    virtual int GetWorkFlowType() = 0;
    // Slot 32. The product's string loader; owned by the object.
    virtual ProductStringLoader* GetProductStringLoader() = 0;
    // Slot 38. The product's data; owned by the object and valid while it lives.
    virtual ProductData* GetProductDataObj() = 0;
    // Slot 52. Whether the printer handles first and last pages itself: an answer of true with
    // supported true means the driver writes no first/last-page comments. The system passes true
    // for refresh.
    virtual bool QueryFirstLastPageSupport(HANDLE printer, bool refresh, bool& supported) = 0;
    // Slot 56. A value configured at the printer for a kind (CONFIGURED_MEDIA_TYPE, _MEDIA_COLOR,
    // _TRAY): a data-model value number, with its text and whether one is configured; VAL_UNSPECIFIED when none.
    virtual int GetConfiguredValue(HANDLE printer, int kind, CXString& text, bool& found) = 0;
    // Slot 65. Brings the public and private DEVMODE in line with the data model.
    virtual HRESULT UpdatePublicAndPrivateDevmodeWithDataModelData() = 0;
    // Slot 67. Offered the finished temporary spool file of a diverted job: E_NOTIMPL leaves it to the
    // caller to delete, any other answer means the library has taken it.
    virtual HRESULT HandleSpoolFile(HANDLE printer, XOemPdev* pdev, ProductData* productData,
                                    const CXString& spoolFilePath) = 0;
    // Slot 69. Brings the printer's registry in line with the data model.
    virtual HRESULT UpdateRegistryWithDataModelData() = 0;
    // Slot 71. S_OK with a DEVMODE in devmode that replaces the PDEV's for the rest of the calling
    // injection; any other answer leaves devmode as it was.
    virtual HRESULT GetCommandData(XOemPdev* pdev, ByteBuffer& devmode) = 0;

    // Written by the plug-in, read by the library when it calls back: the plug-in object that keeps
    // the cached data-model state, and the application feature services of the current job.
    DataSourceProvider* dataSourceProvider = nullptr;
    ApplicationFeatureServicesBase* applicationFeatureServices = nullptr;

protected:
    ~LoadedWorkflowObject() = default;  // destroyed by ReleaseWorkflowObject only
};

inline constexpr const char kGetWorkflowObjectEntry[] = "GetWorkflowObject";
inline constexpr const char kReleaseWorkflowObjectEntry[] = "ReleaseWorkflowObject";

extern "C" {
using PFN_GetWorkflowObject = LoadedWorkflowObject* (*)(void* reserved);
using PFN_ReleaseWorkflowObject = void (*)(LoadedWorkflowObject* object);

// A new workflow object, not yet initialised; null when none can be made. reserved is null.
T2WF_API LoadedWorkflowObject* GetWorkflowObject(void* reserved);
// Destroys an object of GetWorkflowObject; null is ignored. Failures are TalvoExceptions.
T2WF_API void ReleaseWorkflowObject(LoadedWorkflowObject* object);
}
