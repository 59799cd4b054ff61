#include "t2coms/CommunicationsLibrary.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <map>
#include <string>

namespace {

class CommunicationsLibraryImpl final : public ICommunicationsLibrary {
public:
    int GetInterfaceVersion() const override { return kCommunicationsLibraryVersion; }

    CXString GetSingleIPv4HostInterface() const override
    {
        ifaddrs* interfaces = nullptr;
        if (getifaddrs(&interfaces) != 0)
            return CXString();
        // By interface name, so that the answer does not depend on the order the system lists them in.
        std::map<std::string, std::string> addresses;
        for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr)
                continue;
            if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
                continue;
            sockaddr_in address{};
            std::memcpy(&address, entry->ifa_addr, sizeof(address));
            char text[INET_ADDRSTRLEN] = {};
            if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) != nullptr)
                addresses.emplace(entry->ifa_name, text);
        }
        freeifaddrs(interfaces);
        return addresses.empty() ? CXString() : CXString::FromAscii(addresses.begin()->second);
    }
};

}  // namespace

extern "C" ICommunicationsLibrary* GetCommunicationsLibrary()
{
    static CommunicationsLibraryImpl library;
    return &library;
}
