// DataModelFeatureServices: a data model's services for its settings, as a job, a data source
// (DataSource::AttachSettingsServices) or the plug-in uses them: the current settings, the support
// test, mass sets, events, value lists, the media handler and the translators. Owned by the data
// model; valid as long as it. Not safe for use by two threads at once.
#pragma once

#include "t2core/AttributeBytesListTranslator.h"
#include "t2core/AttributeTranslatorForXml.h"
#include "t2core/CapabilitiesNode.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesSettingsReference.h"
#include "t2util/FeatureIdWithContext.h"

#include <memory>
#include <vector>

class IObserver;
class MediaHandler;

class DataModelFeatureServices {
public:
    // slot 1: observer is to be told of event eventId (DataModelIds::EventIdEnum), with the
    // registration code (callers pass DataModelCodes::EVENT_REGISTRATION_CODE), as an
    // EventNotification. The model raises EVENT_SETTINGS_POPULATED once the population ends,
    // EVENT_SETTINGS_IMPORTED once stored settings are imported, EVENT_DEVICE_CONFIGURATION_CHANGED
    // when a current setting in FEAT_DEVICE_SETTINGS or FEAT_INSTALLED_TRAYS changes, and
    // EVENT_DEVICE_QUERY_STATE_CHANGED when FEAT_DEVICE_QUERY_STATE does; each is delivered once
    // the changes it comes with have been delivered. Registering again changes nothing.
    virtual void RegisterForEvents(IObserver& observer, int eventId, int code) = 0;
    // Ends such a registration; nothing happens when there is none.
    virtual void UnregisterForEvents(IObserver& observer, int eventId, int code) = 0;

    // slot 14: starts a mass set: changes of the settings are resolved against the constraints and
    // delivered to the observers once, when the outermost mass set ends. Mass sets nest.
    virtual void BeginMassSet() = 0;
    // slot 15: ends a mass set; without one, ExceptionInvalidArgument.
    virtual void EndMassSet() = 0;
    // True between BeginMassSet and its EndMassSet.
    virtual bool IsInMassSet() const = 0;

    // slot 18: true when the model has the feature (a path from the root); with
    // considerAvailability, only when it is available too.
    virtual bool IsFeatureSupported(const FeatureIdWithContext& feature, bool considerAvailability) const = 0;
    // What the model knows of the feature.
    virtual CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext& feature) const = 0;

    // slot 20: the root of the current settings (DataModelCodes::SETTINGS_INSTANCE_CURRENT).
    virtual ListOfFeaturesRef GetRootListOfFeatures() = 0;
    // The root of a settings instance: current or defaults; another throws ExceptionInvalidArgument.
    virtual ListOfFeaturesRef GetSettings(int settingsInstance) = 0;
    // slot 27: the option feature at a path in the current settings.
    virtual OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext& feature) = 0;

    // The values an option feature or option list allows (empty for a missing feature).
    virtual ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext& feature) const = 0;
    // Publishes allowed values of an option feature or option list, as
    // CapabilityInterface::AddAllowedValues does, and tells the observers.
    virtual void PublishAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature,
                                      bool append) = 0;

    // slot 42: the model's media handler.
    virtual MediaHandler& GetMediaHandler() = 0;
    // slot 68: the scope of the model's settings (DataModelCodes::SettingsScope).
    virtual int GetSettingsScope() const = 0;

    // The TPIF translator for a set of participating features (DataModelCodes::TPIF_PRINT_JOB or
    // TPIF_FAX_JOB; another throws ExceptionInvalidArgument); owned by the caller.
    virtual std::unique_ptr<AttributeTranslatorForXml> GetTpifTranslator(int participatingFeatures) = 0;
    // The attribute-bytes translator of the formats DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS,
    // ATTRIBUTE_LAYOUT_CURRENT and ATTRIBUTE_LAYOUT_OLDEST (others throw
    // ExceptionUnsupportedFeatureRequest); owned by the caller.
    virtual std::unique_ptr<AttributeBytesListTranslator> GetAttributeBytesListTranslator(int settingsFormat,
                                                                                          int layout,
                                                                                          int oldestLayout) = 0;

protected:
    ~DataModelFeatureServices() = default;
};

// The name some callers use for the same services.
using FeatureServices = DataModelFeatureServices;
