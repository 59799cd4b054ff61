// RenBase: the base of the plug-in object that owns the job's identity and write path: the
// workflow object of the printer, the job's temporary spool file, the first-write decision, the
// job ticket. Every block of a job reaches WriteJobData, which appends it to the temporary spool
// file of a diverted job or hands it to the PDEV's PDL encryption on its way to the printer.
#pragma once

#include "appservices/DataSourceProvider.h"
#include "workflow/WorkflowObject.h"

#include "platform/Ddi.h"
#include "platform/DevMode.h"
#include "platform/PrintOem.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstdint>

class ApplicationFeatureServices;
class LanFaxVerticalFeature;
class ProductData;
class XDevmode;
class XOemPdev;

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

    // One block of the job: appended to the temporary spool file of a diverted job, or written to
    // the printer through the PDEV's PDL encryption. ctrlDSent marks the job's last blocks (the
    // closing Ctrl-D was sent); withhold keeps that Ctrl-D out of the spool file. The block that
    // ends a diverted job also finishes its file: booklet imposition, then sending it to the
    // printer or encrypting it in place, then the hand-off to the workflow library. written (may be
    // null) starts at 0. A spool-file path outside the temporary spool folder, a file there that
    // this job did not create, and a file that cannot be read back are refused: E_FAIL, reported,
    // and the file as it was. Never throws: a failure inside is reported, the spool file closed
    // and the answer E_FAIL.
    HRESULT WriteJobData(PDEVOBJ pdevobj, const void* data, DWORD size, DWORD* written, bool ctrlDSent, bool withhold);

    // The job ticket of the job, into ticket: true when the job takes one and it was made.
    bool GenerateTpif(HANDLE printer, const DEVMODEW* devmode, XOemPdev& pdev, XDevmode& settings, ByteBuffer& ticket,
                      std::uint32_t kindLow, std::uint32_t kindHigh, std::uint32_t driverCapability,
                      ProductData* productData, ApplicationFeatureServices* services, LanFaxVerticalFeature* lanFax);

    WorkflowObject& GetWorkflowObject() { return workflowObject_; }
    IPrintCoreHelper* GetCoreHelper() const { return coreHelper_; }
    bool IsFirstWriteDone() const { return firstWriteDone_; }

protected:
    WorkflowObject workflowObject_;
    HANDLE spoolFile_ = nullptr;    // the open temporary spool file of the current job; null when none
    CXString rememberedSpoolFile_;  // the temporary file name the write path made for this job
    CXString createdSpoolFile_;     // the spool file this job created: the only one it appends to
    bool firstWriteDone_ = false;
    IPrintCoreHelper* coreHelper_ = nullptr;  // one reference held
    DWORD servicesThreadId_;                  // the thread that last used the services

private:
    // The steps of WriteJobData; failures are thrown, and WriteJobData reports them.
    HRESULT WriteJobData_Helper(PDEVOBJ pdevobj, XOemPdev& pdev, const void* data, DWORD size, DWORD* written,
                                bool ctrlDSent, bool withhold);
    static void ReadEncryptionSettings_Helper(PDEVOBJ pdevobj, XOemPdev& pdev);
    void OpenSpoolFile_Helper(XOemPdev& pdev);
    HRESULT FinishSpoolFile_Helper(PDEVOBJ pdevobj, XOemPdev& pdev, HRESULT result, DWORD size, DWORD* written);
    // Closes the spool file, if one is open; false when closing failed.
    bool CloseSpoolFile() noexcept;
};
