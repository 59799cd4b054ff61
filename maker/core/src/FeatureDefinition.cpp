#include "FeatureDefinition.h"

#include <algorithm>
#include <type_traits>

FeatureDefinition::FeatureDefinition(const FeatureId& featureId, FeatureType featureType, FeatureDefinition* owner)
    : id(featureId), type(featureType), parent(owner), defaultValue(EmptyValue(featureType))
{
}

std::unique_ptr<FeatureDefinition> FeatureDefinition::Clone(FeatureDefinition* newParent) const
{
    auto copy = std::make_unique<FeatureDefinition>(id, type, newParent);
    for (const auto& [number, child] : children) {
        copy->children.emplace(number, child->Clone(copy.get()));
    }
    if (item) {
        copy->item = item->Clone(copy.get());
    }
    copy->defaultValue = defaultValue;
    copy->allowedValues = allowedValues;
    copy->runTimeValues = runTimeValues;
    copy->allowedResolutions = allowedResolutions;
    copy->hasRange = hasRange;
    copy->minimum = minimum;
    copy->maximum = maximum;
    copy->stringCapability = stringCapability;
    copy->defaultOptionItems = defaultOptionItems;
    copy->defaultCollectionItems = defaultCollectionItems;
    copy->required = required;
    copy->available = available;
    copy->persistent = persistent;
    copy->fromDataFile = fromDataFile;
    return copy;
}

const FeatureDefinition* FeatureDefinition::ChildContainer() const
{
    if (type == FeatureType::ListOfFeatures) {
        return this;
    }
    if (type == FeatureType::ListOfValues && item && item->type == FeatureType::ListOfFeatures) {
        return item.get();
    }
    return nullptr;
}

FeatureDefinition* FeatureDefinition::FindChild(int number) const
{
    const FeatureDefinition* container = ChildContainer();
    if (container == nullptr) {
        return nullptr;
    }
    const auto found = container->children.find(number);
    return found == container->children.end() ? nullptr : found->second.get();
}

FeatureDefinition& FeatureDefinition::AddChild(std::unique_ptr<FeatureDefinition> child)
{
    FeatureDefinition& added = *child;
    children[child->id.GetNumber()] = std::move(child);
    return added;
}

bool FeatureDefinition::RemoveChild(int number)
{
    return children.erase(number) > 0;
}

FeatureIdWithContext FeatureDefinition::GetPath() const
{
    std::vector<FeatureId> steps;
    for (const FeatureDefinition* d = this; d != nullptr && d->parent != nullptr; d = d->parent) {
        if (!d->IsListItem()) {
            steps.push_back(d->id);
        }
    }
    FeatureIdWithContext path;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        path.PushFeature(*step);
    }
    return path;
}

bool FeatureDefinition::AllowsOption(const ValueId& value) const
{
    if (value.IsUnspecified() || allowedValues.empty()) {
        return true;
    }
    return std::find(allowedValues.begin(), allowedValues.end(), value) != allowedValues.end() ||
           FindRunTimeValue(value) != nullptr;
}

std::vector<ValueId> FeatureDefinition::GetAllowedWithRunTimeValues() const
{
    std::vector<ValueId> values = allowedValues;
    for (const RunTimeValue& runTime : runTimeValues) {
        values.push_back(runTime.value);
    }
    return values;
}

void FeatureDefinition::AddAllowedValues(const std::vector<ValueId>& values)
{
    for (const ValueId& value : values) {
        if (std::find(allowedValues.begin(), allowedValues.end(), value) == allowedValues.end()) {
            allowedValues.push_back(value);
        }
    }
}

std::vector<Resolution> FeatureDefinition::GetAllowedResolutions() const
{
    if (type != FeatureType::Resolution) {
        return {};
    }
    if (!allowedResolutions.empty()) {
        return allowedResolutions;
    }
    return {std::get<Resolution>(defaultValue)};
}

bool FeatureDefinition::AllowsResolution(const Resolution& resolution) const
{
    const std::vector<Resolution> allowed = GetAllowedResolutions();
    return std::find(allowed.begin(), allowed.end(), resolution) != allowed.end();
}

const FeatureDefinition::RunTimeValue* FeatureDefinition::FindRunTimeValue(const CXString& name) const
{
    for (const RunTimeValue& runTime : runTimeValues) {
        if (runTime.name.CompareNoCase(name) == 0) {
            return &runTime;
        }
    }
    return nullptr;
}

const FeatureDefinition::RunTimeValue* FeatureDefinition::FindRunTimeValue(const ValueId& value) const
{
    for (const RunTimeValue& runTime : runTimeValues) {
        if (runTime.value == value) {
            return &runTime;
        }
    }
    return nullptr;
}

FeatureValue FeatureDefinition::EmptyValue(FeatureType type)
{
    switch (type) {
        case FeatureType::Option:
            return ValueId();
        case FeatureType::Boolean:
            return false;
        case FeatureType::Integer:
            return std::int32_t{0};
        case FeatureType::String:
            return CXString();
        case FeatureType::Bytes:
            return ByteBuffer();
        case FeatureType::Dimension:
            return Dimension(0.0, Dimension::Inch);
        case FeatureType::DateTime:
            return AttributeBytesDateTime();
        case FeatureType::Resolution:
            return Resolution();
        case FeatureType::None:
        case FeatureType::ListOfFeatures:
        case FeatureType::ListOfValues:
            break;
    }
    return std::monostate();
}

bool FeatureDefinition::SameValue(const FeatureValue& a, const FeatureValue& b)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (const Dimension* da = std::get_if<Dimension>(&a)) {
        const Dimension& db = std::get<Dimension>(b);
        return da->GetUnit() == db.GetUnit() && da->GetValue(da->GetUnit()) == db.GetValue(db.GetUnit());
    }
    return std::visit(
        [&b](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Dimension>) {
                return false;  // handled above
            } else if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else {
                return value == std::get<T>(b);
            }
        },
        a);
}
