#include "appservices/DataSourceProvider.h"

#include "t2util/Crc32.h"
#include "t2util/DataCache.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"

namespace {

constexpr std::uint32_t kStoreSeed = 0xFFFFFFFFu;
constexpr std::uint32_t kNoFingerprint = 0xFFFFFFFFu;

}  // namespace

DataSourceProvider::DataSourceProvider() = default;

DataSourceProvider::~DataSourceProvider() = default;

DataCache* DataSourceProvider::EnsureDataCache(HANDLE printer)
{
    if (dataCache_ && printer == cachePrinter_) {
        return dataCache_.get();
    }
    dataCache_.reset();
    cachePrinter_ = nullptr;
    try {
        const CXString port = Printer(printer).GetPrinterPort();
        // The port name becomes a registry key: made safe before it gets there.
        dataCache_ = std::make_unique<DataCache>(
            printer, TalvoUtilities::GetPrinterPortNameCompatibleWithRegistryAndFiles(port, false), true, kStoreSeed,
            true);
        cachePrinter_ = printer;
    } catch (const TalvoException&) {
        // No store: every operation does nothing.
    }
    return dataCache_.get();
}

std::optional<std::uint32_t> DataSourceProvider::Fingerprint(HANDLE printer)
{
    try {
        Printer owner(printer);
        DeviceSettingsManager settings(owner);
        ByteBuffer data;
        const std::uint32_t seed = settings.GetDeviceSettingsDataFromStorage(data);
        if (data.empty()) {
            return std::nullopt;
        }
        DataCache* cache = EnsureDataCache(printer);
        if (cache == nullptr) {
            return std::nullopt;
        }
        ByteBuffer autoConfig;
        cache->GetCachedBytesValue(kAutoConfigValue, autoConfig);
        // Over the bytes there are, whatever their first word says.
        return Crc32::Calculate(autoConfig, seed);
    } catch (const TalvoException&) {
        return std::nullopt;
    }
}

void DataSourceProvider::SetBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint,
                                 const ByteBuffer& bytes)
{
    DataCache* cache = EnsureDataCache(printer);
    if (cache == nullptr) {
        return;
    }
    try {
        cache->SetCachedValue(value, bytes);
        if (const std::optional<std::uint32_t> options = Fingerprint(printer)) {
            cache->SetCachedValue(fingerprint, *options);
        }
    } catch (const ExceptionDataCacheFailure& fault) {
        fault.DisplayExceptionMessage(__FILE__, __LINE__, u"DataSourceProvider::SetBlob", false);
    }
}

int DataSourceProvider::ValidateBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint)
{
    DataCache* cache = EnsureDataCache(printer);
    if (cache == nullptr) {
        return -1;
    }
    try {
        ByteBuffer blob;
        if (!cache->GetCachedBytesValue(value, blob) || blob.empty()) {
            return -1;
        }
        const std::uint32_t stored = cache->GetCachedLongValue(fingerprint, kNoFingerprint);
        if (stored == kNoFingerprint) {
            return -1;
        }
        const std::optional<std::uint32_t> options = Fingerprint(printer);
        if (!options) {
            return -1;
        }
        return *options == stored ? 1 : 0;
    } catch (const ExceptionDataCacheFailure&) {
        return -1;
    }
}

void DataSourceProvider::DeleteBlob(HANDLE printer, const char16_t* value, const char16_t* fingerprint)
{
    DataCache* cache = EnsureDataCache(printer);
    if (cache == nullptr) {
        return;
    }
    try {
        cache->DeleteCache(value);
        cache->DeleteCache(fingerprint);
    } catch (const ExceptionDataCacheFailure& fault) {
        fault.DisplayExceptionMessage(__FILE__, __LINE__, u"DataSourceProvider::DeleteBlob", false);
    }
}

void DataSourceProvider::GetBlob(HANDLE printer, const char16_t* value, ByteBuffer& bytes)
{
    bytes.clear();
    DataCache* cache = EnsureDataCache(printer);
    if (cache == nullptr) {
        return;
    }
    try {
        cache->GetCachedBytesValue(value, bytes);
    } catch (const ExceptionDataCacheFailure&) {
        bytes.clear();
    }
}

void DataSourceProvider::SetDataModelInfoNuggets(HANDLE printer, const ByteBuffer& bytes)
{
    SetBlob(printer, kInfoNuggetsValue, kInfoNuggetsFingerprintValue, bytes);
}

int DataSourceProvider::ValidateDataModelInfoNuggets(HANDLE printer)
{
    return ValidateBlob(printer, kInfoNuggetsValue, kInfoNuggetsFingerprintValue);
}

void DataSourceProvider::DeleteDataModelInfoNuggets(HANDLE printer)
{
    DeleteBlob(printer, kInfoNuggetsValue, kInfoNuggetsFingerprintValue);
}

void DataSourceProvider::GetDataModelInfoNuggets(HANDLE printer, ByteBuffer& bytes)
{
    GetBlob(printer, kInfoNuggetsValue, bytes);
}

void DataSourceProvider::SetDataModelState(HANDLE printer, const ByteBuffer& bytes)
{
    SetBlob(printer, kStateValue, kStateFingerprintValue, bytes);
}

int DataSourceProvider::ValidateDataModelState(HANDLE printer)
{
    return ValidateBlob(printer, kStateValue, kStateFingerprintValue);
}

void DataSourceProvider::DeleteDataModelState(HANDLE printer)
{
    DeleteBlob(printer, kStateValue, kStateFingerprintValue);
}

void DataSourceProvider::GetDataModelState(HANDLE printer, ByteBuffer& bytes)
{
    GetBlob(printer, kStateValue, bytes);
}
