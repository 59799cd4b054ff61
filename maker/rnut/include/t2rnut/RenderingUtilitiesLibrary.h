// The service object of the rendering-utility library (t2rnutQK.dll), handed out by its one entry point.
// The plug-in reaches it only through its delay-import table; its classes come as abstract
// interfaces made here, its value types are the utility library's.
#pragma once

#include <memory>

#define T2RNUTQK_API __attribute__((visibility("default")))

class CWmUtil;

class IRenderingUtilitiesLibrary {
public:
    // The interface version this library speaks; a caller checks it before use.
    virtual int GetInterfaceVersion() const = 0;
    // A new set of image codecs; kind 1 is the one for page images (the only kind there is).
    virtual std::unique_ptr<CWmUtil> CreateWmUtil(int kind) = 0;

protected:
    ~IRenderingUtilitiesLibrary() = default;  // owned by the library
};

inline constexpr int kRenderingUtilitiesLibraryVersion = 1;
inline constexpr const char kRenderingUtilitiesLibraryFile[] = "t2rnutQK.dll";
inline constexpr const char kRenderingUtilitiesLibraryEntry[] = "GetRenderingUtilitiesLibrary";

extern "C" {
using PFN_GetRenderingUtilitiesLibrary = IRenderingUtilitiesLibrary* (*)();
T2RNUTQK_API IRenderingUtilitiesLibrary* GetRenderingUtilitiesLibrary();
}
