// DeviceSettingsManager: the printer's configuration (its device settings) as attribute bytes,
// kept in the printer data "XDeviceSettings" (REG_BINARY, the state of an AttributeBytesIndexedList).
// A printer without that value has empty device settings. The list is read on first use.
#pragma once

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesReader.h"
#include "t2util/ByteBuffer.h"
#include "t2util/Export.h"

#include <cstdint>
#include <optional>

class Printer;

class T2UTIL_API DeviceSettingsManager : public AttributeBytesReader {
public:
    // The printer data value that holds the device settings.
    static constexpr const char16_t* kPrinterDataName = u"XDeviceSettings";

    // Over a printer the caller keeps alive for the manager's life.
    explicit DeviceSettingsManager(Printer& printer);
    ~DeviceSettingsManager() override;

    // The device settings, read from the printer on first use. Stored bytes that are not a valid list
    // throw ExceptionInvalidData naming the printer; spooler failures throw ExceptionPrinterFailure.
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override;
    // The collection FEAT_DEVICE_SETTINGS of the device settings; empty when absent.
    AttributeBytesIndexedList GetDeviceSettingsCollection();

    // The stored bytes as they are into data (emptied when the printer has none); answers their
    // CRC-32 (seed 0; 0 for no bytes). Spooler failures throw ExceptionPrinterFailure.
    std::uint32_t GetDeviceSettingsDataFromStorage(ByteBuffer& data);
    // Stores settings as the printer's device settings and keeps them as the list read.
    void StoreDeviceSettings(const AttributeBytesIndexedList& settings);

private:
    Printer& printer_;
    std::optional<AttributeBytesIndexedList> settings_;
};
