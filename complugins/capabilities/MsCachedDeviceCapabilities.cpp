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
        capabilities_->GetPaperDatabaseVector(printer, settings_, records);
}

void MsCachedDeviceCapabilities::GetResolutionEnumsVector(HANDLE printer,
                                                          std::vector<ResolutionEnumsRecord>& records)
{
    records.clear();
    if (settings_)
        capabilities_->GetResolutionEnumsVector(printer, settings_, records);
}

void MsCachedDeviceCapabilities::GetInputBinDataVector(HANDLE printer, std::vector<_tag_InputBinRec>& records)
{
    records.clear();
    if (settings_)
        capabilities_->GetInputBinDataVector(printer, settings_, records);
}
