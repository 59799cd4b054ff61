// CIPAddress: the host's network addresses, as the communications library finds them.
#pragma once

#include "t2coms/CommunicationsLibraryImport.h"

#include "t2util/CXString.h"

class CIPAddress {
public:
    // The host's IPv4 address as dotted text ("192.168.0.1"): that of its first network interface
    // (by name) that is up and not a loopback; empty when there is none.
    static CXString GetSingleIPv4HostInterface()
    {
        return DelayImports::CommunicationsLibrary().GetSingleIPv4HostInterface();
    }
};
