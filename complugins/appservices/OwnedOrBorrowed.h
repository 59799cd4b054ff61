// OwnedOrBorrowed: one object that its holder either owns or borrows from its creator. The object
// in use is the owned one when the holder owns one, else the borrowed one (which outlives the
// holder); owning one replaces a borrowed one.
#pragma once

#include <memory>

template <typename T>
class OwnedOrBorrowed {
public:
    // Nothing in use.
    OwnedOrBorrowed() = default;
    // The creator's object (may be null), borrowed.
    explicit OwnedOrBorrowed(T* borrowed) : inUse_(borrowed) {}
    OwnedOrBorrowed(const OwnedOrBorrowed&) = delete;
    OwnedOrBorrowed& operator=(const OwnedOrBorrowed&) = delete;

    // The object in use; null when there is none.
    T* Get() const { return inUse_; }
    // Whether the object in use is the holder's own.
    bool IsOwned() const { return owned_ != nullptr; }

    // Takes the object over and uses it; answers it.
    T* Own(std::unique_ptr<T> object)
    {
        owned_ = std::move(object);
        inUse_ = owned_.get();
        return inUse_;
    }
    // Deletes an owned object; nothing is in use afterwards.
    void Reset()
    {
        inUse_ = nullptr;
        owned_.reset();
    }

private:
    std::unique_ptr<T> owned_;
    T* inUse_ = nullptr;  // owned_ when there is one, else borrowed
};
