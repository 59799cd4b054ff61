// PdevProperties: the keys of the PDEV property store, each with its name and whether an outside
// client (a private escape or the job's client data) may set it.
//
// Clients may set any key the system only reads from them, and any key the system does not know
// (client job data addresses properties by number). Keys that the system itself fills and then
// trusts are refused: the DEVMODE copy (parsed as memory), the settings-list cache (restored as
// internal state), the temporary spool-file path (opened, appended to, moved and deleted), and the
// job and page state that decides when a job ends, how it is named, what was already written and
// how pages turn. A client that could set those could make the driver read past a buffer, write
// or delete any file, or break the job's stream.
#pragma once

#include "t2util/CXString.h"

#include <cstdint>
#include <span>

//   X(constant, key, who may set it: Driver = the system only, Client = also from outside)
#define RENPS_PDEV_PROPERTIES(X)                     \
    X(PDEVPROP_PUBLIC_DEVMODE, 1, Driver)            \
    X(PDEVPROP_SEND_OVERRIDE, 3, Client)             \
    X(PDEVPROP_CANCEL_OUTPUT, 4, Client)             \
    X(PDEVPROP_SPOOL_TO_TEMP_FILE, 5, Client)        \
    X(PDEVPROP_TEMP_SPOOL_FILE, 6, Driver)           \
    X(PDEVPROP_JOB_NAME, 7, Driver)                  \
    X(PDEVPROP_BOOKLET_MODE, 8, Driver)              \
    X(PDEVPROP_CTRL_D_SENT, 9, Driver)               \
    X(PDEVPROP_TEMP_SPOOL_FILE_DONE, 10, Driver)     \
    X(PDEVPROP_PASS_THROUGH, 11, Client)             \
    X(PDEVPROP_ACCOUNTING_USER_ID, 13, Client)       \
    X(PDEVPROP_ACCOUNTING_ACCOUNT_ID, 14, Client)    \
    X(PDEVPROP_ACCOUNT_TYPE, 15, Client)             \
    X(PDEVPROP_JOB_ID, 16, Driver)                   \
    X(PDEVPROP_PAGE_COUNT, 17, Client)               \
    X(PDEVPROP_FIT_TO_PAGE, 18, Driver)              \
    X(PDEVPROP_BOOKLET_ROTATE_PAGES, 20, Driver)     \
    X(PDEVPROP_DEVMODE_LIST_CACHE, 22, Driver)       \
    X(PDEVPROP_FIRST_PAGE_ORIENTATION, 24, Driver)   \
    X(PDEVPROP_ACCOUNTING_TEXT_1, 25, Client)        \
    X(PDEVPROP_ACCOUNTING_TEXT_2, 26, Client)        \
    X(PDEVPROP_ACCOUNTING_TEXT_3, 27, Client)        \
    X(PDEVPROP_ACCOUNTING_OFF, 29, Client)           \
    X(PDEVPROP_JOB_PASSCODE, 30, Client)             \
    X(PDEVPROP_JOB_OWNER_DOMAIN, 31, Client)         \
    X(PDEVPROP_BOOKLET_TWO_UP, 32, Driver)           \
    X(PDEVPROP_APPLICATION_NAME, 33, Client)         \
    X(PDEVPROP_APPLICATION_DETAIL, 34, Client)       \
    X(PDEVPROP_OVERRIDE_USER_NAME, 45, Client)       \
    X(PDEVPROP_HOST_NAME, 46, Client)                \
    X(PDEVPROP_USER_DOMAIN, 47, Client)              \
    X(PDEVPROP_LAST_PRINTED_PAGE, 48, Client)        \
    X(PDEVPROP_FORCE_REGENERATION, 49, Client)       \
    X(PDEVPROP_LDAP_USER_NAME, 51, Client)           \
    X(PDEVPROP_ROTATION_CHANGED, 52, Driver)         \
    X(PDEVPROP_DRIVER_COLLATION_VALUE, 56, Client)   \
    X(PDEVPROP_DRIVER_COLLATION_REQUEST, 57, Client) \
    X(PDEVPROP_FIRST_PAGE_ROTATE, 58, Driver)        \
    X(PDEVPROP_PORT_NAME, 101, Client)

enum PdevPropertyKey : std::int32_t {
#define RENPS_PDEV_PROPERTY_KEY(name, key, setter) name = key,
    RENPS_PDEV_PROPERTIES(RENPS_PDEV_PROPERTY_KEY)
#undef RENPS_PDEV_PROPERTY_KEY
};

class PdevProperties {
public:
    struct Entry {
        std::int32_t key;
        const char16_t* name;
        bool clientSettable;
    };

    // Every key the system itself uses, in ascending order.
    static std::span<const Entry> Table();
    // The key's entry, or null for a key the system does not use.
    static const Entry* Find(std::int32_t key);
    // False for the keys only the system sets; true for every other key, known or not.
    static bool IsClientSettable(std::int32_t key);
    // "PDEV property 6 (PDEVPROP_TEMP_SPOOL_FILE)", or "PDEV property 200" for an unknown key,
    // for error messages.
    static CXString Describe(std::int32_t key);
};
