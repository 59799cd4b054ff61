// ResolutionFeatureRef: a handle to a resolution setting of a data model.
#pragma once

#include "t2core/FeatureRef.h"

class ResolutionFeatureRef : public FeatureRef {
public:
    ResolutionFeatureRef() = default;
    explicit ResolutionFeatureRef(std::shared_ptr<FeatureSetting> setting) : FeatureRef(std::move(setting)) {}

    // The value; see FeatureAssertMode for what mode insists on.
    Resolution GetValue(FeatureAssertMode mode = FeatureAssertMode::None) const
    {
        return ValueAs<Resolution>(Setting().GetValue(mode), *this);
    }
    // The default value.
    Resolution GetDefaultValue() const { return ValueAs<Resolution>(Setting().GetDefaultValue(), *this); }
    // Sets the value (within the feature's capabilities, else ExceptionInvalidArgument);
    // markSpecified false leaves the specified state as it was.
    void SetValue(const Resolution& value, bool markSpecified = true) const
    {
        Setting().SetValue(FeatureValue(value), markSpecified);
    }
    // The resolutions the feature allows, in the data model's order; empty for a feature the data
    // model lacks.
    std::vector<Resolution> GetAllowedValues() const { return Setting().GetAllowedResolutions(); }
};
