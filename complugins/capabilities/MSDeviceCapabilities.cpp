#include "capabilities/MSDeviceCapabilities.h"

HRESULT MSDeviceCapabilities::GetCachedDeviceCapabilities(HANDLE, int, void*, XDevmode*, DWORD, DWORD*)
{
    return E_FAIL;
}

void MSDeviceCapabilities::DeleteCachedBlobs() {}

void MSDeviceCapabilities::GetPaperDatabaseVector(HANDLE, XDevmode*, std::vector<PaperDatabaseRecord>& records)
{
    records.clear();
}

void MSDeviceCapabilities::GetResolutionEnumsVector(HANDLE, XDevmode*, std::vector<ResolutionEnumsRecord>& records)
{
    records.clear();
}

void MSDeviceCapabilities::GetInputBinDataVector(HANDLE, XDevmode*, std::vector<_tag_InputBinRec>& records)
{
    records.clear();
}
