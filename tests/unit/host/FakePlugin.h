// A plug-in object made by the test, answering as the platform documents a PostScript rendering
// plug-in: it hooks the 18 DDI functions and forwards each to the core driver's own, writes text at
// injection points through DrvWriteSpoolBuf, and sends the blocks it is given to the spooler. What
// it does beyond that (replace a comment, divert the job to the end, refuse writes, answer wrongly)
// is set in its Behaviour, so that the simulated core's sequence and its checks can be tested on
// their own.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/Spooler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Behaviour {
    DWORD signature = 0x54524E31;
    HRESULT probe = S_OK;                    // the WritePrinter support probe's answer
    HRESULT enablePdev = S_OK;
    std::map<DWORD, std::string> inject;     // written at the point; the return word is then 0
    std::set<DWORD> handled;                 // answered with return word 0 without writing
    std::map<DWORD, HRESULT> commandFails;   // Command answers this at the point
    std::map<DWORD, DWORD> commandWord;      // Command answers S_OK with this word at the point
    bool raw = false;                        // EnablePDEV sets GCAPS_DONTJOURNAL
    bool divert = false;                     // keeps every block until the job's last, then sends them
    bool refuseWrites = false;               // WritePrinter refuses every block of a job
    bool skipCoreStartPage = false;          // OEMStartPage answers TRUE without the core
    bool wrongSurfaceForText = false;        // OEMTextOut passes the core its own STROBJ
    bool writeInsideWritePrinter = false;    // WritePrinter writes through DrvWriteSpoolBuf
    std::size_t hooks = 18;                  // how many of the 18 hooks EnableDriver hands out
};

class FakePlugin;

// The plug-in's PDEV: the core's entries by DDI index.
struct FakePdev {
    FakePlugin* plugin = nullptr;
    std::map<ULONG, PFN> core;
    bool cancelled = false;
};

class FakePlugin : public IPrintOemPS2 {
public:
    explicit FakePlugin(Behaviour behaviour = {});
    virtual ~FakePlugin() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
    // A private DEVMODE part of 16 bytes, its size in the first four, copied as it is by a merge.
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD version, DWORD size, PDRVENABLEDATA data) override;
    HRESULT STDMETHODCALLTYPE DisableDriver() override;
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                                         DEVINFO* devinfo, DRVENABLEDATA* core, PDEVOEM* oem) override;
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ from, PDEVOBJ to) override;
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override;
    HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD index, PVOID, DWORD, DWORD* word) override;
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written) override;
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID, DWORD, BOOL* done) override;

    // Writes through the core's DrvWriteSpoolBuf, as the plug-in's injected text goes.
    void Write(PDEVOBJ pdevobj, const std::string& text);

    Behaviour behaviour;
    // What the core called, in order: "EnablePDEV", "Command 1", "OEMStartPage", "WritePrinter 42" ...
    std::vector<std::string> calls;
    std::vector<std::string> blocks;  // what WritePrinter was given, block by block
    int livePdevs = 0;

private:
    std::atomic<long> refs_{1};
    IPrintOemDriverPS* driver_ = nullptr;
    IPrintCoreHelper* helper_ = nullptr;
    std::string held_;  // a diverted job's blocks
};

}  // namespace fake
