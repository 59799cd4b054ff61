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

    int GetAddressVersion(const CXString& text) const override
    {
        const std::string address = text.ToUtf8();
        in_addr v4{};
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
            return 0;
        in6_addr v6{};
        if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
            return 1;
        return IsHostName(address) ? 2 : -1;
    }

private:
    // RFC 1123 host name: labels of letters, digits and inner hyphens, 1 to 63 characters each,
    // 253 in all, not all digits (that would be a malformed IPv4 address).
    static bool IsHostName(const std::string& name)
    {
        if (name.empty() || name.size() > 253)
            return false;
        bool letter = false;
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t end = name.find('.', start);
            if (end == std::string::npos)
                end = name.size();
            const std::size_t length = end - start;
            if (length == 0 || length > 63 || name[start] == '-' || name[end - 1] == '-')
                return false;
            for (std::size_t i = start; i < end; ++i) {
                const char c = name[i];
                const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                if (!alpha && !(c >= '0' && c <= '9') && c != '-')
                    return false;
                letter = letter || alpha;
            }
            start = end + 1;
        }
        return letter;
    }
};

}  // namespace

extern "C" ICommunicationsLibrary* GetCommunicationsLibrary()
{
    static CommunicationsLibraryImpl library;
    return &library;
}
