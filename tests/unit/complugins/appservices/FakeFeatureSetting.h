// FakeFeatureSetting: one setting of a data model with a fixed path, type, value and default, for
// tests that hand the services hand-made data-model interfaces. Everything else answers "nothing";
// a test derives to answer more (a root that finds features, for instance).
#pragma once

#include "t2core/FeatureSetting.h"

#include <memory>
#include <utility>
#include <vector>

class FakeFeatureSetting : public FeatureSetting {
public:
    FakeFeatureSetting(FeatureIdWithContext path, FeatureType type, FeatureValue value, FeatureValue defaultValue,
                       bool supported = true)
        : path_(std::move(path)),
          type_(type),
          value_(std::move(value)),
          default_(std::move(defaultValue)),
          supported_(supported)
    {
    }
    // The resolutions a resolution setting answers as allowed.
    void SetAllowedResolutions(std::vector<Resolution> resolutions) { resolutions_ = std::move(resolutions); }

    FeatureIdWithContext GetPath() const override { return path_; }
    int GetSettingsInstance() const override { return 0; }
    FeatureType GetFeatureType() const override { return type_; }
    CapabilitiesNode GetCapabilitiesNode() const override { return {}; }
    bool IsSupported() const override { return supported_; }
    bool IsSpecified() const override { return true; }
    void SetIsSpecified(bool) override {}
    FeatureValue GetValue(FeatureAssertMode) const override { return value_; }
    FeatureValue GetDefaultValue() const override { return default_; }
    void SetValue(const FeatureValue&, bool) override {}
    void SetValueByName(const CXString&, bool) override {}
    ListOfValuesSettingsReference GetAllowedValues() const override { return {}; }
    std::vector<Resolution> GetAllowedResolutions() const override { return resolutions_; }
    bool GetIntegerRange(std::int32_t&, std::int32_t&) const override { return false; }
    StringCapability GetStringCapabilities() const override { return {}; }
    std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext&, FeatureType) override { return nullptr; }
    FeatureType GetItemType() const override { return FeatureType::None; }
    std::size_t GetNumItems() const override { return 0; }
    std::shared_ptr<FeatureSetting> GetItem(std::size_t, FeatureType) override { return nullptr; }
    std::shared_ptr<FeatureSetting> AppendItem(const FeatureValue&, FeatureType) override { return nullptr; }
    void DeleteItem(std::size_t) override {}
    void DeleteAllItems() override {}

private:
    FeatureIdWithContext path_;
    FeatureType type_;
    FeatureValue value_;
    FeatureValue default_;
    bool supported_;
    std::vector<Resolution> resolutions_;
};
