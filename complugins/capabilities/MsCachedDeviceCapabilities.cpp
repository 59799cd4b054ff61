#include "capabilities/MsCachedDeviceCapabilities.h"

MsCachedDeviceCapabilities::MsCachedDeviceCapabilities(XDevmode* settings, int mode)
    : settings_(settings), capabilities_(std::make_unique<MSDeviceCapabilities>())
{
    capabilities_->SetMode(mode);
}

MsCachedDeviceCapabilities::~MsCachedDeviceCapabilities() = default;

void MsCachedDeviceCapabilities::GetPaperDatabaseVector(HANDLE printer, std::vector<PaperDatabaseRecord>& records)
{
    records.clear();
    if (settings_)
        capabilities_->GetPaperDatabaseCachedDeviceCapabilitiesVector(printer, settings_, records);
    else
        capabilities_->GetPaperDatabaseCachedDeviceCapabilitiesVector(printer, static_cast<const DEVMODEW*>(nullptr),
                                                                      records);
}

void MsCachedDeviceCapabilities::GetResolutionEnumsVector(HANDLE printer,
                                                          std::vector<ResolutionEnumsRecord>& records)
{
    records.clear();
    if (settings_)
        capabilities_->GetResolutionEnumsCachedDeviceCapabilitiesVector(printer, settings_, records);
    else
        capabilities_->GetResolutionEnumsCachedDeviceCapabilitiesVector(printer, static_cast<const DEVMODEW*>(nullptr),
                                                                        records);
}

void MsCachedDeviceCapabilities::GetInputBinDataVector(HANDLE printer, std::vector<_tag_InputBinRec>& records)
{
    records.clear();
    if (settings_)
        capabilities_->GetInputBinDataCachedDeviceCapabilitiesVector(printer, settings_, records);
    else
        capabilities_->GetInputBinDataCachedDeviceCapabilitiesVector(printer, static_cast<const DEVMODEW*>(nullptr),
                                                                     records);
}
