// DeviceInterface: the printer as a data source of a data model: it brings the printer's
// configuration (its device settings, FEAT_DEVICE_SETTINGS) into the model's current settings, so
// that a job's model answers for the device the job goes to. This library talks to no device: the
// configuration is the one the driver keeps for the printer (DeviceSettingsManager).
#pragma once

#include "t2core/AttributeBytesListTranslator.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataSource.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"

#include "platform/WinTypes.h"

class DeviceInterface : public DataSource {
public:
    // The arguments name the device as the driver knows it: the printer's name, its network
    // address text, the printer handle, a port number and a time-out (0: none), its product data
    // (may be null, not owned), a call-back (null: none), a community text and a user text, and
    // whether the device may be queried. This library uses the handle only.
    DeviceInterface(const CXString& printerName, const CXString& address, HANDLE printer, int port, int timeout,
                    ProductData* productData, void* callback, const CXString& community, const CXString& user,
                    bool query)
        : printerName_(printerName), printer_(printer), productData_(productData)
    {
        (void)address;
        (void)port;
        (void)timeout;
        (void)callback;
        (void)community;
        (void)user;
        (void)query;
    }

    // Slot 8: the printer's device settings into the model's current settings, the items the
    // model has (the others are passed over).
    void AttachSettingsServices(DataModelFeatureServices& services) override
    {
        Printer printer(printer_);
        DeviceSettingsManager manager(printer);
        const AttributeBytesIndexedList configuration = manager.GetDeviceSettingsCollection();
        if (configuration.IsEmpty() ||
            !services.IsFeatureSupported(FeatureIdWithContext(DataModelIds::FEAT_DEVICE_SETTINGS), false))
            return;
        AttributeBytesIndexedList settings;
        settings.SetCollection(DataModelIds::FEAT_DEVICE_SETTINGS, configuration);
        services
            .GetAttributeBytesListTranslator(DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS,
                                             DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT,
                                             DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST)
            ->ImportSettings(settings, DataModelCodes::IMPORT_SOURCE_JOB_SETTINGS, DataModelCodes::LIST_ACTION_REPLACE);
    }

    const CXString& GetPrinterName() const { return printerName_; }
    ProductData* GetProductData() const { return productData_; }

private:
    CXString printerName_;
    HANDLE printer_;
    ProductData* productData_;
};
