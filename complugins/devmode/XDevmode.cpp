#include "devmode/XDevmode.h"

#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2util/AttributeBytesList.h"
#include "t2util/Crc32.h"
#include "t2util/GlobalCaches.h"
#include "t2util/Hash32.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Tests one core-driver layout: n is the length the core gives its own private part.
bool BlockAt(const std::uint8_t* core, std::size_t driverExtra, std::size_t n)
{
    if (n == 0 || n + 12 >= driverExtra || driverExtra < n + OemDevmode::Size)
        return false;
    return LittleEndian::ReadU32(core, driverExtra, n + OemDevmode::SignatureOffset) == OemDevmode::Signature &&
           LittleEndian::ReadU32(core, driverExtra, n + OemDevmode::SizeOffset) == OemDevmode::Size;
}

// Where the plug-in's block starts, from the DEVMODE's start; 0 when it is not there (a block
// always follows a full public part).
std::size_t FindBlock(const DEVMODEW* devmode, std::size_t length)
{
    if (devmode == nullptr) {
        T2_THROW(InvalidArgumentNullPointer, u"XDevmode::GetOemDevmodeFromDevmode",
                 u"the DEVMODE to find the private block in is null");
    }
    // Also refuses a DEVMODE whose dmSize is below a full DEVMODEW or whose sizes lie.
    if (!IsDevmodeSizeValid(devmode, length))
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    const std::size_t size = LittleEndian::ReadU16(bytes, length, DevModeOffset::Size);
    const std::size_t driverExtra = LittleEndian::ReadU16(bytes, length, DevModeOffset::DriverExtra);
    const std::uint8_t* core = bytes + size;
    if (driverExtra >= OemDevmode::PostScriptCoreMinDriverExtra) {
        const std::size_t n = LittleEndian::ReadU16(core, driverExtra, OemDevmode::PostScriptCoreLengthOffset);
        if (BlockAt(core, driverExtra, n))
            return size + n;
    }
    if (driverExtra >= OemDevmode::UnidrvCoreMinDriverExtra) {
        const std::size_t n = LittleEndian::ReadU16(core, driverExtra, OemDevmode::UnidrvCoreLengthOffset);
        if (BlockAt(core, driverExtra, n))
            return size + n;
    }
    return 0;
}

}  // namespace

XDevmode::XDevmode() = default;

XDevmode::XDevmode(DEVMODEW* devmode, std::size_t length, bool useCaches) : useCaches_(useCaches)
{
    if (devmode == nullptr) {
        T2_THROW(InvalidArgumentNullPointer, u"XDevmode::XDevmode", u"the DEVMODE to attach is null");
    }
    Attach(devmode, length, true);
}

XDevmode::XDevmode(const XDevmode& other)
    : AttributeBytesReader(other),
      bag_(other.bag_),
      block_(other.block_),
      devmode_(other.devmode_),
      devmodeLength_(other.devmodeLength_),
      unwrittenChange_(other.unwrittenChange_),
      attached_(other.attached_),
      parsePending_(other.parsePending_),
      blockPassed_(other.blockPassed_),
      useCaches_(other.useCaches_)
{
    // Copies, not shared: a caller may change a list through the reference it was given.
    for (const auto& [id, list] : other.cachedLists_)
        cachedLists_.emplace(id, std::make_unique<AttributeBytesIndexedList>(*list));
}

XDevmode::~XDevmode() = default;

void XDevmode::XDevmodeWithCachingInPdev(XDevmode& out, PDEVOBJ pdevobj, XOemPdev* store)
{
    if (pdevobj == nullptr || store == nullptr || pdevobj->pPublicDM == nullptr) {
        T2_THROW(InvalidArgumentNullPointer, u"XDevmode::XDevmodeWithCachingInPdev", u"%s is null",
                 pdevobj == nullptr ? u"the PDEVOBJ"
                 : store == nullptr ? u"the PDEV's property store"
                                    : u"the PDEV's public DEVMODE");
    }
    // The core driver owns the public DEVMODE and sizes its buffer by the DEVMODE's own fields.
    DEVMODEW* devmode = pdevobj->pPublicDM;
    out.useCaches_ = true;
    out.Attach(devmode, GetDeclaredDevmodeSize(devmode), true);

    const AttributeBytesNameSpacesId docProp = PersistentAttributes::GetDataModelDocPropNameSpaceId();
    ByteBuffer state;
    if (store->GetProperty(PDEVPROP_DEVMODE_LIST_CACHE, state) && !state.empty()) {
        try {
            out.KeepList(docProp, std::make_unique<AttributeBytesIndexedList>(state));
            return;
        } catch (const TalvoException&) {
            // Bytes that do not decode are no list of ours: build it again from the DEVMODE.
        }
    }
    const AttributeBytesIndexedList& list = out.GetDocPropAttributeBytesIndexedList();
    store->SetProperty(PDEVPROP_DEVMODE_LIST_CACHE, list.GetAttributeBytesIndexedListState());
}

bool XDevmode::Attach(DEVMODEW* devmode, std::size_t length, bool force)
{
    if (attached_ && !force)
        return true;
    if (devmode == nullptr)
        return false;
    TerminateDevmodeStrings(devmode, length);
    block_ = GetOemDevmodeFromDevmode(devmode, length);
    devmode_ = devmode;
    devmodeLength_ = length;
    bag_.clear();
    unwrittenChange_ = false;
    attached_ = true;
    DropCachedLists();
    const bool stamped = block_ != nullptr && OemDevmode::HasValidHeader(block_, OemDevmode::Size);
    const bool empty = stamped && OemDevmode::IsEmptyBag(block_, OemDevmode::Size);
    parsePending_ = stamped && !empty;
    blockPassed_ = empty;
    return parsePending_;
}

AttributeBytesIndexedList& XDevmode::GetAttributeBytesIndexedList()
{
    return GetDocPropAttributeBytesIndexedList();
}

AttributeBytesIndexedList& XDevmode::GetDocPropAttributeBytesIndexedList()
{
    return GetAttributeBytesIndexedListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId());
}

AttributeBytesIndexedList& XDevmode::GetNameSpaceAttributeBytesIndexedList(std::int32_t nameSpaceId)
{
    return GetAttributeBytesIndexedListForNameSpace(AttributeBytesNameSpacesId(nameSpaceId));
}

AttributeBytesIndexedList& XDevmode::GetAttributeBytesIndexedListForNameSpace(
    const AttributeBytesNameSpacesId& nameSpace)
{
    const auto found = cachedLists_.find(nameSpace.GetNameSpaceId());
    if (found != cachedLists_.end())
        return *found->second;

    auto list = std::make_unique<AttributeBytesIndexedList>();
    if (block_ == nullptr)
        return KeepList(nameSpace, std::move(list));

    // The stored checksum describes the block, not a bag changed since: no cache then. Nor for a
    // block that failed its checks, whose stored checksum may be any earlier block's.
    ParseIfPending();
    const bool cacheable = useCaches_ && !unwrittenChange_ && blockPassed_;
    const std::uint32_t checksum = OemDevmode::GetStoredChecksum(block_, OemDevmode::Size);
    const GlobalCaches::Source source{block_, OemDevmode::Size};
    if (cacheable && GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(nameSpace, checksum, source, *list))
        return KeepList(nameSpace, std::move(list));

    const ByteBuffer* attributes = GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES);
    if (attributes == nullptr)
        return KeepList(nameSpace, std::move(list));
    try {
        const PersistentAttributes document(attributes->data(), attributes->size());
        list->ImportFromRawList(document.GetAttributeBytesListForNameSpace(nameSpace));
    } catch (const TalvoException&) {
        // Settings that do not decode read as absent; every getter then answers not found and
        // the callers use their defaults.
        return KeepList(nameSpace, std::make_unique<AttributeBytesIndexedList>());
    }
    if (cacheable) {
        const bool deviceCaps = nameSpace == PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId();
        const CXString cacheName(deviceCaps ? GlobalCaches::DeviceCapsIndexedListCacheName
                                            : GlobalCaches::DocPropIndexedListCacheName);
        GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(cacheName, nameSpace, checksum, source, *list);
    }
    return KeepList(nameSpace, std::move(list));
}

const ByteBuffer* XDevmode::GetProperty(std::uint16_t id) const
{
    ParseIfPending();
    const auto found = bag_.find(id);
    return found == bag_.end() ? nullptr : found->second.get();
}

bool XDevmode::GetPropertyString(std::uint16_t id, CXString& text) const
{
    const ByteBuffer* value = GetProperty(id);
    if (value == nullptr)
        return false;
    text = value->getAsStringValue();
    return true;
}

bool XDevmode::GetPropertyLong(std::uint16_t id, std::int32_t& value) const
{
    const ByteBuffer* bytes = GetProperty(id);
    if (bytes == nullptr)
        return false;
    value = bytes->getAsLongValue();
    return true;
}

bool XDevmode::HasProperty(std::uint16_t id) const
{
    return GetProperty(id) != nullptr;
}

bool XDevmode::SetProperty(std::uint16_t id, const ByteBuffer& bytes)
{
    ParseIfPending();
    bag_[id] = std::make_shared<const ByteBuffer>(bytes);
    if (id == OemDevmode::DMBAG_DOCPROP_ATTRIBUTES) {
        DropCachedLists();
        bag_[OemDevmode::DMBAG_DOCPROP_HASH] = std::make_shared<const ByteBuffer>(
            ByteBuffer::createFromLongValue(static_cast<std::int32_t>(GetDocPropHash(bytes))));
    }
    unwrittenChange_ = true;
    return true;
}

bool XDevmode::SetPropertyAndWrite(std::uint16_t id, const ByteBuffer& bytes)
{
    SetProperty(id, bytes);
    return WriteBack(true);
}

bool XDevmode::WriteBack(bool onlyIfChanged)
{
    return WritePropertyBag(block_, block_ == nullptr ? 0 : OemDevmode::Size, onlyIfChanged);
}

const XDevmode::PropertyBag& XDevmode::GetPropertyBag() const
{
    ParseIfPending();
    return bag_;
}

std::uint32_t XDevmode::GetDocPropHash(const ByteBuffer& attributes)
{
    const PersistentAttributes document(attributes, true);
    const AttributeBytesList raw =
        document.GetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId());
    return Hash32::GetHash32(raw.GetAttributeBytesListState());
}

std::uint8_t* XDevmode::GetOemDevmodeFromDevmode(DEVMODEW* devmode, std::size_t length)
{
    const std::size_t offset = FindBlock(devmode, length);
    return offset == 0 ? nullptr : reinterpret_cast<std::uint8_t*>(devmode) + offset;
}

const std::uint8_t* XDevmode::GetOemDevmodeFromDevmode(const DEVMODEW* devmode, std::size_t length)
{
    const std::size_t offset = FindBlock(devmode, length);
    return offset == 0 ? nullptr : reinterpret_cast<const std::uint8_t*>(devmode) + offset;
}

void XDevmode::ClearOemDevmode(void* block, std::size_t length)
{
    if (block == nullptr) {
        T2_THROW(InvalidArgumentNullPointer, u"XDevmode::ClearOemDevmode",
                 u"the private DEVMODE block to clear is null");
    }
    if (length < OemDevmode::Size) {
        T2_THROW(InvalidArgument, u"XDevmode::ClearOemDevmode",
                 u"private DEVMODE part: size %zu is below block size %u", length, OemDevmode::Size);
    }
    std::memset(static_cast<std::uint8_t*>(block) + OemDevmode::ReservedOffset, 0,
                OemDevmode::Size - OemDevmode::ReservedOffset);
    StampOemDevmodeHeader(block, length);
}

bool XDevmode::WritePropertyBag(void* block, std::size_t length, bool onlyIfChanged)
{
    if (onlyIfChanged && !unwrittenChange_)
        return true;
    if (block == nullptr || length < OemDevmode::Size)
        return false;
    // Writing over a block not yet read would lose its entries.
    ParseIfPending();

    // Everything must fit before a byte is written, so that a bag too large leaves the block as
    // it was.
    std::size_t needed = 0;
    for (const auto& [id, value] : bag_) {
        if (value->size() > 0xFFFF)
            return false;
        needed += OemDevmode::EntryHeaderSize + value->size();
        if (needed > OemDevmode::EntriesCapacity)
            return false;
    }

    auto* bytes = static_cast<std::uint8_t*>(block);
    std::memset(bytes + OemDevmode::ChecksumOffset, 0, OemDevmode::Size - OemDevmode::ChecksumOffset);
    // The capacity bounds the count: each entry takes at least 4 bytes.
    LittleEndian::WriteU16(bytes, length, OemDevmode::CountOffset, static_cast<std::uint16_t>(bag_.size()));
    std::size_t offset = OemDevmode::EntriesOffset;
    for (const auto& [id, value] : bag_) {
        LittleEndian::WriteU16(bytes, length, offset, id);
        LittleEndian::WriteU16(bytes, length, offset + 2, static_cast<std::uint16_t>(value->size()));
        offset += OemDevmode::EntryHeaderSize;
        if (!value->empty())
            std::memcpy(bytes + offset, value->data(), value->size());
        offset += value->size();
    }
    LittleEndian::WriteU32(bytes, length, OemDevmode::ChecksumOffset, OemDevmode::ComputeChecksum(bytes, length));
    unwrittenChange_ = false;
    return true;
}

bool XDevmode::ParsePropertyBag() const
{
    if (block_ == nullptr)
        return false;
    if (!parsePending_)
        return true;
    parsePending_ = false;

    const std::uint8_t* bytes = block_;
    constexpr std::size_t length = OemDevmode::Size;
    const std::uint32_t stored = LittleEndian::ReadU32(bytes, length, OemDevmode::ChecksumOffset);
    const std::size_t count = LittleEndian::ReadU16(bytes, length, OemDevmode::CountOffset);
    if (stored == 0 && count == 0) {
        blockPassed_ = true;
        return true;
    }
    if (OemDevmode::ComputeChecksum(bytes, length) != stored)
        return false;

    const GlobalCaches::Source source{bytes, length};
    if (useCaches_) {
        GlobalCaches::PropertyBag cached;
        if (GlobalCaches::CheckXDevmodePropertyBagCache(stored, source, cached)) {
            for (const auto& [id, value] : cached)
                bag_.emplace(id, value);
            blockPassed_ = true;
            return true;
        }
    }

    // A count or a length that runs past the block rejects the whole bag, as a bad checksum does:
    // part of a bag would be settings nobody chose.
    PropertyBag parsed;
    GlobalCaches::PropertyBag inOrder;
    std::size_t offset = OemDevmode::EntriesOffset;
    for (std::size_t i = 0; i < count; ++i) {
        if (!LittleEndian::Fits(length, offset, OemDevmode::EntryHeaderSize))
            return false;
        const std::uint16_t id = LittleEndian::ReadU16(bytes, length, offset);
        const std::size_t size = LittleEndian::ReadU16(bytes, length, offset + 2);
        offset += OemDevmode::EntryHeaderSize;
        if (!LittleEndian::Fits(length, offset, size))
            return false;
        auto value = std::make_shared<const ByteBuffer>(bytes + offset, size);
        offset += size;
        if (parsed.emplace(id, value).second && useCaches_)
            inOrder.emplace_back(id, value);
    }
    bag_ = std::move(parsed);
    blockPassed_ = true;
    if (useCaches_)
        GlobalCaches::AddXDevmodePropertyBagCacheEntry(stored, source, inOrder);
    return true;
}

void XDevmode::ParseIfPending() const
{
    if (parsePending_)
        ParsePropertyBag();
}

void XDevmode::DropCachedLists()
{
    cachedLists_.clear();
}

AttributeBytesIndexedList& XDevmode::KeepList(const AttributeBytesNameSpacesId& nameSpace,
                                              std::unique_ptr<AttributeBytesIndexedList> list)
{
    auto& slot = cachedLists_[nameSpace.GetNameSpaceId()];
    slot = std::move(list);
    return *slot;
}

