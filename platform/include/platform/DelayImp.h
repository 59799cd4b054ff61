// The delay-load helper: resolves a module's delay-loaded imports on first call. Like the
// platform's own helper library it is linked statically into each module that delay-loads, so the
// notification hook and the import table are the module's own.
//
// A module's delay-import table is gathered by the linker, as the platform's linker builds it from
// the module's delay-load list: every delay-loaded library contributes its ImgDelayDescr to the
// section "renps_delay_imports" (RENPS_DELAY_IMPORT_ENTRY), and the helper walks the section of its
// own module. A call through an import whose slot is still empty goes through __delayLoadHelper2,
// which:
//   1. tells the hook dliStartProcessing;
//   2. unless the library is loaded already for this module: tells the hook dliNotePreLoadLibrary;
//      a non-null answer is the module handle, else LoadLibraryA(name); a failed load tells the
//      failure hook dliFailLoadLib and, when that answers null too, throws DelayLoadFailure;
//   3. tells the hook dliNotePreGetProcAddress; a non-null answer is the function, else
//      GetProcAddress; a missing function goes the same way through dliFailGetProc;
//   4. fills the slot, tells the hook dliNoteEndProcessing, and answers the function.
// Anything the hook throws passes through to the caller of the import.
#pragma once

#include "platform/Kernel.h"
#include "platform/WinTypes.h"

#include <stdexcept>
#include <string>

enum {
    dliStartProcessing = 0,
    dliNoteStartProcessing = dliStartProcessing,
    dliNotePreLoadLibrary = 1,
    dliNotePreGetProcAddress = 2,
    dliFailLoadLib = 3,
    dliFailGetProc = 4,
    dliNoteEndProcessing = 5,
};

struct ImgDelayDescr {
    const char* szName;          // the library's file name, as the module imports it
    HMODULE* phmod;              // the module's handle of it, null until loaded
    FARPROC* pIAT;               // one slot per imported function, null until resolved
    const char* const* pINT;     // the imported functions' names
    std::size_t cImports;
};

struct DelayLoadProc {
    BOOL fImportByName;
    LPCSTR szProcName;
};

struct DelayLoadInfo {
    DWORD cb;
    const ImgDelayDescr* pidd;
    FARPROC* ppfn;
    LPCSTR szDll;
    DelayLoadProc dlp;
    HMODULE hmodCur;
    FARPROC pfnCur;
    DWORD dwLastError;
};

using PfnDliHook = FARPROC (*)(unsigned dliNotify, DelayLoadInfo* pdli);

// Raised when a library or function cannot be had and no hook supplied one.
class DelayLoadFailure : public std::runtime_error {
public:
    DelayLoadFailure(const std::string& what, const DelayLoadInfo& info)
        : std::runtime_error(what), info_(info) {}
    const DelayLoadInfo& Info() const { return info_; }

private:
    DelayLoadInfo info_;
};

extern "C" {
// The module's hooks; a module sets them by defining them (the helper's own are weak and null).
extern PfnDliHook __pfnDliNotifyHook2;
extern PfnDliHook __pfnDliFailureHook2;

FARPROC __delayLoadHelper2(const ImgDelayDescr* pidd, FARPROC* ppfnIATEntry);
// Frees the library loaded for the descriptor of that name (exact comparison) and empties its
// slots so that the next call loads it again. FALSE when no such descriptor or nothing loaded.
BOOL __FUnloadDelayLoadedDLL2(LPCSTR szDll);
}

// Enters a descriptor in the module's delay-import table. Use once per library, at namespace scope.
#define RENPS_DELAY_IMPORT_ENTRY(name, descriptor) \
    [[gnu::used, gnu::section("renps_delay_imports")]] const ImgDelayDescr* const name = &(descriptor)

// A library imported for one function, laid out as the linker lays out its descriptor and slot.
// Constant-initialised, so a call from any static initialiser finds it ready.
class DelayImport {
public:
    constexpr DelayImport(const char* library, const char* function)
        : function_(function), descriptor_{library, &module_, &slot_, &function_, 1}
    {
    }
    DelayImport(const DelayImport&) = delete;
    DelayImport& operator=(const DelayImport&) = delete;

    constexpr const ImgDelayDescr& Descriptor() const { return descriptor_; }

    // The imported function: the slot once filled, the helper before (which may throw).
    FARPROC Resolve()
    {
        FARPROC function = __atomic_load_n(&slot_, __ATOMIC_ACQUIRE);
        return function != nullptr ? function : __delayLoadHelper2(&descriptor_, &slot_);
    }

private:
    HMODULE module_ = nullptr;
    FARPROC slot_ = nullptr;
    const char* function_;
    ImgDelayDescr descriptor_;
};
