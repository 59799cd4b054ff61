// The process's table of kernel-object handles (files, and whatever other object later calls add).
// A HANDLE is a number from the table, never reused, so a stale handle answers ERROR_INVALID_HANDLE
// instead of reaching another object. An object lives while the table or a call in progress holds it.
#pragma once

#include "platform/WinTypes.h"

#include <memory>

namespace platform::detail {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Enters the object and answers its new handle.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of a live handle, or null.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
// Takes the object out of the table; false when the handle was not live.
bool RemoveHandle(HANDLE handle);

template <typename Object>
std::shared_ptr<Object> FindHandleOf(HANDLE handle)
{
    return std::dynamic_pointer_cast<Object>(FindHandle(handle));
}

}  // namespace platform::detail
