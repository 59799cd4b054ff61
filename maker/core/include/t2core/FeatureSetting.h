// FeatureSetting: one setting of a data model: a feature at a place in one settings instance. The
// feature references (OptionFeatureRef and the others) are typed handles over it; callers use
// those rather than this interface. Objects are made by the data model and shared by the handles;
// a handle keeps its data model alive.
#pragma once

#include "t2core/CapabilitiesNode.h"
#include "t2core/FeatureAssertMode.h"
#include "t2core/FeatureType.h"
#include "t2core/FeatureValue.h"
#include "t2core/ListOfValuesSettingsReference.h"
#include "t2core/StringCapability.h"
#include "t2util/FeatureIdWithContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class FeatureSetting {
public:
    virtual ~FeatureSetting() = default;

    // The feature's path from the root of the settings (list items add no step).
    virtual FeatureIdWithContext GetPath() const = 0;
    // The settings instance (DataModelCodes::SettingsInstance).
    virtual int GetSettingsInstance() const = 0;
    // The feature's type; FeatureType::None for a feature the data model lacks.
    virtual FeatureType GetFeatureType() const = 0;
    // What the data model knows of the feature apart from its value.
    virtual CapabilitiesNode GetCapabilitiesNode() const = 0;
    // True when the data model has the feature.
    virtual bool IsSupported() const = 0;

    // True when the setting holds a value chosen for it (a default alone is not specified).
    virtual bool IsSpecified() const = 0;
    // Marks the setting specified or not; the value stays. Nothing happens for a feature the data
    // model lacks.
    virtual void SetIsSpecified(bool specified) = 0;

    // The value; its alternative is the feature's type. See FeatureAssertMode for what the mode
    // insists on.
    virtual FeatureValue GetValue(FeatureAssertMode mode) const = 0;
    // The default value: the defaults instance's value at the same place, else the data file's.
    virtual FeatureValue GetDefaultValue() const = 0;
    // Sets the value, which must be of the feature's type and within its capabilities (else
    // ExceptionInvalidArgument); markSpecified true makes the setting specified, false leaves
    // that state as it was. Nothing happens for a feature the data model lacks. Outside a mass
    // set the data model resolves its constraints and notifies its observers at once.
    virtual void SetValue(const FeatureValue& value, bool markSpecified) = 0;
    // Sets an option feature to its value whose keyword or text within the feature is name (case
    // ignored); without one, to a value created for the name at run time.
    virtual void SetValueByName(const CXString& name, bool markSpecified) = 0;

    // Capabilities: the allowed values of an option feature or an option list (empty for other
    // types), the resolutions a resolution feature allows (empty for other types), the range of an
    // integer feature (false when it has none), the limits of a string or bytes feature.
    virtual ListOfValuesSettingsReference GetAllowedValues() const = 0;
    virtual std::vector<Resolution> GetAllowedResolutions() const = 0;
    virtual bool GetIntegerRange(std::int32_t& minimum, std::int32_t& maximum) const = 0;
    virtual StringCapability GetStringCapabilities() const = 0;

    // A collection's setting at path below it. A path starting with the root feature is taken
    // from the root; a step through a list goes to its first item. expected is the type the
    // caller wants (FeatureType::None for any); a feature of another type throws
    // ExceptionInvalidArgument. A feature the data model lacks gives a setting that reports so.
    virtual std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext& path, FeatureType expected) = 0;

    // Lists. The type of the items (FeatureType::Option or FeatureType::ListOfFeatures).
    virtual FeatureType GetItemType() const = 0;
    virtual std::size_t GetNumItems() const = 0;
    // The item at index; an index past the end throws ExceptionInvalidArgument, and so do items of
    // another type than expected (FeatureType::None for any).
    virtual std::shared_ptr<FeatureSetting> GetItem(std::size_t index, FeatureType expected) = 0;
    // Appends an item and answers it: a collection with default settings (expected
    // FeatureType::ListOfFeatures, value std::monostate), or an option of value (expected
    // FeatureType::Option). Another type than the list's items throws ExceptionInvalidArgument.
    virtual std::shared_ptr<FeatureSetting> AppendItem(const FeatureValue& value, FeatureType expected) = 0;
    // Removes the item at index (an index past the end throws ExceptionInvalidArgument). Handles to
    // a removed item still read it; writing throws ExceptionInvalidArgument.
    virtual void DeleteItem(std::size_t index) = 0;
    virtual void DeleteAllItems() = 0;
};
