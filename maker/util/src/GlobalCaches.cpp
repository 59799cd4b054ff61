#include "t2util/GlobalCaches.h"

#include "GlobalCachesLru.h"
#include "t2util/AttributeBytesIndexedList.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A cached value with the bytes it was made from.
template <typename Value>
struct Made {
    std::shared_ptr<const std::vector<std::uint8_t>> source;
    std::shared_ptr<const Value> value;

    bool From(GlobalCaches::Source bytes) const
    {
        return source->size() == bytes.size &&
               (bytes.size == 0 || std::memcmp(source->data(), bytes.data, bytes.size) == 0);
    }
};

template <typename Value>
Made<Value> MakeEntry(GlobalCaches::Source bytes, const Value& value)
{
    return {std::make_shared<const std::vector<std::uint8_t>>(bytes.data, bytes.data + bytes.size),
            std::make_shared<const Value>(value)};
}

// The buffers of a bag made anew here. The caller's shared buffers may have been made by a module
// that is unloaded while the cache still holds them, and their release would then run its code.
GlobalCaches::PropertyBag OwnBuffers(const GlobalCaches::PropertyBag& bag)
{
    GlobalCaches::PropertyBag own;
    own.reserve(bag.size());
    for (const auto& [id, buffer] : bag) {
        own.emplace_back(id, buffer ? std::make_shared<const ByteBuffer>(*buffer) : nullptr);
    }
    return own;
}

using BagCache = GlobalCachesLru<std::uint32_t, Made<GlobalCaches::PropertyBag>>;
using ListCache = GlobalCachesLru<std::uint64_t, Made<AttributeBytesIndexedList>>;

// All caches under one lock: their work under it is a few pointer moves, the copies are made
// outside it.
struct Caches {
    std::mutex lock;
    std::size_t capacity = GlobalCaches::DefaultCapacity;
    BagCache bags{GlobalCaches::DefaultCapacity};
    std::map<CXString, ListCache> lists;
};

Caches& TheCaches()
{
    static Caches caches;
    return caches;
}

std::uint64_t ListKey(const AttributeBytesNameSpacesId& nameSpace, std::uint32_t checksum)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(nameSpace.GetNameSpaceId())) << 32) | checksum;
}

}  // namespace

bool GlobalCaches::CheckXDevmodePropertyBagCache(std::uint32_t checksum, Source source, PropertyBag& bag)
{
    Made<PropertyBag> cached;
    {
        Caches& caches = TheCaches();
        const std::lock_guard<std::mutex> hold(caches.lock);
        if (!caches.bags.Find(checksum, cached, [&](const Made<PropertyBag>& made) { return made.From(source); })) {
            caches.bags.CountMiss();
            return false;
        }
    }
    bag = *cached.value;
    return true;
}

void GlobalCaches::AddXDevmodePropertyBagCacheEntry(std::uint32_t checksum, Source source, const PropertyBag& bag)
{
    auto entry = MakeEntry(source, OwnBuffers(bag));
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    caches.bags.Put(checksum, std::move(entry));
}

bool GlobalCaches::CheckXDevmodeAttributeBytesIndexedListCache(const AttributeBytesNameSpacesId& nameSpace,
                                                               std::uint32_t checksum, Source source,
                                                               AttributeBytesIndexedList& list)
{
    Made<AttributeBytesIndexedList> cached;
    {
        Caches& caches = TheCaches();
        const std::lock_guard<std::mutex> hold(caches.lock);
        const std::uint64_t key = ListKey(nameSpace, checksum);
        const auto sameSource = [&](const Made<AttributeBytesIndexedList>& made) { return made.From(source); };
        const auto holder = std::find_if(caches.lists.begin(), caches.lists.end(),
                                         [&](auto& named) { return named.second.Find(key, cached, sameSource); });
        if (holder == caches.lists.end()) {
            for (auto& named : caches.lists) {
                named.second.CountMiss();
            }
            return false;
        }
    }
    list = *cached.value;
    return true;
}

void GlobalCaches::AddXDevmodeAttributeBytesIndexedListCacheEntry(const CXString& cacheName,
                                                                  const AttributeBytesNameSpacesId& nameSpace,
                                                                  std::uint32_t checksum, Source source,
                                                                  const AttributeBytesIndexedList& list)
{
    auto entry = MakeEntry(source, list);
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    auto named = caches.lists.try_emplace(cacheName, caches.capacity).first;
    named->second.Put(ListKey(nameSpace, checksum), std::move(entry));
}

GlobalCaches::Statistics GlobalCaches::GetPropertyBagCacheStatistics()
{
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    return caches.bags.GetStatistics();
}

GlobalCaches::Statistics GlobalCaches::GetIndexedListCacheStatistics(const CXString& cacheName)
{
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    const auto named = caches.lists.find(cacheName);
    return named != caches.lists.end() ? named->second.GetStatistics() : Statistics();
}

void GlobalCaches::SetCapacity(std::size_t capacity)
{
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    caches.capacity = std::max<std::size_t>(capacity, 1);
    caches.bags.SetCapacity(caches.capacity);
    for (auto& named : caches.lists) {
        named.second.SetCapacity(caches.capacity);
    }
}

std::size_t GlobalCaches::GetCapacity()
{
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    return caches.capacity;
}

void GlobalCaches::Clear()
{
    Caches& caches = TheCaches();
    const std::lock_guard<std::mutex> hold(caches.lock);
    caches.bags.Clear();
    caches.lists.clear();
}
