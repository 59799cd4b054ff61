// CIPAddress: the host's network addresses, as the communications library finds them.
#pragma once

#include "t2coms/CommunicationsLibraryImport.h"

#include "t2util/CXString.h"

class CIPAddress {
public:
    // A network address given as text; resolve would look a host name up (this library never does).
    CIPAddress(const CXString& text, bool resolve) : text_(text), resolve_(resolve) {}

    // 0 for a numeric IPv4 address, 1 for a numeric IPv6 address, 2 for a host name, -1 for text
    // that is none of them.
    int GetVersion() const { return DelayImports::CommunicationsLibrary().GetAddressVersion(text_); }
    const CXString& GetText() const { return text_; }

    // The host's IPv4 address as dotted text ("192.168.0.1"): that of its first network interface
    // (by name) that is up and not a loopback; empty when there is none.
    static CXString GetSingleIPv4HostInterface()
    {
        return DelayImports::CommunicationsLibrary().GetSingleIPv4HostInterface();
    }

private:
    CXString text_;
    [[maybe_unused]] bool resolve_;
};
