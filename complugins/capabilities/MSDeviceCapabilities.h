// MSDeviceCapabilities: the printer's device capabilities as nine prepared blobs (papers, bins,
// media types, media colours, media ready, dependent files, the device's capability words, staple,
// resolutions), from which DeviceCapabilities questions are answered without asking the data model.
//
// The blobs are built from a data model that the object serves as a data source and observer
// (MSDeviceCapabilitiesSources.cpp), handed to the data model as persistent attributes (so that
// they travel in the job's DEVMODE), and read back from a settings reader when missing
// (MSDeviceCapabilitiesQueries.cpp). A per-port cache store is kept as well, but the object starts
// in a state in which that store is never opened (its state word counts it as open already).
//
// Used by one thread at a time.
#pragma once

#include "capabilities/CapabilityBlobs.h"
#include "capabilities/CapabilityRecords.h"

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataSource.h"
#include "t2util/FeatureIdWithContext.h"
#include "t2util/IObserver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CForms;
class DataCache;
class DataModelFeatureServices;
class ListOfFeaturesRef;
class MediaHandler;
class ProductData;
class SourceDataIntegratorInterfaces;
class XDevmode;

class MSDeviceCapabilities : public IObserver, public DataSource {
public:
    // The blobs, in the order of the members.
    enum Family : int {
        FAMILY_PAPER,
        FAMILY_MEDIA_TYPES,
        FAMILY_MEDIA_COLORS,
        FAMILY_MEDIA_READY,
        FAMILY_BINS,
        FAMILY_DEPENDENT_FILES,
        FAMILY_DEVICE_WORDS,
        FAMILY_STAPLE,
        FAMILY_RESOLUTIONS,
        FAMILY_COUNT
    };

    // The blob bits of the change flags and of RebuildCapabilityBlobs.
    static constexpr std::uint32_t BLOB_DEPENDENT_FILES = 0x1000;
    static constexpr std::uint32_t BLOB_PAPER = 0x2000;
    static constexpr std::uint32_t BLOB_BINS = 0x4000;
    static constexpr std::uint32_t BLOB_MEDIA_TYPES = 0x8000;
    static constexpr std::uint32_t BLOB_STAPLE = 0x10000;
    static constexpr std::uint32_t BLOB_MEDIA_READY = 0x20000;
    static constexpr std::uint32_t BLOB_MEDIA_COLORS = 0x80000;
    static constexpr std::uint32_t BLOB_DEVICE_WORDS = 0x7FF;
    static constexpr std::uint32_t BLOB_RESOLUTIONS = 0x800;

    // The bits of the state word: what has been loaded.
    static constexpr std::uint32_t STATE_PRINTER_NAME = 0x1;
    static constexpr std::uint32_t STATE_PORT_NAME = 0x2;
    static constexpr std::uint32_t STATE_CACHE_CRC = 0x4;
    static constexpr std::uint32_t STATE_CACHE_STORE = 0x8;
    static constexpr std::uint32_t STATE_SPOOLER = 0x20;
    static constexpr std::uint32_t STATE_DRIVER_CAPABILITY = 0x40;
    static constexpr std::uint32_t STATE_DRIVER_INSTALLED = 0x80;
    static constexpr std::uint32_t STATE_FORMS_ADDED = 0x200;
    static constexpr std::uint32_t STATE_FULLY_LOADED = 0x3FF;
    // The state every object starts in: the cache store, the spooler question, the driver's
    // installation and the forms count as done, so that the store is never opened, the process counts
    // as the spooler and the data model's forms are never added to the spooler's.
    static constexpr std::uint32_t STATE_START = 0x3A8;

    // The mask of the driver capability word.
    static constexpr std::uint64_t kDriverCapabilityMask = 0x807C0;

    MSDeviceCapabilities();
    // An object that starts in another state word: the paths behind the preset bits (the cache
    // store, the forms added to the spooler) are reachable only so.
    explicit MSDeviceCapabilities(std::uint32_t startState);
    ~MSDeviceCapabilities() override;
    MSDeviceCapabilities(const MSDeviceCapabilities&) = delete;
    MSDeviceCapabilities& operator=(const MSDeviceCapabilities&) = delete;

    // The mode the object serves; -1 until set. Modes 3, 10500 and 10501 delete the cached blobs.
    void SetMode(int mode);
    int GetMode() const { return mode_; }

    // Binds the object to a printer. An invalid handle throws ExceptionInvalidPrinterHandle. For
    // another printer than the one bound before, or when forced, the names are emptied, the state
    // word starts again and the object loads; another printer also drops every blob, their CRCs,
    // the change flags and the forms list, which were that printer's.
    void Initialize(HANDLE printer, bool force);
    // Loads what is missing of the printer's names, the cache store, the spooler question and the
    // driver's capability word. True when loaded, else force.
    bool EnsureLoaded(bool force);

    // Rebuilds the blobs whose bits are set from the data model (nothing without one), setting the
    // change flag of each whose CRC changed.
    void RebuildCapabilityBlobs(std::uint32_t flags);
    // Stores the changed blobs in the cache store unless storing is suspended; true.
    bool SaveChangedBlobs();
    // Deletes the eleven values of the cache store unless storing is suspended.
    virtual void DeleteCachedBlobs();
    // DeleteCachedBlobs; outside the spooler also a forced load, another delete and a load.
    void RefreshCachedBlobs();
    // The blobs there are, wrapped with the current cache CRC, as data blobs under their capability
    // indices (paper 2, bins 6, media types 35, media colours 65514, device words 32, resolutions
    // 65527); true.
    bool WritePersistentAttributes(AttributeBytesIndexedList& attributes) const;

    // While storing is suspended (true at start) nothing is stored in or deleted from the store.
    bool IsStoringSuspended() const { return storingSuspended_; }
    void SetStoringSuspended(bool suspended) { storingSuspended_ = suspended; }

    // Answers DeviceCapabilities question capability (a DC_ index, or one of the maker's private
    // negative ones) for the printer from the blobs, read from settings when missing, into output
    // (null asks for the count). value receives the answer (a count, a word or a flag); requested is
    // its input value: a requested count (-1 for none), or the flags DC_FIELDS extends. The output
    // must hold what the count question answered (entries of the index's size, names of 64 or 24
    // characters); no more is ever written. S_OK, 0x0004DC01 for the private lists, E_FAIL without
    // the blob or on any failure (reported), E_NOTIMPL for a question the object does not answer.
    virtual HRESULT GetCachedDeviceCapabilities(HANDLE printer, int capability, void* output, XDevmode* settings,
                                                DWORD requested, DWORD* value);

    // The records of a blob in blob order: S_OK; E_FAIL without a reader (or DEVMODE), without the
    // blob, or on any failure (reported). The DEVMODE forms read a reader over the DEVMODE made for
    // the call (its length as it declares it).
    HRESULT GetPaperDatabaseCachedDeviceCapabilitiesVector(HANDLE printer, XDevmode* settings,
                                                           std::vector<PaperDatabaseRecord>& records);
    HRESULT GetPaperDatabaseCachedDeviceCapabilitiesVector(HANDLE printer, const DEVMODEW* devmode,
                                                           std::vector<PaperDatabaseRecord>& records);
    HRESULT GetInputBinDataCachedDeviceCapabilitiesVector(HANDLE printer, XDevmode* settings,
                                                          std::vector<_tag_InputBinRec>& records);
    HRESULT GetInputBinDataCachedDeviceCapabilitiesVector(HANDLE printer, const DEVMODEW* devmode,
                                                          std::vector<_tag_InputBinRec>& records);
    HRESULT GetResolutionEnumsCachedDeviceCapabilitiesVector(HANDLE printer, XDevmode* settings,
                                                             std::vector<ResolutionEnumsRecord>& records);
    HRESULT GetResolutionEnumsCachedDeviceCapabilitiesVector(HANDLE printer, const DEVMODEW* devmode,
                                                             std::vector<ResolutionEnumsRecord>& records);

    // DataSource: what the data model calls while it is populated and when it persists its settings.
    void RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers) override;
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override;
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    void AttachSettingsServices(DataModelFeatureServices& services) override;
    bool GetPersistentAttributes(AttributeBytesNameSpacesId& nameSpaceId, AttributeBytesIndexedList& attributes) override;
    // IObserver: the data model's changes and events.
    void HandleNotificationBundle(const Notification& notification) override;

    // The CRC of a forms list (the seed without one or without forms).
    static std::uint32_t GetFormsCRC(const CForms* forms);
    // Opens the printer's forms list anew and answers its CRC (kept as the forms CRC).
    std::uint32_t RefreshForms();
    // The CRC of the user's custom paper sizes; the seed in the spooler.
    std::uint32_t GetCustomFormsCRC();
    // Reads the blob of the index's family from the cache store: S_OK, E_FAIL when the store has no
    // sound blob, E_NOTIMPL when the object cannot be loaded.
    HRESULT ReadCapabilityFromBlobs(int capability, bool refreshForms);
    // The blob bits of the blobs the cache store holds, into the available-blob mask.
    HRESULT GetAvailableBlobMask(bool refreshForms, bool withMediaReady);
    // "XCapsFlags" of the store; 0 without it or without a store.
    std::uint32_t LoadCapsFlags() const;
    // Adds the data model's standard and envelope sizes to the spooler's forms that it lacks.
    void AddDataModelFormsToSpooler();
    // Takes the spooler's forms into the data model's page sizes.
    void IntegrateSpoolerForms(SourceDataIntegratorInterfaces& integrator);
    // Builds the media-ready blob the first time; stores what changed.
    void RebuildMediaReadyOnce();

    // What the object holds, for its users' checks.
    HANDLE GetPrinterHandle() const { return printer_; }
    std::uint32_t GetStateWord() const { return state_; }
    std::uint32_t GetChangedFlags() const { return changedFlags_; }
    std::uint32_t GetAvailableBlobMaskValue() const { return availableBlobMask_; }
    std::uint32_t GetRebuildMask() const { return rebuildMask_; }
    std::uint32_t GetFormsCrcValue() const { return formsCrc_; }
    bool IsMediaReadyBuilt() const { return mediaReadyBuilt_; }
    // The blob of a family as built or read (null when there is none).
    const ByteBuffer* GetBlob(Family family) const;
    // Replaces a family's blob (null drops it); for tests that start from given blobs.
    void SetBlob(Family family, const ByteBuffer* blob);

    // The capability index a family is persisted under, and its name in the cache store.
    static int GetFamilyIndex(Family family);
    static const char16_t* GetFamilyCacheName(Family family);

private:
    struct BlobSlot {
        std::optional<ByteBuffer> bytes;
        std::uint32_t builtCrc = 0;
        std::uint32_t storedCrc = 0;
    };

    static std::uint32_t FamilyBit(Family family);
    static std::size_t CrcOffsetOf(Family family);
    static bool IsSound(Family family, const ByteBuffer& bytes);

    // The answer of one question, with the object loaded and the output as large as the answer.
    HRESULT DispatchDeviceCapability(int capability, void* output, XDevmode* settings, DWORD requested,
                                     DWORD* value);
    // The family's blob: the member, else read from the settings reader (kept when sound).
    const ByteBuffer* EnsureBlob(Family family, XDevmode* settings);
    // Reports a failure of method and answers E_FAIL; only inside a catch.
    static HRESULT ReportFailure(const char16_t* method);
    template <typename Record>
    HRESULT CopyRecords(HANDLE printer, XDevmode* settings, Family family, std::vector<Record>& records,
                        const char16_t* method);

    // The builders (MSDeviceCapabilitiesBuilders.cpp).
    void BuildPaperBlob();
    void BuildBinBlob();
    void BuildMediaValueBlob(Family family);
    void BuildMediaReadyBlob();
    void BuildDependentFilesBlob();
    void BuildDeviceWordsBlob();
    void BuildStapleBlob();
    void BuildResolutionBlob();
    // Keeps a built blob (none drops it) and sets its change flag when its CRC changed.
    void KeepBuilt(Family family, std::optional<ByteBuffer> blob);
    // The device's bins as records: every bin with addAll, else only those that needed a new number.
    void CollectDeviceBins(bool addAll, std::vector<_tag_InputBinRec>& records);
    // Whether the data model has the feature available (media features asked inside FEAT_MEDIA).
    bool IsAvailable(int feature) const;
    bool IsAvailable(const FeatureIdWithContext& path) const;
    // The settings the builders read: the current ones once attached, else the defaults.
    ListOfFeaturesRef Settings() const;
    MediaHandler* Media() const;
    ProductData* Product();
    // The product's name of a value, else its display string.
    CXString ValueName(int value);
    CForms* FormsList();
    // Stores one changed blob when storing is allowed (SaveChangedBlobs and the notifications).
    void StoreBlob(Family family);

    HANDLE printer_ = INVALID_HANDLE_VALUE;
    CXString printerName_;
    CXString portName_;
    SourceDataIntegratorInterfaces* integrator_ = nullptr;  // the data-model interface; not owned
    DataModelFeatureServices* services_ = nullptr;          // the settings services; not owned
    std::unique_ptr<CForms> formsList_;
    std::array<BlobSlot, FAMILY_COUNT> blobs_;
    std::unique_ptr<DataCache> cache_;
    std::uint32_t changedFlags_ = 0;
    std::uint32_t storedFlags_ = 0;
    std::uint32_t formsCrc_ = 0xFFFFFFFFu;
    std::uint32_t currentCacheCrc_ = 0;
    std::uint32_t customFormsCrc_ = 0;
    std::uint64_t driverCapability_ = 0;
    bool storingSuspended_ = true;
    bool spooler_ = true;
    std::uint32_t startState_;
    std::uint32_t state_;
    std::uint32_t storedState_;
    bool mediaReadyBuilt_ = false;
    int mode_ = -1;
    std::uint32_t rebuildMask_ = BLOB_PAPER | BLOB_BINS | BLOB_RESOLUTIONS;
    std::uint32_t availableBlobMask_ = 0;
    std::uint32_t loadedCacheFlags_ = 0;
    bool collateAvailable_ = false;
    bool sourceAvailable_ = false;
    std::unique_ptr<ProductData> productData_;  // read from the printer on first use
};
