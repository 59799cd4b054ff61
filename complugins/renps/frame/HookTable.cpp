#include "renps/frame/HookTable.h"

const std::array<DRVFN, kHookCount>& HookTable()
{
    static const std::array<DRVFN, kHookCount> table = {{
// The table holds every hook as the DDI's generic function type; the core casts each back.
#define RENPS_HOOK_ENTRY(name, index, hook, pfn) {index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(hook))},
        RENPS_HOOKED_DDI(RENPS_HOOK_ENTRY)
#undef RENPS_HOOK_ENTRY
    }};
    return table;
}
