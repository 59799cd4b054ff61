// What the spooler's job calls share with its printer calls.
#pragma once

#include "platform/WinTypes.h"

#include "StateDatabase.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::detail {

// The printer behind an open handle.
struct SpoolerPrinter {
    std::int64_t id = 0;
    std::string name;
    std::string driver;
};

// The printer of an open printer handle in this state folder; nullopt when the handle is not one or
// its printer is gone. The database is held by the caller. (Spooler.cpp)
std::optional<SpoolerPrinter> PrinterOfHandle(HANDLE handle, StateDatabase::Connection& db);
// The state database with the spooler's printer tables made. (Spooler.cpp)
StateDatabase::Connection OpenSpooler();
// Ends a document still open on a printer handle that is being closed. (SpoolerJobs.cpp)
void EndJobOfClosingPrinter(HANDLE printer);

}  // namespace platform::detail
