// RenPs: the plug-in's one COM object. The core driver asks it what it is, hands it the core's
// interfaces, takes its table of hooked DDI functions and then calls it for every PDEV,
// injection point and block of output. Each COM method checks its pointers, does its work or
// hands it on, and never lets an exception out.
#pragma once

#include "com/ComObject.h"
#include "renbase/RenBase.h"
#include "renps/frame/PostScriptPdlFilter.h"

#include "platform/PrintOem.h"
#include "platform/PrintOemDeviceCapabilities.h"

#include <cstddef>
#include <memory>

class ApplicationFeatureServices;

class RenPs final : public ComObject<IPrintOemPS2, IID_IPrintOemPS2, IID_IPrintOemPS>,
                    public IPrintOemDeviceCapabilities,
                    public RenBase {
public:
    RenPs();

    // IUnknown, of both interfaces: the device-capability question is answered on its own
    // interface (RenPsDeviceCapabilities.cpp), every other identifier as ComObject answers it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    // IPrintOemDeviceCapabilities: answered by the application feature services of the printer and
    // DEVMODE from the device's capability blobs.
    HRESULT STDMETHODCALLTYPE DeviceCapabilities(HANDLE printer, PWSTR deviceName, WORD capability, PVOID output,
                                                 PDEVMODEW publicDevmode, PVOID oemDevmode, DWORD old,
                                                 DWORD* result) override;

    // IPrintOemCommon
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;

    // IPrintOemEngine
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD driverVersion, DWORD size, PDRVENABLEDATA ded) override;
    HRESULT STDMETHODCALLTYPE DisableDriver() override;
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patternCount,
                                         HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize,
                                         DEVINFO* devInfo, DRVENABLEDATA* ded, PDEVOEM* devOem) override;
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldPdevobj, PDEVOBJ newPdevobj) override;

    // IPrintOemPS
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override;
    HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, DWORD* result) override;

    // IPrintOemPS2
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written) override;
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer, DWORD size,
                                                BOOL* done) override;

    // RenBase
    void OnDataSourceRequest() override {}
    HRESULT PostProcessBooklet(PDEVOBJ pdevobj, void* reserved, const CXString& spoolFilePath) override;
    ApplicationFeatureServices* GetApplicationFeatureServices(HANDLE printer, DEVMODEW* devmode) override;

    IPrintOemDriverPS* GetDriverInterface() const { return driver_; }

    // The stream filter's way on (RenPsWrite.cpp): at the first non-empty block of a job, the
    // pass-through and booklet decisions; then the write path.
    HRESULT PrepareFirstWrite(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written, bool ctrlDSent);
    // A new job starts: its first block takes the first-write decisions again.
    void ClearFirstWrite() { firstWriteDone_ = false; }

    // The signature GetInfo answers: "TRN1", first character in the most significant byte.
    static constexpr DWORD kSignature = 0x54524E31;
    static constexpr DWORD kVersion = 1;

private:
    ~RenPs() override;  // through Release only
    // The last reference leaves the registry before the object goes.
    void FinalRelease() override;

    // The steps of Command, in the order of one call (RenPsCommand.cpp). CommandCall holds what
    // they share: the PDEV, the DEVMODE the call works from, its settings and feature manager.
    struct CommandCall;
    HRESULT RunCommand(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, DWORD* result);
    // The workflow library's own Command; true when its answer stands.
    bool OfferCommandToWorkflow(CommandCall& call, PVOID data, DWORD size, HRESULT& answer);
    void GenerateInsertions(CommandCall& call);
    void RunGenerationSteps(CommandCall& call);
    void WriteStreamStart(CommandCall& call);
    void PrepareLanFax(CommandCall& call);
    bool ClosesSeparatorPageJob(CommandCall& call) const;
    void WriteDueInsertions(CommandCall& call);
    // The work of the point itself; false for a point Command does not handle.
    bool HandlePoint(CommandCall& call);

    // True when devmode holds what the services were last handed (both none counts as the same).
    bool IsServicesDevmode(const DEVMODEW* devmode) const;
    // Keeps a copy of devmode (its declared size) for the services and answers it; null for none.
    DEVMODEW* KeepServicesDevmode(const DEVMODEW* devmode);

    struct FreeDevmode {
        void operator()(DEVMODEW* devmode) const { ::operator delete(devmode); }
    };

    IPrintOemDriverPS* driver_ = nullptr;  // one reference held
    PostScriptPdlFilter filter_;
    // The services read RenPs's own copy of the caller's DEVMODE: a caller's DEVMODE may be gone by
    // the next call, or another job's may come at the same address, so the content, not the
    // address, decides whether they are re-targeted. Declared first, so it outlives the services.
    std::unique_ptr<DEVMODEW, FreeDevmode> servicesDevmode_;
    std::size_t servicesDevmodeSize_ = 0;
    std::unique_ptr<ApplicationFeatureServices> services_;
};
