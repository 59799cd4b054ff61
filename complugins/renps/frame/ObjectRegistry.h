// ObjectRegistry: the set of live objects of one kind, so that whatever is still alive when the
// module unloads is disposed of. Disposer says what happens to a member left at destruction.
#pragma once

#include "renps/frame/CriticalSection.h"

#include <cstddef>
#include <set>

template <typename T, typename Disposer>
class ObjectRegistry {
public:
    ObjectRegistry(const char16_t* name, CriticalSection& lock) : lock_(lock)
    {
        // Bounded copy: at most 63 characters and the terminator.
        std::size_t i = 0;
        for (; name != nullptr && name[i] != u'\0' && i < kNameCapacity - 1; ++i)
            name_[i] = name[i];
        name_[i] = u'\0';
    }

    // The clean-up must not re-enter the set: members removing themselves while being disposed
    // of find the closing flag set. Runs single-threaded under the loader, so takes no lock.
    ~ObjectRegistry()
    {
        closing_ = true;
        Disposer dispose;
        for (T* member : members_)
            dispose(member);
        members_.clear();
    }

    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // Both answer the number of members afterwards; while closing they change nothing.
    std::size_t Add(T* object)
    {
        if (closing_)
            return members_.size();
        CriticalSectionLock lock(lock_);
        members_.insert(object);
        return members_.size();
    }

    std::size_t Remove(T* object)
    {
        if (closing_)
            return members_.size();
        CriticalSectionLock lock(lock_);
        members_.erase(object);
        return members_.size();
    }

    std::size_t Count()
    {
        CriticalSectionLock lock(lock_);
        return members_.size();
    }

    bool Contains(T* object)
    {
        CriticalSectionLock lock(lock_);
        return members_.count(object) != 0;
    }

    const char16_t* Name() const { return name_; }

private:
    static constexpr std::size_t kNameCapacity = 64;

    char16_t name_[kNameCapacity] = {};
    std::set<T*> members_;
    bool closing_ = false;
    CriticalSection& lock_;
};
