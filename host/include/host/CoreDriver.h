// The simulated PostScript core driver's interfaces that a plug-in is given: IPrintOemDriverPS
// (its spool-buffer writer), IPrintCoreHelper (its settings by keyword), and the older core
// interface that a plug-in asks in vain for either. Each is its own reference-counted object, as
// in the real driver, so tests can see who holds what.
#pragma once

#include "host/CoreDevmode.h"

#include "platform/PrintOem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace host {

// A COM object of the host whose reference count is visible.
template <typename Interface>
class CountedObject : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const long count = --refs_;
        if (count == 0 && onLastRelease_)
            onLastRelease_();
        return static_cast<ULONG>(count);
    }
    // The host owns these objects; the count says how many references the plug-in still holds.
    long References() const { return refs_; }
    // Runs when the last reference goes; tests use it to see what the plug-in does at that moment.
    void OnLastRelease(std::function<void()> action) { onLastRelease_ = std::move(action); }

protected:
    std::atomic<long> refs_{0};
    std::function<void()> onLastRelease_;
};

// The core's spool-buffer writer. For a PDEV of a device context (DeviceContext) the bytes go into
// that device's output, in their place among the core's own; for any other PDEVOBJ (a test's own)
// they are kept here, in Spooled().
class CoreDriverPS final : public CountedObject<IPrintOemDriverPS> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override;
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override;

    const std::vector<unsigned char>& Spooled() const { return spooled_; }

private:
    std::vector<unsigned char> spooled_;
};

// The conflict states SetOptions reports.
constexpr DWORD kSetOptionsResultNoConflict = 0;

// The core's settings by keyword, over its DEVMODE (CoreDevmode): GetOption and SetOptions by
// feature and option keyword for the features the printer offers. A null DEVMODE with size 0 stands
// for the core's current DEVMODE, which this object keeps.
class CoreHelper final : public CountedObject<IPrintCoreHelper> {
public:
    // A printer that offers only the features the PostScript core makes itself.
    CoreHelper();
    // A printer that offers these features (its printer definition's); throws HostError for a table
    // the core cannot keep.
    explicit CoreHelper(CoreFeatureTable features);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    // S_OK with the selected option; E_FAIL for a feature the printer lacks; E_INVALIDARG for a null
    // pointer, a DEVMODE that is not this core's or a size that does not hold it, or a size without
    // a DEVMODE.
    HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW*, DWORD, PCSTR, PCSTR*) override;
    // Writes the pairs in order. S_OK when all were written; at the first pair whose feature or
    // option the printer lacks, E_INVALIDARG with the pairs written so far. Conflicts are not kept,
    // so the result is always "no conflict".
    HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD,
                                         PDWORD) override;
    HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override;
    HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                             DWORD*) override;
    HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR**, DWORD*) override;
    HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR, PCSTR**, DWORD*) override;
    HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR, PCWSTR*) override;
    HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR, PCWSTR) override;
    HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID*) override;

    // The core's current DEVMODE (the one a plug-in is given as its public DEVMODE) and its size.
    DEVMODEW* CurrentDevmode() { return reinterpret_cast<DEVMODEW*>(Current().data()); }
    DWORD CurrentDevmodeSize() const { return static_cast<DWORD>(Current().size()); }
    // Makes the DEVMODE of a PDEV the current one (what a call without a DEVMODE reads and changes),
    // until Unbind with the same buffer; the buffer must outlive the binding.
    void Bind(std::vector<std::uint8_t>* devmode) { bound_ = devmode; }
    void Unbind(const std::vector<std::uint8_t>* devmode)
    {
        if (bound_ == devmode)
            bound_ = nullptr;
    }
    // The printer's features and the layout of this core's DEVMODEs.
    const CoreDevmode& Devmode() const { return devmode_; }

private:
    std::vector<std::uint8_t>& Current() { return bound_ != nullptr ? *bound_ : current_; }
    const std::vector<std::uint8_t>& Current() const { return bound_ != nullptr ? *bound_ : current_; }

    CoreDevmode devmode_;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t>* bound_ = nullptr;
};

// The first interface the core publishes; it answers neither of the interfaces a plug-in wants.
class CorePS2 final : public CountedObject<IUnknown> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
};

}  // namespace host
