// DataModel: one data model: its feature definitions, its settings instances (defaults and
// current), constraints, observers and mass sets. It is the object behind every interface a data
// model hands out; the feature settings that the references use keep it alive through a shared
// pointer. Not safe for use by two threads at once.
#pragma once

#include "DataModelDefinition.h"
#include "ObserverRegistry.h"
#include "SettingNode.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/ConstraintInterface.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/DataModelServicesProvider.h"
#include "t2core/DataModelSettingsInterface.h"
#include "t2core/DeviceSettingsInterface.h"
#include "t2core/SourceDataIntegratorInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ApplicationFeatureServicesBase;
class DataSource;
class MediaHandler;

class DataModel final : public std::enable_shared_from_this<DataModel>,
                        public DataModelFeatureServices,
                        public SourceDataIntegratorInterfaces,
                        public CapabilityInterface,
                        public ConstraintInterface,
                        public DataModelObserverInterfaces,
                        public DataModelSettingsInterface,
                        public DeviceSettingsInterface,
                        public DataModelServicesProvider {
public:
    DataModel(std::unique_ptr<DataModelDefinition> definition, int scope, ApplicationFeatureServicesBase* services,
              bool resolveConstraints);
    ~DataModel();
    DataModel(const DataModel&) = delete;
    DataModel& operator=(const DataModel&) = delete;

    // Takes the sources through their population calls (DataModelManager::PopulateFromSourceData).
    void Populate(const std::vector<DataSource*>& sources);

    // DataModelFeatureServices
    void RegisterForEvents(IObserver& observer, int eventId, int code) override;
    void UnregisterForEvents(IObserver& observer, int eventId, int code) override;
    void BeginMassSet() override;
    void EndMassSet() override;
    bool IsInMassSet() const override { return massSetDepth_ > 0; }
    bool IsFeatureSupported(const FeatureIdWithContext& feature, bool considerAvailability) const override;
    CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext& feature) const override;
    ListOfFeaturesRef GetRootListOfFeatures() override;
    ListOfFeaturesRef GetSettings(int settingsInstance) override;
    OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext& feature) override;
    ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext& feature) const override;
    void PublishAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature,
                              bool append) override;
    MediaHandler& GetMediaHandler() override;
    int GetSettingsScope() const override { return scope_; }
    std::unique_ptr<AttributeTranslatorForXml> GetTpifTranslator(int participatingFeatures) override;
    std::unique_ptr<AttributeBytesListTranslator> GetAttributeBytesListTranslator(int settingsFormat, int layout,
                                                                                  int oldestLayout) override;

    // SourceDataIntegratorInterfaces
    CapabilityInterface& GetCapabilityInterface() override { return *this; }
    ConstraintInterface& GetConstraintInterface() override { return *this; }
    ListOfFeaturesRef GetSettings() override;

    // CapabilityInterface
    bool GetIntegerRange(const FeatureIdWithContext& feature, std::int32_t& minimum,
                         std::int32_t& maximum) const override;
    void AddFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context,
                     bool available) override;
    void AddPersistentFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context,
                               bool persistent) override;
    void SetIntegerRange(const FeatureIdWithContext& feature, std::int32_t minimum, std::int32_t maximum) override;
    void AddAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature,
                          bool append) override;
    bool IsFeatureAvailable(const FeatureIdWithContext& feature, bool includeContext,
                            bool includeSourceFeatures) const override;
    ListOfValuesSettingsReference GetAllowedValues(const FeatureIdWithContext& feature) const override;

    // ConstraintInterface
    void AddConstraint(std::shared_ptr<const ConstraintMkIIDefinition> constraint) override;

    // DataModelObserverInterfaces
    void RegisterObserver(IObserver& observer, int settingsInstance, const FeatureIdWithContext& feature, int changeId,
                          int priority) override;
    void UnregisterObserver(IObserver& observer, int settingsInstance, const FeatureIdWithContext& feature,
                            int changeId, int priority) override;

    // DataModelServicesProvider
    DataModelFeatureServices* GetFeatureServices() override { return this; }

    // What the feature settings call: resolution of paths and the changes of a node. Every change
    // is checked first, stamped, noted for delivery and, outside a mass set, settled at once.
    std::shared_ptr<FeatureSetting> Resolve(const std::shared_ptr<SettingNode>& from, const FeatureIdWithContext& path,
                                            FeatureType expected);
    std::shared_ptr<FeatureSetting> MakeSetting(const std::shared_ptr<SettingNode>& node);
    void SetNodeValue(SettingNode& node, const FeatureValue& value, bool markSpecified);
    void SetNodeValueByName(SettingNode& node, const CXString& name, bool markSpecified);
    void SetNodeSpecified(SettingNode& node, bool specified);
    std::shared_ptr<SettingNode> AppendNodeItem(SettingNode& list, const FeatureValue& value, FeatureType expected);
    void DeleteNodeItem(SettingNode& list, std::size_t index);
    void DeleteAllNodeItems(SettingNode& list);
    // The default of a node: the defaults instance's value at the same place, else the definition's.
    FeatureValue GetNodeDefault(const SettingNode& node) const;
    CapabilitiesNode GetDefinitionCapabilities(const FeatureDefinition& definition) const;
    // Makes the settings of an untyped definition settings of type, in every instance.
    void SetDefinitionType(FeatureDefinition& definition, FeatureType type);
    // Creates the items on the way to a setting inside the first item of a list that has none.
    std::shared_ptr<SettingNode> Materialize(const std::shared_ptr<SettingNode>& list,
                                             const FeatureIdWithContext& rest);

    // The attribute-bytes translator's work.
    std::size_t ImportSettings(const AttributeBytesIndexedList& settings);
    AttributeBytesIndexedList ExportSettings() const;
    void ExportSourceAttributes(PersistentAttributes& document) const;

    // The root of the current settings, for the TPIF translator.
    std::shared_ptr<SettingNode> GetCurrentRoot() const
    {
        return InstanceRoot(DataModelCodes::SETTINGS_INSTANCE_CURRENT);
    }

    // The registrations whose observers still live, for tests of the library.
    std::size_t GetRegistrationCount() const { return registry_.GetRegistrationCount(); }

private:
    struct EventRegistration {
        IObserver* observer;
        std::weak_ptr<const void> lifetime;
        int eventId;
        int code;
    };

    const FeatureDefinition* FindDefinition(const FeatureIdWithContext& path) const;
    FeatureDefinition& RequireDefinition(const FeatureIdWithContext& path, const char16_t* method);
    std::shared_ptr<SettingNode> InstanceRoot(int instance) const;
    bool IsAvailableAlongPath(const FeatureDefinition& definition) const;
    void CheckValue(const SettingNode& node, const FeatureValue& value) const;
    void RequireAttached(const SettingNode& node, const char16_t* method) const;
    bool IsAcceptable(const FeatureDefinition& definition, const FeatureValue& value) const;
    void MarkSpecifiedUp(SettingNode& node);
    void NoteChange(SettingNode& node);
    void NoteCapabilityChange(const FeatureDefinition& definition, int changeId);
    // The event is to be delivered once the changes under way have settled.
    void RaiseEvent(int eventId);
    // Delivers the raised events to the observers registered for them.
    void DeliverEvents();
    void Settle();
    void ResolveConstraints(SettingNode& root);
    bool YieldCondition(SettingNode& root, const ConstraintMkIIDefinition& constraint);
    void ForEachNode(const FeatureDefinition& definition, const std::function<void(SettingNode&)>& action);
    void AddNodesForDefinition(FeatureDefinition& definition);
    void ReplaceDisallowedValues(FeatureDefinition& definition);
    ValueId RunTimeValueFor(FeatureDefinition& definition, const CXString& name);
    std::size_t ImportCollection(SettingNode& collection, const AttributeBytesIndexedList& list);
    std::size_t ImportValue(SettingNode& node, const AttributeBytesValue& value);
    bool ExportNode(const SettingNode& node, AttributeBytesValue& out) const;
    AttributeBytesIndexedList ExportCollection(const SettingNode& collection) const;
    CXString Describe(const FeatureIdWithContext& path) const;

    std::unique_ptr<DataModelDefinition> definition_;
    int scope_;
    ApplicationFeatureServicesBase* services_;
    bool resolveConstraints_;
    std::unique_ptr<MediaHandler> mediaHandler_;

    std::shared_ptr<SettingNode> defaults_;
    std::shared_ptr<SettingNode> current_;
    ObserverRegistry registry_;
    std::vector<EventRegistration> events_;
    std::vector<std::pair<DataSource*, std::weak_ptr<const void>>> sources_;

    std::vector<ObserverRegistry::Change> pending_;
    std::vector<int> pendingEvents_;
    int massSetDepth_ = 0;
    bool settling_ = false;
    bool currentChanged_ = false;
    bool integrating_ = false;
    std::uint64_t changeCounter_ = 0;
    int nextRunTimeValue_;
};
