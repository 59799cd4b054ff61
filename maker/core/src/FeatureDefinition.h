// FeatureDefinition: what a data model knows of one feature: its type, capabilities, default and
// state, and for collections and lists what they hold. A model owns a tree of them, copied from its
// data file and extended by its data sources.
#pragma once

#include "t2core/CapabilitiesNode.h"
#include "t2core/FeatureType.h"
#include "t2core/FeatureValue.h"
#include "t2core/StringCapability.h"
#include "t2util/FeatureIdWithContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class FeatureDefinition {
public:
    // One value a default item of a list of collections sets, by its path inside the item.
    struct ItemValue {
        FeatureIdWithContext path;
        FeatureValue value;
    };
    // A value created at run time for a name.
    struct RunTimeValue {
        ValueId value;
        CXString name;
    };

    FeatureDefinition(const FeatureId& id, FeatureType type, FeatureDefinition* parent);

    // A deep copy hanging under parent.
    std::unique_ptr<FeatureDefinition> Clone(FeatureDefinition* parent) const;

    // The child of a collection, the item definition's child for a list of collections; null when
    // there is none.
    FeatureDefinition* FindChild(int number) const;
    // Adds a child to a collection; answers it.
    FeatureDefinition& AddChild(std::unique_ptr<FeatureDefinition> child);
    // Removes a child; false when there was none.
    bool RemoveChild(int number);

    // The path from the root (the root itself and list items add no step).
    FeatureIdWithContext GetPath() const;
    // True for the definition of a list's items.
    bool IsListItem() const { return parent != nullptr && parent->item.get() == this; }
    // The definition whose allowed values apply to this one: a list's item definition for a list.
    const FeatureDefinition& ValueDefinition() const
    {
        return type == FeatureType::ListOfValues && item ? *item : *this;
    }
    FeatureDefinition& ValueDefinition() { return type == FeatureType::ListOfValues && item ? *item : *this; }
    // The collection children are looked up in: this one, or a list's item definition.
    const FeatureDefinition* ChildContainer() const;

    // True when value is allowed for this option definition: not set, no values listed, listed,
    // or created at run time for it.
    bool AllowsOption(const ValueId& value) const;
    // The allowed values with the run-time ones after them.
    std::vector<ValueId> GetAllowedWithRunTimeValues() const;
    // Appends values not yet allowed (each once).
    void AddAllowedValues(const std::vector<ValueId>& values);
    // The resolutions a resolution definition allows: those listed, else its default alone.
    std::vector<Resolution> GetAllowedResolutions() const;
    bool AllowsResolution(const Resolution& resolution) const;
    // The run-time value of that name (case ignored); null when none.
    const RunTimeValue* FindRunTimeValue(const CXString& name) const;
    const RunTimeValue* FindRunTimeValue(const ValueId& value) const;

    // The empty value of a type (VAL_UNSPECIFIED, false, 0 ...; std::monostate for collections).
    static FeatureValue EmptyValue(FeatureType type);
    // True when both values have the same type and contents (lengths in the same unit and value).
    static bool SameValue(const FeatureValue& a, const FeatureValue& b);

    FeatureId id;
    FeatureType type;
    FeatureDefinition* parent;

    // Collections: the features, by number. Lists: the definition of one item (type Option or
    // ListOfFeatures, same id), whose children are an item's features.
    std::map<int, std::unique_ptr<FeatureDefinition>> children;
    std::unique_ptr<FeatureDefinition> item;

    FeatureValue defaultValue;
    std::vector<ValueId> allowedValues;
    std::vector<RunTimeValue> runTimeValues;
    std::vector<Resolution> allowedResolutions;  // resolutions: the listed ones; empty: the default only
    bool hasRange = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    StringCapability stringCapability;

    // Lists: the items the defaults start with.
    std::vector<ValueId> defaultOptionItems;
    std::vector<std::vector<ItemValue>> defaultCollectionItems;

    bool required = false;
    bool available = true;
    bool persistent = true;
    bool fromDataFile = true;
};
