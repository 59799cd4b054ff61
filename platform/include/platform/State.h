// Where the platform keeps what Windows keeps in the registry and the spooler: one state folder
// holding one SQLite database ("state.db") and the spooler's folders. The folder is, in order:
// what SetStateDirectory set, the environment variable RENPS_STATE_DIR, ".renps-state" under the
// working directory. It is created on first use. When the process lets go of the database (on
// SetStateDirectory, and at its end) the database's write-ahead log is emptied into "state.db", so
// that the file alone holds the state.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>

namespace platform {
// Takes effect for every later use in the process; an empty path returns to the default rule.
WINBASEAPI void SetStateDirectory(const std::string& posixPath);
WINBASEAPI std::string StateDirectory();

// Several calls that change the state (registry, printers, drivers, forms) as one change: while it
// lives, those calls of the thread that made it join it, other threads wait for it and other
// processes see none of it. Commit makes all of it the state at once; without Commit all of it is
// undone. A call of the change that fails undoes only its own part. Throws std::runtime_error when the
// state database cannot be had; SetStateDirectory while it lives makes the next call of it throw.
class WINBASEAPI StateChange {
public:
    StateChange();
    ~StateChange();
    StateChange(const StateChange&) = delete;
    StateChange& operator=(const StateChange&) = delete;
    // Throws std::runtime_error when the database refuses; the change is then undone.
    void Commit();

private:
    struct Held;
    std::unique_ptr<Held> held_;
};
}  // namespace platform
