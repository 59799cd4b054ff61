// Support for the tests of the capability blobs and their users: DEVMODEs of exact size that carry
// blobs in the plug-in's part, as the printer's user interface stores them, and records made in a line.
#pragma once

#include "capabilities/CapabilityBlobs.h"
#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "DevmodeImage.h"

#include "platform/DevMode.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/PersistentAttributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace captest {

using Bytes = std::vector<std::uint8_t>;

// A PostScript-core DEVMODE of exact size with an empty plug-in part.
inline std::unique_ptr<Bytes> EmptyDevmode()
{
    return std::make_unique<Bytes>(PluginDevmode().Bytes());
}

inline DEVMODEW* AsDevmode(Bytes& bytes)
{
    return reinterpret_cast<DEVMODEW*>(bytes.data());
}

// Stores the values as the device-capabilities name space of the DEVMODE's settings.
inline void StoreCapabilityList(Bytes& devmode, const AttributeBytesIndexedList& capabilities)
{
    PersistentAttributes attributes;
    attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(),
                                                 capabilities);
    XDevmode writer(AsDevmode(devmode), devmode.size(), false);
    ASSERT_TRUE(writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES,
                                           attributes.GetPersistentAttributesState()));
}

// A DEVMODE carrying the blobs (each wrapped as persisted, seed 0) under their families' indices.
inline std::unique_ptr<Bytes> DevmodeWithBlobs(const std::map<MSDeviceCapabilities::Family, ByteBuffer>& blobs)
{
    auto devmode = EmptyDevmode();
    AttributeBytesIndexedList list;
    for (const auto& [family, blob] : blobs) {
        list.SetDataBlobValue(AttributeBytesFeatureId(MSDeviceCapabilities::GetFamilyIndex(family)),
                              CapabilityBlobs::Wrap(blob, 0));
    }
    StoreCapabilityList(*devmode, list);
    return devmode;
}

inline PaperDatabaseRecord Paper(int msId, int width, int length, int kind, const char16_t* name, int value = 6430)
{
    PaperDatabaseRecord record;
    record.msPaperId = static_cast<std::uint16_t>(msId);
    record.width = width;
    record.length = length;
    record.pageSizeValue = value;
    record.units = 7491;
    record.kind = kind;
    CapabilityBlobs::SetText(record.name, CXString(name));
    return record;
}

inline _tag_InputBinRec Bin(int bin, int tray, const char16_t* name)
{
    _tag_InputBinRec record;
    record.bin = static_cast<std::uint16_t>(bin);
    record.trayValue = tray;
    CapabilityBlobs::SetText(record.name, CXString(name));
    return record;
}

inline ResolutionEnumsRecord Resolution(int orderClass, int x, int y)
{
    ResolutionEnumsRecord record;
    record.orderClass = orderClass;
    record.crossFeed = x;
    record.feed = y;
    CapabilityBlobs::SetText(record.displayText, CXString::Formatted(u"%d x %d dpi", x, y));
    return record;
}

inline MediaValueRecord MediaValue(int value, const char16_t* name)
{
    MediaValueRecord record;
    record.value = value;
    CapabilityBlobs::SetText(record.name, CXString(name));
    return record;
}

}  // namespace captest
