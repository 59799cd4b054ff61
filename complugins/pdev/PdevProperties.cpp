#include "pdev/PdevProperties.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr bool Driver = false;
constexpr bool Client = true;

constexpr std::array kTable = {
#define RENPS_PDEV_PROPERTY_ENTRY(name, key, setter) PdevProperties::Entry{key, u"" #name, setter},
    RENPS_PDEV_PROPERTIES(RENPS_PDEV_PROPERTY_ENTRY)
#undef RENPS_PDEV_PROPERTY_ENTRY
};

constexpr bool StrictlyAscending()
{
    for (std::size_t i = 1; i < kTable.size(); ++i) {
        if (kTable[i - 1].key >= kTable[i].key)
            return false;
    }
    return true;
}
// Find searches by halves.
static_assert(StrictlyAscending(), "property keys must be listed once each, in ascending order");

}  // namespace

std::span<const PdevProperties::Entry> PdevProperties::Table()
{
    return kTable;
}

const PdevProperties::Entry* PdevProperties::Find(std::int32_t key)
{
    const auto* found = std::lower_bound(kTable.begin(), kTable.end(), key,
                                         [](const Entry& entry, std::int32_t k) { return entry.key < k; });
    return found != kTable.end() && found->key == key ? found : nullptr;
}

bool PdevProperties::IsClientSettable(std::int32_t key)
{
    const Entry* entry = Find(key);
    return entry == nullptr || entry->clientSettable;
}

CXString PdevProperties::Describe(std::int32_t key)
{
    const Entry* entry = Find(key);
    if (entry == nullptr)
        return CXString::Formatted(u"PDEV property %d", key);
    return CXString::Formatted(u"PDEV property %d (%s)", key, entry->name);
}
