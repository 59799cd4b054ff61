#include "t2util/DataModelNames.h"

#include "t2util/DataModelIds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <unordered_map>

namespace {

using namespace DataModelIds;

// A value's feature is a FEAT_ enumerator or NO_FEATURE; a bare number does not compile.
struct NoFeature {};
constexpr NoFeature NO_FEATURE;
constexpr int FeatureNumber(tagFeatureEnum feature)
{
    return feature;
}
constexpr int FeatureNumber(NoFeature)
{
    return 0;
}

// The entries in rising order of number, whatever the list's order.
template <typename Entry, std::size_t N>
constexpr std::array<Entry, N> SortedByNumber(const Entry (&listed)[N])
{
    std::array<Entry, N> sorted{};
    std::copy(std::begin(listed), std::end(listed), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return sorted;
}

template <std::size_t N>
constexpr bool EachNumberOnce(const int (&listed)[N])
{
    std::array<int, N> sorted{};
    std::copy(std::begin(listed), std::end(listed), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Within each kind a number stands for one name.
// clang-format off
#define DM_KIND_BEGIN(kind) constexpr int kNumbersOf_##kind[] = {
#define DM_KIND_END(kind) }; static_assert(EachNumberOnce(kNumbersOf_##kind), #kind " lists a number twice");
#define DM_FEATURE(name, number, display) name,
#define DM_VALUE(name, number, feature, display) name,
#define DM_ID(name, number) name,
#include "t2util/DataModelIdList.h"

// The keyword is the enumerator's name after its prefix: "FEAT_" is 5 characters, "VAL_" 4.
constexpr DataModelNames::FeatureName kListedFeatures[] = {
#define DM_FEATURE(name, number, display) {name, u"" #name, &(u"" #name)[5], display},
#include "t2util/DataModelIdList.h"
};

constexpr DataModelNames::ValueName kListedValues[] = {
#define DM_VALUE(name, number, feature, display) {name, u"" #name, &(u"" #name)[4], display, FeatureNumber(feature)},
#include "t2util/DataModelIdList.h"
};
// clang-format on

constexpr auto kFeatures = SortedByNumber(kListedFeatures);
constexpr auto kValues = SortedByNumber(kListedValues);

template <typename Entry>
const Entry* FindByNumber(std::span<const Entry> table, int number)
{
    const auto found = std::lower_bound(table.begin(), table.end(), number,
                                        [](const Entry& entry, int n) { return entry.number < n; });
    return found != table.end() && found->number == number ? &*found : nullptr;
}

// Text to entry, built once on first use (thread-safe as a function-local static).
template <typename Entry>
class TextIndex {
public:
    TextIndex(std::span<const Entry> table, const char16_t* Entry::*member)
    {
        for (const Entry& entry : table) {
            index_.emplace(entry.*member, &entry);
        }
    }
    const Entry* Find(const CXString& text) const
    {
        const auto found = index_.find(text.str());
        return found == index_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::u16string, const Entry*> index_;
};

}  // namespace

std::span<const DataModelNames::FeatureName> DataModelNames::GetFeatureNames()
{
    return kFeatures;
}

std::span<const DataModelNames::ValueName> DataModelNames::GetValueNames()
{
    return kValues;
}

const DataModelNames::FeatureName* DataModelNames::FindFeature(int number)
{
    return FindByNumber(GetFeatureNames(), number);
}

const DataModelNames::ValueName* DataModelNames::FindValue(int number)
{
    return FindByNumber(GetValueNames(), number);
}

const DataModelNames::FeatureName* DataModelNames::FindFeatureByKeyword(const CXString& keyword)
{
    static const TextIndex<FeatureName> index(GetFeatureNames(), &FeatureName::keyword);
    return index.Find(keyword);
}

const DataModelNames::FeatureName* DataModelNames::FindFeatureByEnumName(const CXString& name)
{
    static const TextIndex<FeatureName> index(GetFeatureNames(), &FeatureName::enumName);
    return index.Find(name);
}

const DataModelNames::ValueName* DataModelNames::FindValueByKeyword(const CXString& keyword)
{
    static const TextIndex<ValueName> index(GetValueNames(), &ValueName::keyword);
    return index.Find(keyword);
}

const DataModelNames::ValueName* DataModelNames::FindValueByEnumName(const CXString& name)
{
    static const TextIndex<ValueName> index(GetValueNames(), &ValueName::enumName);
    return index.Find(name);
}
