// The object's state: binding to a printer, loading, the cache store, persistence and the record
// vectors. The questions are in MSDeviceCapabilitiesQueries.cpp, the builders in
// MSDeviceCapabilitiesBuilders.cpp, the data model's call-backs in MSDeviceCapabilitiesSources.cpp.
#include "capabilities/MSDeviceCapabilities.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CForms.h"
#include "t2util/DataCache.h"
#include "t2util/Diagnostics.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/ProductDataFile.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"

#include <new>
#include <type_traits>

namespace {

constexpr const char* kSource = "msdevicecapabilities";

// The modes in which the blobs of the cache store are stale.
constexpr int kModesThatDeleteTheCache[] = {3, 10500, 10501};

// The seed of the cache store's CRC.
constexpr std::uint32_t kCacheSeed = 0x534B47B9;

constexpr const char16_t* kCapsFlagsValue = u"XCapsFlags";
constexpr const char16_t* kFormsDatabaseValue = u"XFormsDatabase";

}  // namespace

MSDeviceCapabilities::MSDeviceCapabilities() : MSDeviceCapabilities(STATE_START) {}

MSDeviceCapabilities::MSDeviceCapabilities(std::uint32_t startState)
    : startState_(startState), state_(startState), storedState_(startState)
{
}

MSDeviceCapabilities::~MSDeviceCapabilities() = default;

std::uint32_t MSDeviceCapabilities::FamilyBit(Family family)
{
    switch (family) {
        case FAMILY_PAPER:
            return BLOB_PAPER;
        case FAMILY_MEDIA_TYPES:
            return BLOB_MEDIA_TYPES;
        case FAMILY_MEDIA_COLORS:
            return BLOB_MEDIA_COLORS;
        case FAMILY_MEDIA_READY:
            return BLOB_MEDIA_READY;
        case FAMILY_BINS:
            return BLOB_BINS;
        case FAMILY_DEPENDENT_FILES:
            return BLOB_DEPENDENT_FILES;
        case FAMILY_DEVICE_WORDS:
            return BLOB_DEVICE_WORDS;
        case FAMILY_STAPLE:
            return BLOB_STAPLE;
        case FAMILY_RESOLUTIONS:
            return BLOB_RESOLUTIONS;
        case FAMILY_COUNT:
            break;
    }
    return 0;
}

int MSDeviceCapabilities::GetFamilyIndex(Family family)
{
    switch (family) {
        case FAMILY_PAPER:
            return 2;
        case FAMILY_MEDIA_TYPES:
            return 35;
        case FAMILY_MEDIA_COLORS:
            return 65514;
        case FAMILY_MEDIA_READY:
            return 29;
        case FAMILY_BINS:
            return 6;
        case FAMILY_DEPENDENT_FILES:
            return 14;
        case FAMILY_DEVICE_WORDS:
            return 32;
        case FAMILY_STAPLE:
            return 30;
        case FAMILY_RESOLUTIONS:
            return 65527;
        case FAMILY_COUNT:
            break;
    }
    return 0;
}

const char16_t* MSDeviceCapabilities::GetFamilyCacheName(Family family)
{
    switch (family) {
        case FAMILY_PAPER:
            return u"XPaperCaps";
        case FAMILY_MEDIA_TYPES:
            return u"XMediaCaps";
        case FAMILY_MEDIA_COLORS:
            return u"XMediaColor";
        case FAMILY_MEDIA_READY:
            return u"XMediaReady";
        case FAMILY_BINS:
            return u"XBinCaps";
        case FAMILY_DEPENDENT_FILES:
            return u"XDependentFilesCaps";
        case FAMILY_DEVICE_WORDS:
            return u"XDevCaps";
        case FAMILY_STAPLE:
            return u"XStaple";
        case FAMILY_RESOLUTIONS:
            return u"XResolutions";
        case FAMILY_COUNT:
            break;
    }
    return u"";
}

std::size_t MSDeviceCapabilities::CrcOffsetOf(Family family)
{
    return family == FAMILY_PAPER ? CapabilityBlobs::kPaperCrcOffset : CapabilityBlobs::kCrcOffset;
}

bool MSDeviceCapabilities::IsSound(Family family, const ByteBuffer& bytes)
{
    switch (family) {
        case FAMILY_PAPER:
            return CapabilityBlobs::ReadPaperBlob(bytes).has_value();
        case FAMILY_MEDIA_TYPES:
        case FAMILY_MEDIA_COLORS:
            return CapabilityBlobs::ReadMediaValueBlob(bytes).has_value();
        case FAMILY_MEDIA_READY:
            return CapabilityBlobs::ReadMediaReadyBlob(bytes).has_value();
        case FAMILY_BINS:
            return CapabilityBlobs::ReadBinBlob(bytes).has_value();
        case FAMILY_DEPENDENT_FILES:
            return CapabilityBlobs::ReadDependentFilesBlob(bytes).has_value();
        case FAMILY_DEVICE_WORDS:
            return CapabilityBlobs::ReadDeviceWordsBlob(bytes).has_value();
        case FAMILY_STAPLE:
            return CapabilityBlobs::ReadStapleBlob(bytes).has_value();
        case FAMILY_RESOLUTIONS:
            return CapabilityBlobs::ReadResolutionBlob(bytes).has_value();
        case FAMILY_COUNT:
            break;
    }
    return false;
}

const ByteBuffer* MSDeviceCapabilities::GetBlob(Family family) const
{
    const BlobSlot& slot = blobs_.at(family);
    return slot.bytes ? &*slot.bytes : nullptr;
}

void MSDeviceCapabilities::SetBlob(Family family, const ByteBuffer* blob)
{
    BlobSlot& slot = blobs_.at(family);
    if (blob == nullptr) {
        slot = BlobSlot();
        return;
    }
    slot.bytes = *blob;
    slot.builtCrc = CapabilityBlobs::GetStoredCrc(*blob, CrcOffsetOf(family));
}

void MSDeviceCapabilities::SetMode(int mode)
{
    mode_ = mode;
    for (const int stale : kModesThatDeleteTheCache) {
        if (mode == stale) {
            DeleteCachedBlobs();
            return;
        }
    }
}

void MSDeviceCapabilities::Initialize(HANDLE printer, bool force)
{
    if (!Printer::IsValidHandle(printer)) {
        T2_THROW(InvalidPrinterHandle, u"MSDeviceCapabilities::Initialize", u"%p is not an open printer handle",
                 static_cast<const void*>(printer));
    }
    if (printer == printer_ && !force) {
        return;
    }
    if (Printer::IsValidHandle(printer_) && printer != printer_) {
        // What was built or read belongs to the printer before.
        for (BlobSlot& slot : blobs_) {
            slot = BlobSlot();
        }
        changedFlags_ = 0;
        storedFlags_ = 0;
        formsList_.reset();
        formsCrc_ = 0xFFFFFFFFu;
        productData_.reset();
        mediaReadyBuilt_ = false;
    }
    if (printer != printer_) {
        cache_.reset();
        currentCacheCrc_ = 0;
    }
    printer_ = printer;
    printerName_.Empty();
    portName_.Empty();
    state_ = startState_;
    EnsureLoaded(false);
}

bool MSDeviceCapabilities::EnsureLoaded(bool force)
{
    if ((state_ & STATE_FULLY_LOADED) == STATE_FULLY_LOADED) {
        return true;
    }
    try {
        const bool valid = Printer::IsValidHandle(printer_);
        if (valid) {
            Printer printer(printer_);
            if ((state_ & STATE_PRINTER_NAME) == 0) {
                printerName_ = printer.GetPrinterName();
                state_ |= STATE_PRINTER_NAME;
            }
            if ((state_ & STATE_PORT_NAME) == 0) {
                portName_ = printer.GetPrinterPort();
                state_ |= STATE_PORT_NAME;
            }
            if ((state_ & STATE_CACHE_STORE) == 0) {
                // The port name names a registry key: it is made safe before it gets there.
                cache_ = std::make_unique<DataCache>(
                    printer_, nullptr, TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles(portName_, false),
                    true, kCacheSeed, true);
                state_ |= STATE_CACHE_STORE;
            }
            if ((state_ & STATE_CACHE_CRC) == 0 && cache_) {
                currentCacheCrc_ = cache_->GetCurrentCRC();
                state_ |= STATE_CACHE_CRC;
            }
        }
        if ((state_ & STATE_SPOOLER) == 0) {
            spooler_ = DriverLoadedContext::IsSpoolerContext();
            state_ |= STATE_SPOOLER;
        }
        if (valid) {
            if ((state_ & STATE_DRIVER_INSTALLED) == 0 && PrintDriver::GetInstallationStateFromHandle(printer_) >= 4) {
                state_ |= STATE_DRIVER_INSTALLED;
            }
            if ((state_ & STATE_DRIVER_INSTALLED) != 0) {
                if ((state_ & STATE_DRIVER_CAPABILITY) == 0) {
                    driverCapability_ = PrintDriver::GetDriverCapability(printer_, kDriverCapabilityMask);
                    state_ |= STATE_DRIVER_CAPABILITY;
                }
                return true;
            }
        }
    } catch (const ExceptionPrinterFailure&) {
    } catch (const ExceptionDataCacheFailure&) {
    } catch (const ExceptionPrintDriverFailure&) {
    }
    return force;
}

void MSDeviceCapabilities::StoreBlob(Family family)
{
    BlobSlot& slot = blobs_.at(family);
    if (!cache_ || storingSuspended_ || !slot.bytes) {
        return;
    }
    cache_->SetCachedValue(GetFamilyCacheName(family), *slot.bytes);
    slot.storedCrc = slot.builtCrc;
}

bool MSDeviceCapabilities::SaveChangedBlobs()
{
    if (!storingSuspended_ && cache_) {
        for (int f = 0; f < FAMILY_COUNT; ++f) {
            const Family family = static_cast<Family>(f);
            const BlobSlot& slot = blobs_.at(family);
            if ((changedFlags_ & FamilyBit(family)) == 0 || slot.builtCrc == slot.storedCrc) {
                continue;
            }
            // Resolutions of a printer's own configuration are not the job's to keep.
            if (family == FAMILY_RESOLUTIONS && services_ != nullptr && services_->GetSettingsScope() == 2) {
                continue;
            }
            StoreBlob(family);
        }
        if (changedFlags_ != storedFlags_) {
            cache_->SetCachedValue(kCapsFlagsValue, changedFlags_);
            storedFlags_ = changedFlags_;
        }
        if ((storedState_ & STATE_FORMS_ADDED) == 0) {
            cache_->SetCachedValue(kFormsDatabaseValue, state_);
            storedState_ = state_;
        }
    }
    if (changedFlags_ != 0) {
        IncrementProcmonDiagnosticCounter(printer_, DIAGNOSTIC_COUNTER_CAPABILITY_CACHE_WRITES);
        if (!storingSuspended_ && Printer::IsValidHandle(printer_)) {
            Printer(printer_).Invalidate1stLevelDevmodeCache();
        }
    }
    changedFlags_ = 0;
    return true;
}

void MSDeviceCapabilities::DeleteCachedBlobs()
{
    if (storingSuspended_ || !cache_) {
        return;
    }
    for (int f = 0; f < FAMILY_COUNT; ++f) {
        cache_->DeleteCache(GetFamilyCacheName(static_cast<Family>(f)));
        blobs_.at(f).storedCrc = 0;
    }
    cache_->DeleteCache(kCapsFlagsValue);
    cache_->DeleteCache(kFormsDatabaseValue);
}

void MSDeviceCapabilities::RefreshCachedBlobs()
{
    DeleteCachedBlobs();
    if (!spooler_) {
        EnsureLoaded(true);
        DeleteCachedBlobs();
        EnsureLoaded(false);
    }
}

bool MSDeviceCapabilities::WritePersistentAttributes(AttributeBytesIndexedList& attributes) const
{
    static constexpr Family kPersisted[] = {FAMILY_PAPER,        FAMILY_BINS,         FAMILY_MEDIA_TYPES,
                                            FAMILY_MEDIA_COLORS, FAMILY_DEVICE_WORDS, FAMILY_RESOLUTIONS};
    for (const Family family : kPersisted) {
        if (const ByteBuffer* blob = GetBlob(family)) {
            attributes.SetDataBlobValue(AttributeBytesFeatureId(GetFamilyIndex(family)),
                                        CapabilityBlobs::Wrap(*blob, currentCacheCrc_));
        }
    }
    return true;
}

const ByteBuffer* MSDeviceCapabilities::EnsureBlob(Family family, XDevmode* settings)
{
    BlobSlot& slot = blobs_.at(family);
    if (slot.bytes || settings == nullptr) {
        return slot.bytes ? &*slot.bytes : nullptr;
    }
    AttributeBytesIndexedList& list =
        settings->GetAttributeBytesIndexedListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId());
    bool found = false;
    const ByteBuffer stored = list.GetDataBlobValue(AttributeBytesFeatureId(GetFamilyIndex(family)), &found);
    if (!found) {
        return nullptr;
    }
    // The wrapper's CRC is seeded with a store this process may not have; the blob's own CRC is
    // what tells a damaged blob.
    const std::optional<ByteBuffer> blob = CapabilityBlobs::Unwrap(stored);
    if (!blob || !IsSound(family, *blob)) {
        return nullptr;
    }
    slot.bytes = *blob;
    slot.builtCrc = slot.storedCrc = CapabilityBlobs::GetStoredCrc(*blob, CrcOffsetOf(family));
    return &*slot.bytes;
}

HRESULT MSDeviceCapabilities::ReportFailure(const char16_t* method)
{
    try {
        throw;
    } catch (const std::exception& caught) {
        TalvoException::DisplayExceptionMessage(caught, kSource, __LINE__, method, false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(kSource, __LINE__, method, false);
    }
    return E_FAIL;
}

template <typename Record>
HRESULT MSDeviceCapabilities::CopyRecords(HANDLE printer, XDevmode* settings, Family family,
                                          std::vector<Record>& records, const char16_t* method)
{
    records.clear();
    try {
        Initialize(printer, false);
        if (!EnsureLoaded(false) || settings == nullptr) {
            return E_FAIL;
        }
        const ByteBuffer* blob = EnsureBlob(family, settings);
        if (blob == nullptr) {
            return E_FAIL;
        }
        if constexpr (std::is_same_v<Record, PaperDatabaseRecord>) {
            records = CapabilityBlobs::ReadPaperBlob(*blob)->records;
        } else if constexpr (std::is_same_v<Record, _tag_InputBinRec>) {
            records = *CapabilityBlobs::ReadBinBlob(*blob);
        } else {
            records = CapabilityBlobs::ReadResolutionBlob(*blob)->records;
        }
        return S_OK;
    } catch (...) {
        records.clear();
        return ReportFailure(method);
    }
}

HRESULT MSDeviceCapabilities::GetPaperDatabaseCachedDeviceCapabilitiesVector(HANDLE printer, XDevmode* settings,
                                                                             std::vector<PaperDatabaseRecord>& records)
{
    return CopyRecords(printer, settings, FAMILY_PAPER, records,
                       u"MSDeviceCapabilities::GetPaperDatabaseCachedDeviceCapabilitiesVector");
}

HRESULT MSDeviceCapabilities::GetInputBinDataCachedDeviceCapabilitiesVector(HANDLE printer, XDevmode* settings,
                                                                            std::vector<_tag_InputBinRec>& records)
{
    return CopyRecords(printer, settings, FAMILY_BINS, records,
                       u"MSDeviceCapabilities::GetInputBinDataCachedDeviceCapabilitiesVector");
}

HRESULT MSDeviceCapabilities::GetResolutionEnumsCachedDeviceCapabilitiesVector(
    HANDLE printer, XDevmode* settings, std::vector<ResolutionEnumsRecord>& records)
{
    return CopyRecords(printer, settings, FAMILY_RESOLUTIONS, records,
                       u"MSDeviceCapabilities::GetResolutionEnumsCachedDeviceCapabilitiesVector");
}

namespace {

// A reader over a caller's DEVMODE for one call; none for a null DEVMODE.
std::unique_ptr<XDevmode> ReaderOver(const DEVMODEW* devmode)
{
    if (devmode == nullptr) {
        return nullptr;
    }
    // The DEVMODE comes without a length: its buffer is as long as it says it is.
    return std::make_unique<XDevmode>(const_cast<DEVMODEW*>(devmode), GetDeclaredDevmodeSize(devmode), true);
}

}  // namespace

HRESULT MSDeviceCapabilities::GetPaperDatabaseCachedDeviceCapabilitiesVector(HANDLE printer, const DEVMODEW* devmode,
                                                                             std::vector<PaperDatabaseRecord>& records)
{
    records.clear();
    std::unique_ptr<XDevmode> settings;
    try {
        settings = ReaderOver(devmode);
    } catch (...) {
        return ReportFailure(u"MSDeviceCapabilities::GetPaperDatabaseCachedDeviceCapabilitiesVector");
    }
    return settings ? GetPaperDatabaseCachedDeviceCapabilitiesVector(printer, settings.get(), records) : E_FAIL;
}

HRESULT MSDeviceCapabilities::GetInputBinDataCachedDeviceCapabilitiesVector(HANDLE printer, const DEVMODEW* devmode,
                                                                            std::vector<_tag_InputBinRec>& records)
{
    records.clear();
    std::unique_ptr<XDevmode> settings;
    try {
        settings = ReaderOver(devmode);
    } catch (...) {
        return ReportFailure(u"MSDeviceCapabilities::GetInputBinDataCachedDeviceCapabilitiesVector");
    }
    return settings ? GetInputBinDataCachedDeviceCapabilitiesVector(printer, settings.get(), records) : E_FAIL;
}

HRESULT MSDeviceCapabilities::GetResolutionEnumsCachedDeviceCapabilitiesVector(
    HANDLE printer, const DEVMODEW* devmode, std::vector<ResolutionEnumsRecord>& records)
{
    records.clear();
    std::unique_ptr<XDevmode> settings;
    try {
        settings = ReaderOver(devmode);
    } catch (...) {
        return ReportFailure(u"MSDeviceCapabilities::GetResolutionEnumsCachedDeviceCapabilitiesVector");
    }
    return settings ? GetResolutionEnumsCachedDeviceCapabilitiesVector(printer, settings.get(), records) : E_FAIL;
}

CForms* MSDeviceCapabilities::FormsList()
{
    if (!formsList_) {
        RefreshForms();
    }
    return formsList_.get();
}

ProductData* MSDeviceCapabilities::Product()
{
    if (!productData_ && Printer::IsValidHandle(printer_)) {
        try {
            productData_ = ProductDataFile::LoadForPrinter(printer_);
        } catch (const TalvoException&) {
            // Without product data the product's own rules and names are not applied.
        }
    }
    return productData_.get();
}
