#include "Handles.h"

#include "platform/Files.h"
#include "platform/Kernel.h"

#include <mutex>
#include <unordered_map>

namespace platform::detail {

namespace {

// Never destroyed: other modules' static destructors may still close handles at exit.
struct Table {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
    // Multiples of four from here, as Windows hands them out; far from null and INVALID_HANDLE_VALUE.
    ULONG_PTR next = 0x1000;
};

Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const ULONG_PTR value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    return found != table.objects.end() ? found->second : nullptr;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        const auto found = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
        if (found == table.objects.end())
            return false;
        object = std::move(found->second);
        table.objects.erase(found);
    }
    // The object goes (closing what it holds) outside the table's lock, once no call uses it.
    return true;
}

}  // namespace platform::detail

extern "C" {

BOOL CloseHandle(HANDLE hObject)
{
    if (!platform::detail::RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
