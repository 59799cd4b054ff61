// GlobalCachesLru: one bounded cache of GlobalCaches, least recently used entry out first. Not
// locked itself: GlobalCaches holds the lock around every call.
#pragma once

#include "t2util/GlobalCaches.h"

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value>
class GlobalCachesLru {
public:
    explicit GlobalCachesLru(std::size_t capacity) : capacity_(capacity) {}

    // True and the value when key is cached and the value passes the test; the entry becomes the
    // most recently used.
    template <typename Test>
    bool Find(const Key& key, Value& value, Test&& accept)
    {
        const auto at = index_.find(key);
        if (at == index_.end() || !accept(at->second->second)) {
            return false;
        }
        order_.splice(order_.begin(), order_, at->second);
        value = at->second->second;
        ++statistics_.hits;
        return true;
    }

    void CountMiss() { ++statistics_.misses; }

    // Caches value under key, replacing an entry of the same key, and drops the oldest entries
    // beyond the capacity.
    void Put(const Key& key, Value value)
    {
        ++statistics_.additions;
        const auto at = index_.find(key);
        if (at != index_.end()) {
            at->second->second = std::move(value);
            order_.splice(order_.begin(), order_, at->second);
            return;
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        Trim();
    }

    void SetCapacity(std::size_t capacity)
    {
        capacity_ = capacity;
        Trim();
    }

    void Clear()
    {
        order_.clear();
        index_.clear();
        statistics_ = GlobalCaches::Statistics();
    }

    GlobalCaches::Statistics GetStatistics() const
    {
        GlobalCaches::Statistics statistics = statistics_;
        statistics.entries = order_.size();
        return statistics;
    }

private:
    void Trim()
    {
        while (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
            ++statistics_.evictions;
        }
    }

    std::size_t capacity_;
    std::list<std::pair<Key, Value>> order_;  // most recently used first
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator> index_;
    GlobalCaches::Statistics statistics_;
};
