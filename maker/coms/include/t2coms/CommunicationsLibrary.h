// The service object of the communications library (t2comsQK.dll), handed out by its one entry point.
// The library grows its services here as the system comes to need them.
#pragma once

#include "t2util/CXString.h"

#define T2COMSQK_API __attribute__((visibility("default")))

class ICommunicationsLibrary {
public:
    // The interface version this library speaks; a caller checks it before use.
    virtual int GetInterfaceVersion() const = 0;
    // The host's IPv4 address as dotted text: that of its first network interface (by name) that is
    // up and not a loopback; empty when there is none (CIPAddress::GetSingleIPv4HostInterface).
    virtual CXString GetSingleIPv4HostInterface() const = 0;
    // What kind of network address text is (CIPAddress::GetVersion): 0 a numeric IPv4 address, 1 a
    // numeric IPv6 address, 2 a host name (letters, digits, hyphens and dots, no name looked up); -1
    // anything else.
    virtual int GetAddressVersion(const CXString& text) const = 0;

protected:
    ~ICommunicationsLibrary() = default;  // owned by the library
};

inline constexpr int kCommunicationsLibraryVersion = 3;
inline constexpr const char kCommunicationsLibraryFile[] = "t2comsQK.dll";
inline constexpr const char kCommunicationsLibraryEntry[] = "GetCommunicationsLibrary";

extern "C" {
using PFN_GetCommunicationsLibrary = ICommunicationsLibrary* (*)();
T2COMSQK_API ICommunicationsLibrary* GetCommunicationsLibrary();
}
