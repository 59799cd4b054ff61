// RenBase: the base of the plug-in object that owns the job's identity and write path. Here are
// the members the driver-level methods use; the write path, the ticket and encryption build on it.
#pragma once

#include "appservices/DataSourceProvider.h"
#include "workflow/WorkflowObject.h"

#include "platform/DevMode.h"
#include "platform/Ddi.h"
#include "platform/PrintOem.h"

class ApplicationFeatureServices;
class CXString;

class RenBase : public DataSourceProvider {
public:
    RenBase();
    ~RenBase() override;
    RenBase(const RenBase&) = delete;
    RenBase& operator=(const RenBase&) = delete;

    // Imposes the booklet pages of a finished temporary spool file.
    virtual HRESULT PostProcessBooklet(PDEVOBJ pdevobj, void* reserved, const CXString& spoolFilePath);
    // The application feature services for a printer and DEVMODE; none by default.
    virtual ApplicationFeatureServices* GetApplicationFeatureServices(HANDLE printer, DEVMODEW* devmode);

    WorkflowObject& GetWorkflowObject() { return workflowObject_; }
    IPrintCoreHelper* GetCoreHelper() const { return coreHelper_; }

protected:
    WorkflowObject workflowObject_;
    bool firstWriteDone_ = false;
    IPrintCoreHelper* coreHelper_ = nullptr;  // one reference held
    DWORD servicesThreadId_;                   // the thread that last used the services
};
