// XOemPdevPs: the plug-in's object for one PDEV, from EnablePDEV to DisablePDEV, handed to the
// core driver as the PDEVOBJ's pdevOEM. Beside the store and page state of XOemPdev it keeps the
// core driver's own DDI entries, the insertion queue, the feature objects and the JPEG state.
// The PDEV registry deletes it through the virtual destructor.
#pragma once

#include "pdev/XOemPdev.h"
#include "renps/frame/HookTable.h"
#include "renps/queue/InsertionQueue.h"
#include "renps/jpeg/PSJpeg.h"

#include "platform/Ddi.h"
#include "platform/PrintOem.h"

#include <array>
#include <cstdint>
#include <memory>

class FinishingVerticalFeature;
class LanFaxVerticalFeature;
class RenPs;
class WatermarkVerticalFeature;

class XOemPdevPs : public XOemPdev {
public:
    // The driver kind of the PostScript plug-in.
    static constexpr std::uint64_t kDriverKind = 0x200;

    // Flags clear, controller family VAL_UNSPECIFIED, no core interfaces or entries; makes the
    // finishing, watermark and LAN-fax objects; the base finds the queue.
    XOemPdevPs();
    ~XOemPdevPs() override;

    // The core driver's own function of a hooked DDI row, null when it supplied none.
    PFN GetCoreEntry(HookRow row) const { return coreEntries_.at(static_cast<std::size_t>(row)); }
    void SetCoreEntry(HookRow row, PFN function) { coreEntries_.at(static_cast<std::size_t>(row)) = function; }
    // The same, typed by the DDI's signature: GetCoreStartDoc(), GetCoreEndDoc() ...
#define RENPS_PDEV_CORE_ENTRY(name, index, hook, pfn)                                            \
    pfn GetCore##name() const                                                                    \
    {                                                                                            \
        return reinterpret_cast<pfn>(reinterpret_cast<void (*)()>(GetCoreEntry(HookRow::name))); \
    }
    RENPS_HOOKED_DDI(RENPS_PDEV_CORE_ENTRY)
#undef RENPS_PDEV_CORE_ENTRY

    // The queue of the job's insertions.
    InsertionQueue& GetInsertionQueue() { return queue_; }
    const InsertionQueue& GetInsertionQueue() const { return queue_; }

    // GCAPS_DONTJOURNAL was chosen for this PDEV.
    bool IsRaw() const { return raw_; }
    void SetRaw(bool raw) { raw_ = raw; }

    // The feature objects, made with the PDEV and owned by it.
    WatermarkVerticalFeature* GetWatermark() const { return watermark_.get(); }
    LanFaxVerticalFeature* GetLanFax() const { return lanFax_.get(); }
    FinishingVerticalFeature* GetFinishing() const { return finishing_.get(); }

    // The JPEG capture state of this PDEV.
    PSJpeg& GetJpeg() { return jpeg_; }

    // The PostScript pass-through escapes are answered as unsupported.
    bool IsEscapeSuppressed() const { return escapeSuppressed_; }
    void SetEscapeSuppressed(bool suppressed) { escapeSuppressed_ = suppressed; }

    // The job's copies and collation, given to the page sequence state in that order.
    void SetCopiesAndCollate(std::int32_t copies, std::int32_t collateValue);

    // The plug-in object that enabled the PDEV, not owned; the hooks reach its write path through it.
    RenPs* GetPlugin() const { return plugin_; }
    void SetPlugin(RenPs* plugin) { plugin_ = plugin; }

private:
    // Destroyed in reverse: the JPEG state, finishing, LAN fax, watermark, then the queue.
    std::array<PFN, kHookCount> coreEntries_{};
    InsertionQueue queue_;
    bool raw_ = false;
    std::unique_ptr<WatermarkVerticalFeature> watermark_;
    std::unique_ptr<LanFaxVerticalFeature> lanFax_;
    std::unique_ptr<FinishingVerticalFeature> finishing_;
    PSJpeg jpeg_;
    bool escapeSuppressed_ = false;
    RenPs* plugin_ = nullptr;
};

// The PDEV object of a PDEVOBJ (its pdevOEM); null for a null PDEVOBJ or one not yet enabled.
XOemPdevPs* GetOemPdev(PDEVOBJ pdevobj);
// What EnablePDEV hands the core driver as the PDEVOBJ's pdevOEM: the PDEV as its XOemPdev, so that
// the modules beneath the frame find the PDEV state of a PDEVOBJ too.
PDEVOEM AsPdevOem(XOemPdevPs* pdev);
