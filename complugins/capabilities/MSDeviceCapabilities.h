// MSDeviceCapabilities: the printer's device capabilities as prepared capability blobs, from which
// DeviceCapabilities questions are answered. Until the blobs are built here, it has no capability
// data: every question fails and every record vector stays empty.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "platform/WinTypes.h"

#include <vector>

class XDevmode;

class MSDeviceCapabilities {
public:
    MSDeviceCapabilities() = default;
    virtual ~MSDeviceCapabilities() = default;
    MSDeviceCapabilities(const MSDeviceCapabilities&) = delete;
    MSDeviceCapabilities& operator=(const MSDeviceCapabilities&) = delete;

    // The mode the object serves (the data model's settings scope); -1 until set.
    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }

    // Answers the capability index for the printer into output; value carries the requested count in
    // and the answer out. E_FAIL: no capability data.
    virtual HRESULT GetCachedDeviceCapabilities(HANDLE printer, int capability, void* output, XDevmode* settings,
                                                DWORD requested, DWORD* value);
    // Drops the blobs kept for the printer; there are none yet.
    virtual void DeleteCachedBlobs();

    // The record vectors of the printer's blobs, emptied first; empty: no capability data.
    void GetPaperDatabaseVector(HANDLE printer, XDevmode* settings, std::vector<PaperDatabaseRecord>& records);
    void GetResolutionEnumsVector(HANDLE printer, XDevmode* settings, std::vector<ResolutionEnumsRecord>& records);
    void GetInputBinDataVector(HANDLE printer, XDevmode* settings, std::vector<_tag_InputBinRec>& records);

private:
    int mode_ = -1;
};
