// GlobalCaches: the process-wide caches that spare settings readers repeated parsing. Keys are the
// stored checksum of a private DEVMODE part (and a name space), so a changed part simply misses.
// An entry also keeps the bytes it was made from, and a look-up hits only when its bytes are the
// same: a checksum is no proof of sameness, and another job's part with an equal checksum must not
// read this one's settings.
// Every cache is thread-safe and bounded: past its capacity the least recently used entry goes.
// Cached values are shared immutable objects; lists are copied out and in.
#pragma once

#include "t2util/AttributeBytesNameSpacesId.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AttributeBytesIndexedList;

class T2UTIL_API GlobalCaches {
public:
    // A parsed property bag: (entry id, shared value bytes), in the order of the block.
    using PropertyBagEntry = std::pair<std::uint16_t, std::shared_ptr<const ByteBuffer>>;
    using PropertyBag = std::vector<PropertyBagEntry>;

    // The cache names of the indexed-list caches.
    static constexpr const char16_t* DocPropIndexedListCacheName = u"XDevmodeDocPropABILCache";
    static constexpr const char16_t* DeviceCapsIndexedListCacheName = u"XDevmodeDeviceCapsABILCache";
    // Entries per cache unless SetCapacity says otherwise.
    static constexpr std::size_t DefaultCapacity = 128;

    // The bytes an entry was made from (size bytes at data), compared on every hit.
    struct Source {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    // True and the cached bag (its buffers shared) when the checksum is cached from the same
    // source bytes; bag is left as it was otherwise.
    static bool CheckXDevmodePropertyBagCache(std::uint32_t checksum, Source source, PropertyBag& bag);
    // Caches bag under the checksum with a copy of its source bytes (replacing an entry of the
    // same checksum).
    static void AddXDevmodePropertyBagCacheEntry(std::uint32_t checksum, Source source, const PropertyBag& bag);

    // True and a copy of the cached list when any indexed-list cache holds (name space, checksum)
    // made from the same source bytes; list is left as it was otherwise.
    static bool CheckXDevmodeAttributeBytesIndexedListCache(const AttributeBytesNameSpacesId& nameSpace,
                                                            std::uint32_t checksum, Source source,
                                                            AttributeBytesIndexedList& list);
    // Caches a copy of list under (name space, checksum) with a copy of its source bytes, in the
    // cache called cacheName (replacing an entry of the same key).
    static void AddXDevmodeAttributeBytesIndexedListCacheEntry(const CXString& cacheName,
                                                               const AttributeBytesNameSpacesId& nameSpace,
                                                               std::uint32_t checksum, Source source,
                                                               const AttributeBytesIndexedList& list);

    // What a cache has done since the last Clear.
    struct Statistics {
        std::size_t entries = 0;
        std::size_t hits = 0;
        std::size_t misses = 0;
        std::size_t additions = 0;
        std::size_t evictions = 0;
    };
    static Statistics GetPropertyBagCacheStatistics();
    // A look-up that finds its list counts a hit on the cache that held it; one that finds
    // nothing, or an entry of other source bytes, counts a miss on every indexed-list cache.
    // Unknown names answer zeros.
    static Statistics GetIndexedListCacheStatistics(const CXString& cacheName);

    // Entries per cache from now on (at least 1); caches above it drop their oldest entries.
    static void SetCapacity(std::size_t capacity);
    static std::size_t GetCapacity();
    // Drops every entry and counter (for tests and for a process that wants its memory back).
    static void Clear();
};
