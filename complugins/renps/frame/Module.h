// The plug-in module's process-wide state: its handle, the live-object and server-lock counts
// and the two object registries. All of it lives in DllEntry.cpp, where the order in which the
// module's static objects are built and destroyed is fixed.
#pragma once

#include "renps/frame/ObjectRegistry.h"

#include "platform/WinTypes.h"

class RenPs;
class XOemPdevPs;
class DllDelayLoader;

struct ReleaseRenPs {
    void operator()(RenPs* object) const;
};
struct DeletePdev {
    void operator()(XOemPdevPs* object) const;
};

using RenPsRegistry = ObjectRegistry<RenPs, ReleaseRenPs>;
using PdevRegistry = ObjectRegistry<XOemPdevPs, DeletePdev>;

namespace Module {

// The plug-in's own module, null until process attach.
HINSTANCE Handle();

LONG LiveObjectCount();
void ObjectCreated();
void ObjectDestroyed();

LONG ServerLockCount();
void LockServer(bool lock);

RenPsRegistry& RenPsObjects();
PdevRegistry& PdevObjects();
DllDelayLoader& DelayLoader();

}  // namespace Module
