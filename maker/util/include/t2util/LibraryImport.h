// The call through a delay-loaded library's one entry point, which hands out the library's
// service object; shared by the import of each companion library.
#pragma once

#include "platform/DelayImp.h"
#include "t2util/TalvoException.h"

// The service object of the library behind the import, its interface version checked: a library
// that hands out none, or speaks another version, raises ExceptionInternalError naming it.
template <typename Service>
Service& ImportLibraryService(DelayImport& import, int version, const char16_t* method)
{
    auto entry = reinterpret_cast<Service* (*)()>(import.Resolve());
    Service* service = entry();
    const char* library = import.Descriptor().szName;
    if (service == nullptr)
        T2_THROW(InternalError, method, u"%hs handed out no service object", library);
    if (service->GetInterfaceVersion() != version)
        T2_THROW(InternalError, method, u"%hs speaks interface version %d, the caller %d", library,
                 service->GetInterfaceVersion(), version);
    return *service;
}
