// XMutex: a named mutex shared by every process that uses the same platform state folder (the
// stand-in's machine). It is an exclusive lock (flock) on a lock file in the state folder's
// "locks" folder, readable by its owner only, so it is released however its holder ends. It is not
// recursive: a second XMutex of the same name waits for the first, in the same thread too.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/CXString.h"
#include "t2util/Export.h"

class T2UTIL_API XMutex {
public:
    // Opens the mutex of that name (made on first use), not yet held. Throws ExceptionInternalError
    // when its lock file cannot be opened or made.
    explicit XMutex(const CXString& name);
    // Releases the mutex when held.
    ~XMutex();
    XMutex(const XMutex&) = delete;
    XMutex& operator=(const XMutex&) = delete;

    // Takes the mutex: tries at once, then again every retryIntervalMs milliseconds until
    // timeoutMs milliseconds have passed. True when it is held (also when it was held already).
    bool WaitWithRetry(DWORD retryIntervalMs, DWORD timeoutMs);
    // Lets go of the mutex; nothing happens when it is not held.
    void Release();
    bool IsHeld() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};
