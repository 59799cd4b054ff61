#include "DataModel.h"

#include "AttributeBytesListTranslatorImpl.h"
#include "AttributeTranslatorForXmlImpl.h"
#include "MediaServicesImpl.h"
#include "NodeFeatureSetting.h"
#include "PendingFeatureSetting.h"
#include "UnsupportedFeatureSetting.h"

#include "t2core/ApplicationFeatureServicesBase.h"
#include "t2core/DataModelCodes.h"
#include "t2core/EventNotification.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2util/DataSource.h"
#include "t2util/IObserver.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// Rounds of delivery before a model whose observers keep changing each other's settings gives up.
constexpr int kMaxDeliveryRounds = 64;
// Sources providing sources providing sources ...
constexpr int kMaxSourceDepth = 16;

const char16_t* const kSetValue = u"FeatureRef::SetValue";

bool IsCollectionLike(FeatureType type)
{
    return type == FeatureType::ListOfFeatures || type == FeatureType::ListOfValues;
}

CXString ValueText(const FeatureValue& value)
{
    return std::visit(
        [](const auto& v) -> CXString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ValueId>) {
                return CXString::Formatted(u"%d", v.GetNumber());
            } else if constexpr (std::is_same_v<T, bool>) {
                return CXString(v ? u"true" : u"false");
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return CXString::Formatted(u"%d", static_cast<int>(v));
            } else if constexpr (std::is_same_v<T, CXString>) {
                return CXString::Formatted(u"\"%s\"", v);
            } else if constexpr (std::is_same_v<T, Dimension>) {
                return CXString::Formatted(u"%g (unit %d)", v.GetValue(v.GetUnit()), v.GetUnit());
            } else if constexpr (std::is_same_v<T, AttributeBytesDateTime>) {
                return v.GetAsString();
            } else if constexpr (std::is_same_v<T, Resolution>) {
                return CXString::Formatted(u"%d x %d", v.GetX(), v.GetY());
            } else if constexpr (std::is_same_v<T, ByteBuffer>) {
                return CXString::Formatted(u"%zu bytes", v.size());
            } else {
                return CXString(u"no value");
            }
        },
        value);
}

}  // namespace

DataModel::DataModel(std::unique_ptr<DataModelDefinition> definition, int scope,
                     ApplicationFeatureServicesBase* services, bool resolveConstraints)
    : definition_(std::move(definition)),
      scope_(scope),
      services_(services),
      resolveConstraints_(resolveConstraints),
      nextRunTimeValue_(DataModelCodes::FIRST_RUN_TIME_VALUE)
{
    defaults_ = SettingNode::Create(definition_->Root(), nullptr, DataModelCodes::SETTINGS_INSTANCE_DEFAULTS);
}

DataModel::~DataModel()
{
    // The call-back object outlives the model; it must not keep pointers into it. Reinitialize
    // detaches and also drops what the object took from the model (forms marked synced because the
    // model held them, resolutions, tray mappings), so that it loads the spooler's forms again.
    if (services_ == nullptr) {
        return;
    }
    try {
        if (services_->GetFeatureServices() == static_cast<DataModelFeatureServices*>(this)) {
            services_->Reinitialize();
        }
    } catch (const std::exception& caught) {
        TalvoException::DisplayExceptionMessage(caught, __FILE__, __LINE__, u"DataModel::~DataModel", false);
        // Whatever failed, the pointers into this model must go.
        try {
            services_->SetDataModelInterfaces(nullptr, nullptr, nullptr, nullptr);
        } catch (...) {
        }
    }
}

CXString DataModel::Describe(const FeatureIdWithContext& path) const
{
    const CXString name = path.GetFeatureId().GetEnumName();
    if (name.IsEmpty()) {
        return path.GetAsString();
    }
    return CXString::Formatted(u"%s (%s)", path.GetAsString(), name);
}

// ---- population -------------------------------------------------------------------------------

void DataModel::Populate(const std::vector<DataSource*>& given)
{
    std::vector<DataSource*> sources;
    std::function<void(DataSource*, int)> gather = [&](DataSource* source, int depth) {
        if (source == nullptr) {
            T2_THROW(InvalidArgumentNullPointer, u"DataModelManager::PopulateFromSourceData",
                     u"data source %zu is null", sources.size());
        }
        if (std::find(sources.begin(), sources.end(), source) != sources.end()) {
            return;
        }
        if (depth > kMaxSourceDepth) {
            T2_THROW(UnsupportedFeatureRequest, u"DataModelManager::PopulateFromSourceData",
                     u"data sources provide further sources more than %d levels deep", kMaxSourceDepth);
        }
        sources.push_back(source);
        std::vector<DataSource*> additional;
        source->ProvideAdditionalDataSourceObjects(additional);
        for (DataSource* more : additional) {
            gather(more, depth + 1);
        }
    };
    for (DataSource* source : given) {
        gather(source, 0);
    }

    struct IntegratingScope {
        DataModel& model;
        ~IntegratingScope() { model.integrating_ = false; }
    } scope{*this};

    for (DataSource* source : sources) {
        source->RegisterForIntegrateSourceDataChanges(*this);
    }
    for (DataSource* source : sources) {
        // Each source's declarations reach the observers in one round.
        integrating_ = true;
        source->IntegrateSourceData(*this);
        integrating_ = false;
        Settle();
    }
    if (resolveConstraints_) {
        ResolveConstraints(*defaults_);
        Settle();
    }
    // The job's settings start as the defaults, none of them chosen yet.
    current_ = defaults_->Clone(nullptr, DataModelCodes::SETTINGS_INSTANCE_CURRENT, false);
    for (DataSource* source : sources) {
        source->UnregisterForIntegrateSourceDataChanges(*this);
    }
    if (services_ != nullptr) {
        services_->SetDataModelInterfaces(this, this, this, this);
    }
    for (DataSource* source : sources) {
        source->AttachSettingsServices(*this);
        Settle();
    }
    for (DataSource* source : sources) {
        source->RegisterForCurrentSettingsChanges(*this);
    }
    for (DataSource* source : sources) {
        sources_.emplace_back(source, source->GetLifetime());
    }
    RaiseEvent(DataModelIds::EVENT_SETTINGS_POPULATED);
    Settle();
}

// ---- definitions --------------------------------------------------------------------------------

const FeatureDefinition* DataModel::FindDefinition(const FeatureIdWithContext& path) const
{
    return definition_->Find(path);
}

FeatureDefinition& DataModel::RequireDefinition(const FeatureIdWithContext& path, const char16_t* method)
{
    FeatureDefinition* definition = definition_->Find(path);
    if (definition == nullptr || definition == &definition_->Root()) {
        T2_THROW(UnsupportedFeatureRequest, method, u"feature %s is not in the data model", Describe(path));
    }
    return *definition;
}

std::shared_ptr<SettingNode> DataModel::InstanceRoot(int instance) const
{
    if (instance == DataModelCodes::SETTINGS_INSTANCE_DEFAULTS) {
        return defaults_;
    }
    if (instance == DataModelCodes::SETTINGS_INSTANCE_CURRENT) {
        if (!current_) {
            T2_THROW(UnsupportedFeatureRequest, u"DataModelFeatureServices::GetSettings",
                     u"the current settings exist once the data sources are integrated");
        }
        return current_;
    }
    T2_THROW(InvalidArgument, u"DataModelFeatureServices::GetSettings",
             u"settings instance %d has no settings (%d current, %d defaults)", instance,
             static_cast<int>(DataModelCodes::SETTINGS_INSTANCE_CURRENT),
             static_cast<int>(DataModelCodes::SETTINGS_INSTANCE_DEFAULTS));
}

bool DataModel::IsAvailableAlongPath(const FeatureDefinition& definition) const
{
    for (const FeatureDefinition* d = &definition; d != nullptr && d->parent != nullptr; d = d->parent) {
        if (!d->IsListItem() && !d->available) {
            return false;
        }
    }
    return true;
}

CapabilitiesNode DataModel::GetDefinitionCapabilities(const FeatureDefinition& definition) const
{
    return CapabilitiesNode(definition.type, true, IsAvailableAlongPath(definition), definition.required);
}

void DataModel::ForEachNode(const FeatureDefinition& definition, const std::function<void(SettingNode&)>& action)
{
    std::function<void(SettingNode&)> walk = [&](SettingNode& node) {
        if (node.definition == &definition) {
            action(node);
        }
        for (auto& [number, child] : node.children) {
            walk(*child);
        }
        for (auto& item : node.items) {
            walk(*item);
        }
    };
    if (defaults_) {
        walk(*defaults_);
    }
    if (current_) {
        walk(*current_);
    }
}

void DataModel::AddNodesForDefinition(FeatureDefinition& definition)
{
    ForEachNode(*definition.parent, [&](SettingNode& node) {
        node.children[definition.id.GetNumber()] = SettingNode::Create(definition, &node, node.instance);
    });
}

void DataModel::SetDefinitionType(FeatureDefinition& definition, FeatureType type)
{
    if (definition.type == type) {
        return;
    }
    if (definition.type != FeatureType::None) {
        T2_THROW(InvalidArgument, u"DataModel::SetDefinitionType", u"feature %s is of type %s, not %s",
                 Describe(definition.GetPath()), GetFeatureTypeName(definition.type), GetFeatureTypeName(type));
    }
    if (type == FeatureType::ListOfValues) {
        T2_THROW(InvalidArgument, u"DataModel::SetDefinitionType",
                 u"feature %s was declared without a type; a list must come with the data file",
                 Describe(definition.GetPath()));
    }
    definition.type = type;
    definition.defaultValue = FeatureDefinition::EmptyValue(type);
    ForEachNode(definition, [&](SettingNode& node) { node.value = definition.defaultValue; });
}

// ---- resolving paths ----------------------------------------------------------------------------

std::shared_ptr<FeatureSetting> DataModel::MakeSetting(const std::shared_ptr<SettingNode>& node)
{
    return std::make_shared<NodeFeatureSetting>(shared_from_this(), node);
}

std::shared_ptr<FeatureSetting> DataModel::Resolve(const std::shared_ptr<SettingNode>& from,
                                                   const FeatureIdWithContext& path, FeatureType expected)
{
    const std::vector<FeatureId>& steps = path.GetPath();
    std::shared_ptr<SettingNode> node = from;
    std::size_t first = 0;
    if (!steps.empty() && steps.front().GetNumber() == DataModelCodes::ROOT_FEATURE) {
        node = InstanceRoot(from->instance);
        first = 1;
    }
    FeatureIdWithContext full = node->GetPath();
    for (std::size_t i = first; i < steps.size(); ++i) {
        full.PushFeature(steps[i]);
    }
    const auto checkType = [&](FeatureDefinition& definition) {
        if (expected == FeatureType::None || definition.type == expected) {
            return;
        }
        if (definition.type == FeatureType::None) {
            SetDefinitionType(definition, expected);
            return;
        }
        T2_THROW(InvalidArgument, u"ListOfFeaturesRef::GetFeature", u"feature %s is of type %s, not %s", Describe(full),
                 GetFeatureTypeName(definition.type), GetFeatureTypeName(expected));
    };
    const auto unsupported = [&]() {
        return std::make_shared<UnsupportedFeatureSetting>(full, from->instance, expected);
    };

    for (std::size_t i = first; i < steps.size(); ++i) {
        if (node->definition->type == FeatureType::ListOfValues) {
            if (node->items.empty()) {
                // The setting lies in the first item, which does not exist yet.
                FeatureDefinition* target = node->definition;
                FeatureIdWithContext rest;
                for (std::size_t j = i; j < steps.size() && target != nullptr; ++j) {
                    target = target->FindChild(steps[j].GetNumber());
                    rest.PushFeature(steps[j]);
                }
                if (target == nullptr) {
                    return unsupported();
                }
                checkType(*target);
                return std::make_shared<PendingFeatureSetting>(shared_from_this(), node, rest, *target);
            }
            node = node->items.front();
        }
        if (node->definition->type != FeatureType::ListOfFeatures) {
            return unsupported();
        }
        const auto child = node->children.find(steps[i].GetNumber());
        if (child == node->children.end()) {
            return unsupported();
        }
        node = child->second;
    }
    // An option list read as one option is its first item; an empty list reads as not set.
    if (expected == FeatureType::Option && node->definition->type == FeatureType::ListOfValues &&
        node->definition->item != nullptr && node->definition->item->type == FeatureType::Option) {
        if (node->items.empty()) {
            return unsupported();
        }
        return MakeSetting(node->items.front());
    }
    checkType(*node->definition);
    return MakeSetting(node);
}

std::shared_ptr<SettingNode> DataModel::Materialize(const std::shared_ptr<SettingNode>& list,
                                                    const FeatureIdWithContext& rest)
{
    RequireAttached(*list, kSetValue);
    std::shared_ptr<SettingNode> node = list;
    for (const FeatureId& step : rest.GetPath()) {
        if (node->definition->type == FeatureType::ListOfValues) {
            if (node->items.empty()) {
                node->CreateItem();
                node->specified = true;
                MarkSpecifiedUp(*node);
                NoteChange(*node);
            }
            node = node->items.front();
        }
        const auto child = node->children.find(step.GetNumber());
        if (child == node->children.end()) {
            T2_THROW(InternalError, u"DataModel::Materialize", u"feature %s has no feature %d in its items",
                     Describe(node->GetPath()), step.GetNumber());
        }
        node = child->second;
    }
    return node;
}

// ---- changing settings --------------------------------------------------------------------------

bool DataModel::IsAcceptable(const FeatureDefinition& definition, const FeatureValue& value) const
{
    if (GetFeatureValueType(value) != definition.type) {
        return false;
    }
    if (const ValueId* option = std::get_if<ValueId>(&value)) {
        return definition.AllowsOption(*option);
    }
    if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
        return !definition.hasRange || (*number >= definition.minimum && *number <= definition.maximum);
    }
    if (const Resolution* resolution = std::get_if<Resolution>(&value)) {
        return definition.AllowsResolution(*resolution);
    }
    return true;
}

void DataModel::CheckValue(const SettingNode& node, const FeatureValue& value) const
{
    const FeatureDefinition& definition = *node.definition;
    const CXString where = Describe(node.GetPath());
    RequireAttached(node, kSetValue);
    if (definition.type == FeatureType::None) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s has no type yet; it takes no value", where);
    }
    if (IsCollectionLike(definition.type)) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s is of type %s; it holds no value of its own", where,
                 GetFeatureTypeName(definition.type));
    }
    const FeatureType given = GetFeatureValueType(value);
    if (given != definition.type) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s is of type %s; a %s value cannot be set", where,
                 GetFeatureTypeName(definition.type), GetFeatureTypeName(given));
    }
    if (const ValueId* option = std::get_if<ValueId>(&value); option != nullptr && !definition.AllowsOption(*option)) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s: value %d is not one of its %zu values", where,
                 option->GetNumber(), definition.allowedValues.size() + definition.runTimeValues.size());
    }
    if (const std::int32_t* number = std::get_if<std::int32_t>(&value);
        number != nullptr && definition.hasRange && (*number < definition.minimum || *number > definition.maximum)) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s: %d is outside its range %d to %d", where,
                 static_cast<int>(*number), static_cast<int>(definition.minimum), static_cast<int>(definition.maximum));
    }
    if (const Resolution* resolution = std::get_if<Resolution>(&value);
        resolution != nullptr && !definition.AllowsResolution(*resolution)) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s: resolution %s is not one of its %zu resolutions", where,
                 ValueText(value), definition.GetAllowedResolutions().size());
    }
}

void DataModel::RequireAttached(const SettingNode& node, const char16_t* method) const
{
    if (!node.IsAttached()) {
        T2_THROW(InvalidArgument, method, u"feature %s: the list item it lies in was deleted",
                 Describe(node.GetPath()));
    }
}

void DataModel::MarkSpecifiedUp(SettingNode& node)
{
    for (SettingNode* owner = node.parent; owner != nullptr && owner->parent != nullptr; owner = owner->parent) {
        owner->specified = true;
    }
}

void DataModel::NoteChange(SettingNode& node)
{
    node.changeStamp = ++changeCounter_;
    const FeatureIdWithContext path = node.GetPath();
    pending_.push_back({node.instance, DataModelCodes::CHANGE_FEATURE_VALUE, path});
    if (node.instance != DataModelCodes::SETTINGS_INSTANCE_CURRENT) {
        return;
    }
    currentChanged_ = true;
    // What the device reports about itself lands in these settings; its observers hear of it as an event.
    const FeatureIdWithContext normalized = ObserverRegistry::Normalize(path);
    if (normalized.IsEmpty()) {
        return;
    }
    const int outermost = normalized.GetFeatureAt(0).GetNumber();
    if (outermost == DataModelIds::FEAT_DEVICE_SETTINGS || outermost == DataModelIds::FEAT_INSTALLED_TRAYS) {
        RaiseEvent(DataModelIds::EVENT_DEVICE_CONFIGURATION_CHANGED);
    }
    if (normalized.GetDepth() == 1 && outermost == DataModelIds::FEAT_DEVICE_QUERY_STATE) {
        RaiseEvent(DataModelIds::EVENT_DEVICE_QUERY_STATE_CHANGED);
    }
}

void DataModel::RaiseEvent(int eventId)
{
    if (std::find(pendingEvents_.begin(), pendingEvents_.end(), eventId) == pendingEvents_.end()) {
        pendingEvents_.push_back(eventId);
    }
}

void DataModel::DeliverEvents()
{
    const std::vector<int> events = std::move(pendingEvents_);
    pendingEvents_.clear();
    for (const int eventId : events) {
        // A copy: an observer may register or unregister from inside the delivery.
        const std::vector<EventRegistration> registrations = events_;
        for (const EventRegistration& registration : registrations) {
            if (registration.eventId != eventId) {
                continue;
            }
            const std::shared_ptr<const void> alive = registration.lifetime.lock();
            if (!alive) {
                continue;
            }
            // Unregistered meanwhile: nothing further.
            const bool stillRegistered =
                std::any_of(events_.begin(), events_.end(), [&](const EventRegistration& current) {
                    return current.observer == registration.observer && current.eventId == eventId &&
                           current.code == registration.code && !current.lifetime.owner_before(registration.lifetime) &&
                           !registration.lifetime.owner_before(current.lifetime);
                });
            if (stillRegistered) {
                registration.observer->HandleNotificationBundle(EventNotification(eventId, registration.code));
            }
        }
    }
}

void DataModel::NoteCapabilityChange(const FeatureDefinition& definition, int changeId)
{
    pending_.push_back({DataModelCodes::SETTINGS_INSTANCE_CAPABILITIES, changeId, definition.GetPath()});
}

void DataModel::SetNodeValue(SettingNode& node, const FeatureValue& value, bool markSpecified)
{
    CheckValue(node, value);
    const bool changed = !FeatureDefinition::SameValue(node.value, value) || (markSpecified && !node.specified);
    node.value = value;
    if (markSpecified) {
        node.specified = true;
        MarkSpecifiedUp(node);
    }
    if (changed) {
        NoteChange(node);
        Settle();
    }
}

ValueId DataModel::RunTimeValueFor(FeatureDefinition& definition, const CXString& name)
{
    if (const FeatureDefinition::RunTimeValue* known = definition.FindRunTimeValue(name)) {
        return known->value;
    }
    if (nextRunTimeValue_ == std::numeric_limits<int>::max()) {
        T2_THROW(InternalError, u"OptionFeatureRef::SetValue", u"no run-time value numbers are left");
    }
    const ValueId value(nextRunTimeValue_++);
    definition.runTimeValues.push_back({value, name});
    NoteCapabilityChange(definition.IsListItem() ? *definition.parent : definition,
                         DataModelCodes::CHANGE_FEATURE_VALUE);
    return value;
}

void DataModel::SetNodeValueByName(SettingNode& node, const CXString& name, bool markSpecified)
{
    FeatureDefinition& definition = *node.definition;
    if (definition.type != FeatureType::Option) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s is of type %s; it takes no value by name",
                 Describe(node.GetPath()), GetFeatureTypeName(definition.type));
    }
    if (name.IsEmpty()) {
        T2_THROW(InvalidArgument, kSetValue, u"feature %s: an empty name names no value", Describe(node.GetPath()));
    }
    for (const ValueId& value : definition.allowedValues) {
        if (value.GetValueName().CompareNoCase(name) == 0 || value.GetAsCpssString().CompareNoCase(name) == 0) {
            SetNodeValue(node, value, markSpecified);
            return;
        }
    }
    SetNodeValue(node, RunTimeValueFor(definition, name), markSpecified);
}

void DataModel::SetNodeSpecified(SettingNode& node, bool specified)
{
    RequireAttached(node, u"FeatureRef::SetIsSpecified");
    if (node.specified == specified) {
        return;
    }
    node.specified = specified;
    if (specified) {
        MarkSpecifiedUp(node);
    }
    NoteChange(node);
    Settle();
}

std::shared_ptr<SettingNode> DataModel::AppendNodeItem(SettingNode& list, const FeatureValue& value,
                                                       FeatureType expected)
{
    const CXString where = Describe(list.GetPath());
    RequireAttached(list, u"ListOfValuesRef::AppendItem");
    const FeatureDefinition& item = *list.definition->item;
    if (expected != FeatureType::None && expected != item.type) {
        T2_THROW(InvalidArgument, u"ListOfValuesRef::AppendItem", u"list %s holds %s items, not %s items", where,
                 GetFeatureTypeName(item.type), GetFeatureTypeName(expected));
    }
    if (item.type == FeatureType::Option) {
        const ValueId* option = std::get_if<ValueId>(&value);
        if (option == nullptr) {
            T2_THROW(InvalidArgument, u"ListOfValuesRef::AppendItem", u"list %s: an option item needs a value", where);
        }
        if (!item.AllowsOption(*option)) {
            T2_THROW(InvalidArgument, u"ListOfValuesRef::AppendItem", u"list %s: value %d is not one of its %zu values",
                     where, option->GetNumber(), item.allowedValues.size() + item.runTimeValues.size());
        }
    }
    std::shared_ptr<SettingNode> added = list.CreateItem();
    if (item.type == FeatureType::Option) {
        added->value = value;
    }
    list.specified = true;
    MarkSpecifiedUp(list);
    NoteChange(list);
    Settle();
    return added;
}

void DataModel::DeleteNodeItem(SettingNode& list, std::size_t index)
{
    RequireAttached(list, u"ListOfValuesRef::DeleteItem");
    if (index >= list.items.size()) {
        T2_THROW(InvalidArgument, u"ListOfValuesRef::DeleteItem", u"list %s: item %zu asked for, it has %zu",
                 Describe(list.GetPath()), index, list.items.size());
    }
    list.items[index]->Detach();
    list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(index));
    list.specified = true;
    MarkSpecifiedUp(list);
    NoteChange(list);
    Settle();
}

void DataModel::DeleteAllNodeItems(SettingNode& list)
{
    RequireAttached(list, u"ListOfValuesRef::DeleteAllItems");
    if (list.items.empty()) {
        return;
    }
    for (auto& item : list.items) {
        item->Detach();
    }
    list.items.clear();
    list.specified = true;
    MarkSpecifiedUp(list);
    NoteChange(list);
    Settle();
}

FeatureValue DataModel::GetNodeDefault(const SettingNode& node) const
{
    if (node.instance != DataModelCodes::SETTINGS_INSTANCE_DEFAULTS && defaults_) {
        if (const SettingNode* counterpart = defaults_->Follow(node.GetSteps());
            counterpart != nullptr && counterpart->definition == node.definition) {
            return counterpart->value;
        }
        return node.definition->defaultValue;
    }
    return node.value;
}

// ---- settling: constraints and delivery ----------------------------------------------------------

void DataModel::Settle()
{
    if (massSetDepth_ > 0 || integrating_ || settling_) {
        return;
    }
    settling_ = true;
    struct SettlingScope {
        DataModel& model;
        ~SettlingScope() { model.settling_ = false; }
    } scope{*this};
    try {
        for (int round = 0;; ++round) {
            if (resolveConstraints_ && current_ && currentChanged_) {
                currentChanged_ = false;
                ResolveConstraints(*current_);
            }
            currentChanged_ = false;
            if (pending_.empty()) {
                if (pendingEvents_.empty()) {
                    break;
                }
                // Events after the changes they come of; what their observers change is a later round.
                DeliverEvents();
                continue;
            }
            if (round >= kMaxDeliveryRounds) {
                T2_THROW(InternalError, u"DataModel::Settle",
                         u"observers kept changing settings for %d rounds (last change: %s)", kMaxDeliveryRounds,
                         Describe(pending_.back().path));
            }
            std::vector<ObserverRegistry::Change> changes;
            for (ObserverRegistry::Change& change : pending_) {
                if (std::find(changes.begin(), changes.end(), change) == changes.end()) {
                    changes.push_back(std::move(change));
                }
            }
            pending_.clear();
            registry_.Deliver(changes);
        }
    } catch (...) {
        pending_.clear();
        pendingEvents_.clear();
        throw;
    }
}

void DataModel::BeginMassSet()
{
    ++massSetDepth_;
}

void DataModel::EndMassSet()
{
    if (massSetDepth_ == 0) {
        T2_THROW(InvalidArgument, u"DataModelFeatureServices::EndMassSet", u"no mass set was begun");
    }
    if (--massSetDepth_ == 0) {
        Settle();
    }
}

void DataModel::ResolveConstraints(SettingNode& root)
{
    const auto& constraints = definition_->Constraints();
    if (constraints.empty()) {
        return;
    }
    // Each pass resolves every violated constraint once; a resolution may violate another, but a
    // model whose constraints chase each other this long has no consistent settings.
    const std::size_t limit = constraints.size() * 4 + 4;
    for (std::size_t pass = 0;; ++pass) {
        bool changed = false;
        for (const auto& constraint : constraints) {
            if (pass >= limit) {
                T2_THROW(InvalidData, u"DataModel::ResolveConstraints",
                         u"constraint \"%s\" cannot be resolved: resolving the constraints keeps violating it",
                         constraint->GetOptions().GetName());
            }
            changed = YieldCondition(root, *constraint) || changed;
        }
        if (!changed) {
            return;
        }
    }
}

bool DataModel::YieldCondition(SettingNode& root, const ConstraintMkIIDefinition& constraint)
{
    const auto& conditions = constraint.GetConditions();
    // When the other conditions hold, the last must hold too: the constraint is violated when each
    // condition but the last holds and the last does not, so the last is tested negated.
    const auto violating = [&conditions](std::size_t index) {
        const int comparison = conditions[index].GetComparison();
        if (index + 1 < conditions.size()) {
            return comparison;
        }
        return comparison == DataModelCodes::COMPARISON_EQUAL ? static_cast<int>(DataModelCodes::COMPARISON_NOT_EQUAL)
                                                              : static_cast<int>(DataModelCodes::COMPARISON_EQUAL);
    };
    std::vector<SettingNode*> nodes;
    for (std::size_t index = 0; index < conditions.size(); ++index) {
        const ConstraintMkIICondition& condition = conditions[index];
        SettingNode* node = &root;
        const FeatureIdWithContext path = ObserverRegistry::Normalize(condition.GetFeature());
        for (const FeatureId& step : path.GetPath()) {
            node = node->definition->type == FeatureType::ListOfFeatures ? node->FindChild(step.GetNumber()) : nullptr;
            if (node == nullptr) {
                return false;  // a constraint over a feature the model lacks never applies
            }
        }
        if (node->definition->type != GetFeatureValueType(condition.GetValue())) {
            return false;
        }
        const bool same = FeatureDefinition::SameValue(node->value, condition.GetValue());
        const bool holds = violating(index) == DataModelCodes::COMPARISON_EQUAL ? same : !same;
        if (!holds) {
            return false;
        }
        nodes.push_back(node);
    }
    if (nodes.empty()) {
        return false;
    }
    // The setting changed longest ago gives way; on a tie, the later condition's.
    std::size_t yielding = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i]->changeStamp <= nodes[yielding]->changeStamp) {
            yielding = i;
        }
    }
    SettingNode& node = *nodes[yielding];
    const ConstraintMkIICondition& condition = conditions[yielding];
    const int comparison = violating(yielding);
    const FeatureDefinition& definition = *node.definition;
    const FeatureValue& bad = condition.GetValue();
    std::vector<FeatureValue> candidates;
    if (comparison == DataModelCodes::COMPARISON_NOT_EQUAL) {
        candidates.push_back(bad);
    } else {
        candidates.push_back(GetNodeDefault(node));
        candidates.push_back(definition.defaultValue);
        if (const bool* flag = std::get_if<bool>(&bad)) {
            candidates.emplace_back(!*flag);
        } else if (std::holds_alternative<ValueId>(bad)) {
            for (const ValueId& value : definition.allowedValues) {
                candidates.emplace_back(value);
            }
            if (!definition.required) {
                candidates.emplace_back(ValueId());
            }
        } else if (const std::int32_t* number = std::get_if<std::int32_t>(&bad)) {
            if (definition.hasRange) {
                candidates.emplace_back(definition.minimum);
                candidates.emplace_back(definition.maximum);
            } else if (*number != std::numeric_limits<std::int32_t>::max()) {
                candidates.emplace_back(*number + 1);
            }
        } else {
            candidates.push_back(FeatureDefinition::EmptyValue(definition.type));
        }
    }
    for (const FeatureValue& candidate : candidates) {
        if (FeatureDefinition::SameValue(candidate, bad) == (comparison == DataModelCodes::COMPARISON_EQUAL)) {
            continue;
        }
        if (!IsAcceptable(definition, candidate)) {
            continue;
        }
        node.value = candidate;
        node.specified = node.specified || node.instance == DataModelCodes::SETTINGS_INSTANCE_CURRENT;
        if (node.specified) {
            MarkSpecifiedUp(node);
        }
        NoteChange(node);
        return true;
    }
    T2_THROW(InvalidData, u"DataModel::ResolveConstraints",
             u"constraint \"%s\": feature %s has no value that %s (value %s)", constraint.GetOptions().GetName(),
             Describe(node.GetPath()),
             yielding + 1 < conditions.size() ? u"breaks its condition" : u"meets the last condition", ValueText(bad));
}

// ---- DataModelFeatureServices ----------------------------------------------------------------------

void DataModel::RegisterForEvents(IObserver& observer, int eventId, int code)
{
    const auto lifetime = observer.GetLifetime();
    for (const EventRegistration& existing : events_) {
        if (existing.observer == &observer && !existing.lifetime.owner_before(lifetime) &&
            !lifetime.owner_before(existing.lifetime) && existing.eventId == eventId && existing.code == code) {
            return;
        }
    }
    events_.push_back({&observer, lifetime, eventId, code});
}

void DataModel::UnregisterForEvents(IObserver& observer, int eventId, int code)
{
    const auto lifetime = observer.GetLifetime();
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [&](const EventRegistration& r) {
                                     return r.lifetime.expired() ||
                                            (r.observer == &observer && !r.lifetime.owner_before(lifetime) &&
                                             !lifetime.owner_before(r.lifetime) && r.eventId == eventId &&
                                             r.code == code);
                                 }),
                  events_.end());
}

bool DataModel::IsFeatureSupported(const FeatureIdWithContext& feature, bool considerAvailability) const
{
    const FeatureDefinition* definition = FindDefinition(feature);
    if (definition == nullptr || definition == &definition_->Root()) {
        return false;
    }
    return !considerAvailability || IsAvailableAlongPath(*definition);
}

CapabilitiesNode DataModel::GetCapabilitiesNode(const FeatureIdWithContext& feature) const
{
    const FeatureDefinition* definition = FindDefinition(feature);
    if (definition == nullptr || definition == &definition_->Root()) {
        return CapabilitiesNode();
    }
    return GetDefinitionCapabilities(*definition);
}

ListOfFeaturesRef DataModel::GetRootListOfFeatures()
{
    return ListOfFeaturesRef(MakeSetting(InstanceRoot(DataModelCodes::SETTINGS_INSTANCE_CURRENT)));
}

ListOfFeaturesRef DataModel::GetSettings(int settingsInstance)
{
    return ListOfFeaturesRef(MakeSetting(InstanceRoot(settingsInstance)));
}

ListOfFeaturesRef DataModel::GetSettings()
{
    return ListOfFeaturesRef(MakeSetting(defaults_));
}

OptionFeatureRef DataModel::GetOptionFeatureByContext(const FeatureIdWithContext& feature)
{
    return GetRootListOfFeatures().GetOptionFeature(feature);
}

ListOfValuesSettingsReference DataModel::GetFeatureValues(const FeatureIdWithContext& feature) const
{
    return GetAllowedValues(feature);
}

void DataModel::PublishAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature,
                                     bool append)
{
    AddAllowedValues(values, feature, append);
}

MediaHandler& DataModel::GetMediaHandler()
{
    if (!mediaHandler_) {
        mediaHandler_ = TheMediaServices().CreateMediaHandler(services_);
    }
    return *mediaHandler_;
}

std::unique_ptr<AttributeTranslatorForXml> DataModel::GetTpifTranslator(int participatingFeatures)
{
    if (participatingFeatures != DataModelCodes::TPIF_PRINT_JOB &&
        participatingFeatures != DataModelCodes::TPIF_FAX_JOB) {
        T2_THROW(InvalidArgument, u"DataModelFeatureServices::GetTpifTranslator",
                 u"participating features %d: a translator exists for %d (print jobs) and %d (fax jobs)",
                 participatingFeatures, DataModelCodes::TPIF_PRINT_JOB, DataModelCodes::TPIF_FAX_JOB);
    }
    return std::make_unique<AttributeTranslatorForXmlImpl>(shared_from_this(), participatingFeatures);
}

std::unique_ptr<AttributeBytesListTranslator> DataModel::GetAttributeBytesListTranslator(int settingsFormat, int layout,
                                                                                         int oldestLayout)
{
    if (settingsFormat != DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS ||
        layout != DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT || oldestLayout != DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST) {
        T2_THROW(UnsupportedFeatureRequest, u"DataModelFeatureServices::GetAttributeBytesListTranslator",
                 u"formats %d, %d, %d: this library translates %d, %d, %d", settingsFormat, layout, oldestLayout,
                 DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS, DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT,
                 DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST);
    }
    return std::make_unique<AttributeBytesListTranslatorImpl>(shared_from_this());
}

// ---- CapabilityInterface -------------------------------------------------------------------------

bool DataModel::GetIntegerRange(const FeatureIdWithContext& feature, std::int32_t& minimum, std::int32_t& maximum) const
{
    const FeatureDefinition* definition = FindDefinition(feature);
    if (definition == nullptr || definition->type != FeatureType::Integer || !definition->hasRange) {
        return false;
    }
    minimum = definition->minimum;
    maximum = definition->maximum;
    return true;
}

void DataModel::AddFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context, bool available)
{
    FeatureDefinition* owner = definition_->Find(context);
    FeatureDefinition* container = owner != nullptr ? const_cast<FeatureDefinition*>(owner->ChildContainer()) : nullptr;
    if (container == nullptr) {
        T2_THROW(UnsupportedFeatureRequest, u"CapabilityInterface::AddFeatures",
                 u"context %s is not a collection of the data model", Describe(context));
    }
    for (const FeatureId& feature : features) {
        if (feature.GetNumber() == DataModelCodes::ROOT_FEATURE) {
            T2_THROW(InvalidArgument, u"CapabilityInterface::AddFeatures", u"the root feature %d cannot be added",
                     DataModelCodes::ROOT_FEATURE);
        }
        if (FeatureDefinition* existing = container->FindChild(feature.GetNumber())) {
            if (existing->available != available) {
                existing->available = available;
                NoteCapabilityChange(*existing, DataModelCodes::CHANGE_FEATURE_AVAILABILITY);
            }
            continue;
        }
        auto added = std::make_unique<FeatureDefinition>(feature, FeatureType::None, container);
        added->fromDataFile = false;
        added->persistent = false;
        added->available = available;
        FeatureDefinition& definition = container->AddChild(std::move(added));
        AddNodesForDefinition(definition);
        if (available) {
            NoteCapabilityChange(definition, DataModelCodes::CHANGE_FEATURE_AVAILABILITY);
        }
    }
    Settle();
}

void DataModel::AddPersistentFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context,
                                      bool persistent)
{
    FeatureDefinition* owner = definition_->Find(context);
    const FeatureDefinition* container = owner != nullptr ? owner->ChildContainer() : nullptr;
    if (container == nullptr) {
        T2_THROW(UnsupportedFeatureRequest, u"CapabilityInterface::AddPersistentFeatures",
                 u"context %s is not a collection of the data model", Describe(context));
    }
    for (const FeatureId& feature : features) {
        FeatureDefinition* definition = container->FindChild(feature.GetNumber());
        if (definition == nullptr) {
            T2_THROW(UnsupportedFeatureRequest, u"CapabilityInterface::AddPersistentFeatures",
                     u"feature %s is not in the data model; add it first",
                     Describe(FeatureIdWithContext(owner->GetPath(), feature)));
        }
        definition->persistent = persistent;
    }
}

void DataModel::SetIntegerRange(const FeatureIdWithContext& feature, std::int32_t minimum, std::int32_t maximum)
{
    FeatureDefinition& definition = RequireDefinition(feature, u"CapabilityInterface::SetIntegerRange");
    if (definition.type == FeatureType::None) {
        SetDefinitionType(definition, FeatureType::Integer);
    }
    if (definition.type != FeatureType::Integer) {
        T2_THROW(InvalidArgument, u"CapabilityInterface::SetIntegerRange",
                 u"feature %s is of type %s; only integers have a range", Describe(feature),
                 GetFeatureTypeName(definition.type));
    }
    if (minimum > maximum) {
        T2_THROW(InvalidArgument, u"CapabilityInterface::SetIntegerRange", u"feature %s: range %d to %d is empty",
                 Describe(feature), static_cast<int>(minimum), static_cast<int>(maximum));
    }
    if (definition.hasRange && definition.minimum == minimum && definition.maximum == maximum) {
        return;
    }
    definition.hasRange = true;
    definition.minimum = minimum;
    definition.maximum = maximum;
    NoteCapabilityChange(definition, DataModelCodes::CHANGE_FEATURE_VALUE);
    const auto clamp = [&](FeatureValue& value) {
        const std::int32_t number = std::get<std::int32_t>(value);
        value = std::clamp(number, minimum, maximum);
        return number != std::get<std::int32_t>(value);
    };
    clamp(definition.defaultValue);
    ForEachNode(definition, [&](SettingNode& node) {
        if (clamp(node.value)) {
            NoteChange(node);
        }
    });
    Settle();
}

void DataModel::ReplaceDisallowedValues(FeatureDefinition& definition)
{
    const auto allowed = [&](const FeatureValue& value) { return definition.AllowsOption(std::get<ValueId>(value)); };
    if (!allowed(definition.defaultValue)) {
        definition.defaultValue = definition.allowedValues.empty() ? ValueId() : definition.allowedValues.front();
    }
    if (definition.IsListItem()) {
        FeatureDefinition& list = *definition.parent;
        std::erase_if(list.defaultOptionItems, [&](const ValueId& value) { return !definition.AllowsOption(value); });
        ForEachNode(list, [&](SettingNode& node) {
            const auto before = node.items.size();
            std::erase_if(node.items, [&](const std::shared_ptr<SettingNode>& item) {
                if (allowed(item->value)) {
                    return false;
                }
                item->Detach();
                return true;
            });
            if (node.items.size() != before) {
                NoteChange(node);
            }
        });
        return;
    }
    ForEachNode(definition, [&](SettingNode& node) {
        if (!allowed(node.value)) {
            node.value = GetNodeDefault(node);
            if (!allowed(node.value)) {
                node.value = definition.defaultValue;
            }
            NoteChange(node);
        }
    });
}

void DataModel::AddAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature, bool append)
{
    FeatureDefinition& definition = RequireDefinition(feature, u"CapabilityInterface::AddAllowedValues");
    if (definition.type == FeatureType::None) {
        SetDefinitionType(definition, FeatureType::Option);
    }
    FeatureDefinition& target = definition.ValueDefinition();
    if (target.type != FeatureType::Option) {
        T2_THROW(InvalidArgument, u"CapabilityInterface::AddAllowedValues",
                 u"feature %s is of type %s; only options have allowed values", Describe(feature),
                 GetFeatureTypeName(definition.type));
    }
    const std::vector<ValueId> before = target.allowedValues;
    if (!append) {
        target.allowedValues.clear();
    }
    target.AddAllowedValues(values);
    if (target.allowedValues == before) {
        return;
    }
    NoteCapabilityChange(definition, DataModelCodes::CHANGE_FEATURE_VALUE);
    if (!append) {
        ReplaceDisallowedValues(target);
    }
    Settle();
}

bool DataModel::IsFeatureAvailable(const FeatureIdWithContext& feature, bool includeContext,
                                   bool includeSourceFeatures) const
{
    const FeatureDefinition* definition = FindDefinition(feature);
    if (definition == nullptr || definition == &definition_->Root()) {
        return false;
    }
    if (!includeSourceFeatures && !definition->fromDataFile) {
        return false;
    }
    return includeContext ? IsAvailableAlongPath(*definition) : definition->available;
}

ListOfValuesSettingsReference DataModel::GetAllowedValues(const FeatureIdWithContext& feature) const
{
    const FeatureDefinition* definition = FindDefinition(feature);
    if (definition == nullptr) {
        return {};
    }
    const FeatureDefinition& values = definition->ValueDefinition();
    if (values.type != FeatureType::Option) {
        return {};
    }
    return ListOfValuesSettingsReference(values.GetAllowedWithRunTimeValues());
}

// ---- ConstraintInterface and observers ----------------------------------------------------------------

void DataModel::AddConstraint(std::shared_ptr<const ConstraintMkIIDefinition> constraint)
{
    if (!constraint) {
        T2_THROW(InvalidArgumentNullPointer, u"ConstraintInterface::AddConstraint", u"the constraint is null");
    }
    if (constraint->GetConditions().empty()) {
        T2_THROW(InvalidArgument, u"ConstraintInterface::AddConstraint", u"constraint \"%s\" has no conditions",
                 constraint->GetOptions().GetName());
    }
    for (const ConstraintMkIICondition& condition : constraint->GetConditions()) {
        if (condition.GetComparison() != DataModelCodes::COMPARISON_EQUAL &&
            condition.GetComparison() != DataModelCodes::COMPARISON_NOT_EQUAL) {
            T2_THROW(InvalidArgument, u"ConstraintInterface::AddConstraint",
                     u"constraint \"%s\", feature %s: comparison %d is neither %d (equal) nor %d (not equal)",
                     constraint->GetOptions().GetName(), Describe(condition.GetFeature()), condition.GetComparison(),
                     static_cast<int>(DataModelCodes::COMPARISON_EQUAL),
                     static_cast<int>(DataModelCodes::COMPARISON_NOT_EQUAL));
        }
    }
    definition_->Constraints().push_back(std::move(constraint));
    currentChanged_ = true;
    Settle();
}

void DataModel::RegisterObserver(IObserver& observer, int settingsInstance, const FeatureIdWithContext& feature,
                                 int changeId, int priority)
{
    registry_.Register(observer, settingsInstance, feature, changeId, priority);
}

void DataModel::UnregisterObserver(IObserver& observer, int settingsInstance, const FeatureIdWithContext& feature,
                                   int changeId, int priority)
{
    registry_.Unregister(observer, settingsInstance, feature, changeId, priority);
}

// ---- attribute bytes ---------------------------------------------------------------------------------

namespace {

void AssignImported(SettingNode& node, const FeatureValue& value, const std::function<void(SettingNode&)>& noteChange)
{
    if (FeatureDefinition::SameValue(node.value, value) && node.specified) {
        return;
    }
    node.value = value;
    node.specified = true;
    noteChange(node);
}

}  // namespace

std::size_t DataModel::ImportSettings(const AttributeBytesIndexedList& settings)
{
    const std::shared_ptr<SettingNode> root = InstanceRoot(DataModelCodes::SETTINGS_INSTANCE_CURRENT);
    std::size_t skipped = 0;
    {
        // One mass set of its own, unless the caller's is running.
        ++massSetDepth_;
        struct MassSetScope {
            DataModel& model;
            ~MassSetScope() { --model.massSetDepth_; }
        } scope{*this};
        skipped = ImportCollection(*root, settings);
    }
    RaiseEvent(DataModelIds::EVENT_SETTINGS_IMPORTED);
    Settle();
    return skipped;
}

std::size_t DataModel::ImportCollection(SettingNode& collection, const AttributeBytesIndexedList& list)
{
    std::size_t skipped = 0;
    for (const AttributeBytesIndexedList::Item& item : list) {
        const std::uint32_t number = item.id.GetFeatureNumber();
        SettingNode* child = number <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())
                                 ? collection.FindChild(static_cast<int>(number))
                                 : nullptr;
        if (child == nullptr || !child->definition->persistent) {
            ++skipped;
            continue;
        }
        skipped += ImportValue(*child, item.value);
    }
    return skipped;
}

std::size_t DataModel::ImportValue(SettingNode& node, const AttributeBytesValue& value)
{
    FeatureDefinition& definition = *node.definition;
    const auto note = [this](SettingNode& changed) {
        MarkSpecifiedUp(changed);
        NoteChange(changed);
    };
    const auto assign = [&](const FeatureValue& imported) -> std::size_t {
        if (!IsAcceptable(definition, imported)) {
            return 1;
        }
        AssignImported(node, imported, note);
        return 0;
    };
    using Type = AttributeBytesValue::Type;
    switch (definition.type) {
        case FeatureType::Option:
            if (value.GetType() == Type::Option) {
                return assign(ValueId(static_cast<int>(value.GetOptionValue())));
            }
            if (value.GetType() == Type::NewValueId && !value.GetNewValueName().IsEmpty()) {
                return assign(RunTimeValueFor(definition, value.GetNewValueName()));
            }
            return 1;
        case FeatureType::Boolean:
            return value.GetType() == Type::Boolean ? assign(value.GetBooleanValue()) : 1;
        case FeatureType::Integer:
            return value.GetType() == Type::Integer ? assign(value.GetIntegerValue()) : 1;
        case FeatureType::String:
            return value.GetType() == Type::String ? assign(value.GetStringValue()) : 1;
        case FeatureType::Bytes:
            return value.GetType() == Type::DataBlob ? assign(value.GetDataBlobValue()) : 1;
        case FeatureType::Dimension:
            return value.GetType() == Type::Dimension ? assign(value.GetDimensionValue()) : 1;
        case FeatureType::DateTime:
            return value.GetType() == Type::DateTime ? assign(value.GetDateTimeValue()) : 1;
        case FeatureType::Resolution: {
            if (value.GetType() != Type::IndexedList) {
                return 1;
            }
            const auto& numbers = value.GetIndexedListValue();
            if (numbers.size() < 2 || numbers.size() > 3 ||
                std::any_of(numbers.begin(), numbers.end(),
                            [](const AttributeBytesValue& n) { return n.GetType() != Type::Integer; })) {
                return 1;
            }
            const int unit = numbers.size() == 3 ? numbers[2].GetIntegerValue() : Resolution::kDotsPerInch;
            return assign(Resolution(numbers[0].GetIntegerValue(), numbers[1].GetIntegerValue(), unit));
        }
        case FeatureType::ListOfFeatures: {
            std::size_t skipped = 0;
            if (value.GetType() == Type::List) {
                skipped = ImportCollection(node, value.GetListValue());
            } else if (value.GetType() == Type::PaperSize) {
                SettingNode* width = node.FindChild(DataModelIds::FEAT_MEDIA_WIDTH);
                SettingNode* length = node.FindChild(DataModelIds::FEAT_MEDIA_LENGTH);
                if (width == nullptr || length == nullptr || width->definition->type != FeatureType::Dimension ||
                    length->definition->type != FeatureType::Dimension) {
                    return 1;
                }
                AssignImported(*width, value.GetPaperWidth(), note);
                AssignImported(*length, value.GetPaperLength(), note);
            } else {
                return 1;
            }
            if (!node.specified) {
                node.specified = true;
                note(node);
            }
            return skipped;
        }
        case FeatureType::ListOfValues: {
            if (value.GetType() != Type::IndexedList || !definition.item) {
                return 1;
            }
            std::size_t skipped = 0;
            for (auto& item : node.items) {
                item->Detach();
            }
            node.items.clear();
            FeatureDefinition& itemDefinition = *definition.item;
            for (const AttributeBytesValue& entry : value.GetIndexedListValue()) {
                if (itemDefinition.type == FeatureType::Option) {
                    ValueId option;
                    if (entry.GetType() == Type::Option) {
                        option = ValueId(static_cast<int>(entry.GetOptionValue()));
                    } else if (entry.GetType() == Type::NewValueId && !entry.GetNewValueName().IsEmpty()) {
                        option = RunTimeValueFor(itemDefinition, entry.GetNewValueName());
                    } else {
                        ++skipped;
                        continue;
                    }
                    if (!itemDefinition.AllowsOption(option)) {
                        ++skipped;
                        continue;
                    }
                    node.CreateItem()->value = option;
                } else if (entry.GetType() == Type::List) {
                    auto created = node.CreateItem();
                    created->specified = true;
                    skipped += ImportCollection(*created, entry.GetListValue());
                } else {
                    ++skipped;
                }
            }
            node.specified = true;
            note(node);
            return skipped;
        }
        case FeatureType::None:
            break;
    }
    return 1;
}

AttributeBytesIndexedList DataModel::ExportSettings() const
{
    return ExportCollection(*InstanceRoot(DataModelCodes::SETTINGS_INSTANCE_CURRENT));
}

AttributeBytesIndexedList DataModel::ExportCollection(const SettingNode& collection) const
{
    AttributeBytesIndexedList list;
    for (const auto& [number, child] : collection.children) {
        if (!child->definition->persistent) {
            continue;
        }
        AttributeBytesValue value;
        if (ExportNode(*child, value)) {
            list.SetValue(AttributeBytesFeatureId(number), value);
        }
    }
    return list;
}

bool DataModel::ExportNode(const SettingNode& node, AttributeBytesValue& out) const
{
    if (!node.specified) {
        return false;
    }
    const FeatureDefinition& definition = *node.definition;
    const auto option = [](const FeatureDefinition& owner, const ValueId& value) {
        const auto number = static_cast<DataModelIds::tagValueEnum>(value.GetNumber());
        if (const FeatureDefinition::RunTimeValue* runTime = owner.FindRunTimeValue(value)) {
            return AttributeBytesValue::FromNewValueId(number, runTime->name);
        }
        return AttributeBytesValue::FromOption(number);
    };
    switch (definition.type) {
        case FeatureType::Option:
            out = option(definition, std::get<ValueId>(node.value));
            return true;
        case FeatureType::Boolean:
            out = AttributeBytesValue::FromBoolean(std::get<bool>(node.value));
            return true;
        case FeatureType::Integer:
            out = AttributeBytesValue::FromInteger(std::get<std::int32_t>(node.value));
            return true;
        case FeatureType::String:
            out = AttributeBytesValue::FromString(std::get<CXString>(node.value));
            return true;
        case FeatureType::Bytes:
            out = AttributeBytesValue::FromDataBlob(std::get<ByteBuffer>(node.value));
            return true;
        case FeatureType::Dimension:
            out = AttributeBytesValue::FromDimension(std::get<Dimension>(node.value));
            return true;
        case FeatureType::DateTime:
            out = AttributeBytesValue::FromDateTime(std::get<AttributeBytesDateTime>(node.value));
            return true;
        case FeatureType::Resolution: {
            const Resolution& resolution = std::get<Resolution>(node.value);
            out = AttributeBytesValue::FromIndexedList({AttributeBytesValue::FromInteger(resolution.GetX()),
                                                        AttributeBytesValue::FromInteger(resolution.GetY()),
                                                        AttributeBytesValue::FromInteger(resolution.GetUnit())});
            return true;
        }
        case FeatureType::ListOfFeatures:
            out = AttributeBytesValue::FromList(ExportCollection(node));
            return true;
        case FeatureType::ListOfValues: {
            std::vector<AttributeBytesValue> values;
            for (const auto& item : node.items) {
                if (item->definition->type == FeatureType::Option) {
                    values.push_back(option(*item->definition, std::get<ValueId>(item->value)));
                } else {
                    values.push_back(AttributeBytesValue::FromList(ExportCollection(*item)));
                }
            }
            out = AttributeBytesValue::FromIndexedList(std::move(values));
            return true;
        }
        case FeatureType::None:
            break;
    }
    return false;
}

void DataModel::ExportSourceAttributes(PersistentAttributes& document) const
{
    for (const auto& [source, lifetime] : sources_) {
        if (lifetime.expired()) {
            continue;
        }
        AttributeBytesNameSpacesId nameSpace;
        AttributeBytesIndexedList attributes;
        // The DocProp name space is the model's own; a source cannot replace it.
        if (source->GetPersistentAttributes(nameSpace, attributes) &&
            nameSpace != PersistentAttributes::GetDataModelDocPropNameSpaceId()) {
            document.SetAttributeBytesListForNameSpace(nameSpace, attributes);
        }
    }
}
