// MsCachedDeviceCapabilities: the small owner through which the program reads the record vectors
// of the capability blobs for one settings reader.
#pragma once

#include "capabilities/CapabilityRecords.h"
#include "capabilities/MSDeviceCapabilities.h"

#include "platform/WinTypes.h"

#include <memory>
#include <vector>

class XDevmode;

class MsCachedDeviceCapabilities {
public:
    // settings (not owned, may be null) is the job's settings reader; mode goes to the new
    // MSDeviceCapabilities this object owns.
    MsCachedDeviceCapabilities(XDevmode* settings, int mode);
    virtual ~MsCachedDeviceCapabilities();
    MsCachedDeviceCapabilities(const MsCachedDeviceCapabilities&) = delete;
    MsCachedDeviceCapabilities& operator=(const MsCachedDeviceCapabilities&) = delete;

    // Each empties the vector and fills it with the records of the printer's blob, read from the
    // settings reader; without a reader, or when the reader holds no sound blob, it stays empty.
    void GetPaperDatabaseVector(HANDLE printer, std::vector<PaperDatabaseRecord>& records);
    void GetResolutionEnumsVector(HANDLE printer, std::vector<ResolutionEnumsRecord>& records);
    void GetInputBinDataVector(HANDLE printer, std::vector<_tag_InputBinRec>& records);

private:
    XDevmode* settings_;  // not owned
    std::unique_ptr<MSDeviceCapabilities> capabilities_;
};
