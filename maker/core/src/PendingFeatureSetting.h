// PendingFeatureSetting: a setting inside the first item of a list that has no item yet. It reads
// as the item's default; the first write creates the item (and any further first items on the
// way) and goes on as a NodeFeatureSetting.
#pragma once

#include "FeatureDefinition.h"
#include "SettingNode.h"

#include "t2core/FeatureSetting.h"

#include <memory>

class DataModel;

class PendingFeatureSetting final : public FeatureSetting {
public:
    // list: the list without items; rest: the path inside its first item; definition: the
    // setting's definition.
    PendingFeatureSetting(std::shared_ptr<DataModel> model, std::shared_ptr<SettingNode> list,
                          FeatureIdWithContext rest, FeatureDefinition& definition);

    FeatureIdWithContext GetPath() const override { return definition_->GetPath(); }
    int GetSettingsInstance() const override { return list_->instance; }
    FeatureType GetFeatureType() const override { return definition_->type; }
    CapabilitiesNode GetCapabilitiesNode() const override;
    bool IsSupported() const override { return true; }
    bool IsSpecified() const override;
    void SetIsSpecified(bool specified) override;
    FeatureValue GetValue(FeatureAssertMode mode) const override;
    FeatureValue GetDefaultValue() const override;
    void SetValue(const FeatureValue& value, bool markSpecified) override;
    void SetValueByName(const CXString& name, bool markSpecified) override;
    ListOfValuesSettingsReference GetAllowedValues() const override;
    bool GetIntegerRange(std::int32_t& minimum, std::int32_t& maximum) const override;
    StringCapability GetStringCapabilities() const override { return definition_->stringCapability; }
    std::vector<Resolution> GetAllowedResolutions() const override { return definition_->GetAllowedResolutions(); }
    std::shared_ptr<FeatureSetting> GetFeature(const FeatureIdWithContext& path, FeatureType expected) override;
    FeatureType GetItemType() const override;
    std::size_t GetNumItems() const override;
    std::shared_ptr<FeatureSetting> GetItem(std::size_t index, FeatureType expected) override;
    std::shared_ptr<FeatureSetting> AppendItem(const FeatureValue& value, FeatureType expected) override;
    void DeleteItem(std::size_t index) override;
    void DeleteAllItems() override;

private:
    // The node once it exists (created by a write, here or through another handle); null before.
    std::shared_ptr<FeatureSetting> Existing() const;
    // The node, created when missing.
    std::shared_ptr<FeatureSetting> Created();

    std::shared_ptr<DataModel> model_;
    std::shared_ptr<SettingNode> list_;
    FeatureIdWithContext rest_;
    FeatureDefinition* definition_;
};
