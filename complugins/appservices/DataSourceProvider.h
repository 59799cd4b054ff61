// DataSourceProvider: the base of the plug-in object through which the loaded workflow library keeps
// its serialised data-model state per printer port, so that it need not build the printer's data
// model again while the printer's installable options stay the same. Two opaque blobs are kept in
// the printer port's cache store, each with a fingerprint of the installable-options data it was
// built for; Validate tells whether a stored blob still fits.
//
// The first operation is the derived object's to supply. Used by one thread at a time.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>

class DataCache;

class DataSourceProvider {
public:
    // The values kept in the cache store.
    static constexpr const char16_t* kInfoNuggetsValue = u"XDataModelInfoNuggets";
    static constexpr const char16_t* kStateValue = u"XDataModelState";
    // The fingerprints, one per blob: a blob rebuilt for new options must not make the other one,
    // still built for the old options, look current.
    static constexpr const char16_t* kInfoNuggetsFingerprintValue = u"XInstallableOptionsState";
    static constexpr const char16_t* kStateFingerprintValue = u"XDataModelStateInstallableOptions";
    // The installable-options data, written outside this program; only read here.
    static constexpr const char16_t* kAutoConfigValue = u"XAutoConfig";

    DataSourceProvider();
    virtual ~DataSourceProvider();
    DataSourceProvider(const DataSourceProvider&) = delete;
    DataSourceProvider& operator=(const DataSourceProvider&) = delete;

    // Slot 1: the derived object's own.
    virtual void OnDataSourceRequest() = 0;

    // Slots 2 to 5, for the first blob. Each opens the printer port's store on first use and does
    // nothing without one (Validate then answers -1). Set stores the bytes and, when the options can
    // be fingerprinted, their fingerprint. Validate answers 1 when the stored blob was built for the
    // options the printer has now, 0 when for others, -1 when that cannot be told (no blob, no
    // fingerprint, no store, the options unreadable). Delete removes the blob and its fingerprint;
    // Get reads the blob into bytes (emptied when there is none).
    virtual void SetDataModelInfoNuggets(HANDLE printer, const ByteBuffer& bytes);
    virtual int ValidateDataModelInfoNuggets(HANDLE printer);
    virtual void DeleteDataModelInfoNuggets(HANDLE printer);
    virtual void GetDataModelInfoNuggets(HANDLE printer, ByteBuffer& bytes);
    // Slots 6 to 9: the same for the second blob.
    virtual void SetDataModelState(HANDLE printer, const ByteBuffer& bytes);
    virtual int ValidateDataModelState(HANDLE printer);
    virtual void DeleteDataModelState(HANDLE printer);
    virtual void GetDataModelState(HANDLE printer, ByteBuffer& bytes);

private:
    // The store of the printer's port; null when it cannot be opened. A handle of another printer
    // than the store was opened for opens that printer's store.
    DataCache* EnsureDataCache(HANDLE printer);
    // The fingerprint of the printer's installable options; none when they cannot be read.
    std::optional<std::uint32_t> Fingerprint(HANDLE printer);
    void SetBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint, const ByteBuffer& bytes);
    int ValidateBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint);
    void DeleteBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint);
    void GetBlob(HANDLE printer, const char16_t* value, ByteBuffer& bytes);

    std::unique_ptr<DataCache> dataCache_;
    HANDLE cachePrinter_ = nullptr;  // the printer the store was opened for
};
