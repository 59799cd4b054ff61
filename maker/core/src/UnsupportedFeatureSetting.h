// UnsupportedFeatureSetting: the setting of a feature the data model lacks. It reads as the
// FeatureAssertMode asks, ignores writes, and names its path in errors.
#pragma once

#include "t2core/FeatureSetting.h"

class UnsupportedFeatureSetting final : public FeatureSetting {
public:
    UnsupportedFeatureSetting(FeatureIdWithContext path, int instance, FeatureType expected);

    FeatureIdWithContext GetPath() const override { return path_; }
    int GetSettingsInstance() const override { return instance_; }
    FeatureType GetFeatureType() const override { return FeatureType::None; }
    CapabilitiesNode GetCapabilitiesNode() const override { return CapabilitiesNode(); }
    bool IsSupported() const override { return false; }
    bool IsSpecified() const override { return false; }
    void SetIsSpecified(bool) override {}
    FeatureValue GetValue(FeatureAssertMode mode) const override;
    FeatureValue GetDefaultValue() const override;
    void SetValue(const FeatureValue&, bool) override {}
    void SetValueByName(const CXString&, bool) override {}
    ListOfValuesSettingsReference GetAllowedValues() const override { return {}; }
    bool GetIntegerRange(std::int32_t&, std::int32_t&) const override { return false; }
    StringCapability GetStringCapabilities() const override { return {}; }
    std::vector<Resolution> GetAllowedResolutions() const override { return {}; }
    std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext& path, FeatureType expected) override;
    FeatureType GetItemType() const override { return FeatureType::None; }
    std::size_t GetNumItems() const override { return 0; }
    std::shared_ptr<FeatureSetting> GetItem(std::size_t index, FeatureType expected) override;
    std::shared_ptr<FeatureSetting> AppendItem(const FeatureValue& value, FeatureType expected) override;
    void DeleteItem(std::size_t) override {}
    void DeleteAllItems() override {}

private:
    FeatureIdWithContext path_;
    int instance_;
    FeatureType expected_;
};
