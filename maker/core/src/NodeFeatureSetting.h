// NodeFeatureSetting: the setting of a feature the data model has, over its node in a settings
// instance. Keeps the model and the node alive.
#pragma once

#include "SettingNode.h"

#include "t2core/FeatureSetting.h"

#include <memory>

class DataModel;

class NodeFeatureSetting final : public FeatureSetting {
public:
    NodeFeatureSetting(std::shared_ptr<DataModel> model, std::shared_ptr<SettingNode> node);

    FeatureIdWithContext GetPath() const override { return node_->GetPath(); }
    int GetSettingsInstance() const override { return node_->instance; }
    FeatureType GetFeatureType() const override { return node_->definition->type; }
    CapabilitiesNode GetCapabilitiesNode() const override;
    bool IsSupported() const override { return true; }
    bool IsSpecified() const override { return node_->specified; }
    void SetIsSpecified(bool specified) override;
    FeatureValue GetValue(FeatureAssertMode mode) const override;
    FeatureValue GetDefaultValue() const override;
    void SetValue(const FeatureValue& value, bool markSpecified) override;
    void SetValueByName(const CXString& name, bool markSpecified) override;
    ListOfValuesSettingsReference GetAllowedValues() const override;
    bool GetIntegerRange(std::int32_t& minimum, std::int32_t& maximum) const override;
    StringCapability GetStringCapabilities() const override { return node_->definition->stringCapability; }
    std::vector<Resolution> GetAllowedResolutions() const override
    {
        return node_->definition->GetAllowedResolutions();
    }
    std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext& path, FeatureType expected) override;
    FeatureType GetItemType() const override;
    std::size_t GetNumItems() const override { return node_->items.size(); }
    std::shared_ptr<FeatureSetting> GetItem(std::size_t index, FeatureType expected) override;
    std::shared_ptr<FeatureSetting> AppendItem(const FeatureValue& value, FeatureType expected) override;
    void DeleteItem(std::size_t index) override;
    void DeleteAllItems() override;

private:
    void RequireList(const char16_t* method) const;

    std::shared_ptr<DataModel> model_;
    std::shared_ptr<SettingNode> node_;
};
