// MsFeatureManager: the settings accessor every hook and generator uses for the DEVMODE's MS
// features. A MsDevmodeValueMapper that owns its DEVMODE access object (and its own application
// feature services when its creator gives none), it adds the direction from the DEVMODE to a data
// model. Handed to a data model as a data source and observer, it declares the MS features with
// their allowed values and defaults, adds one constraint, follows changes of the copy count and of
// the tray, and writes the DEVMODE's current values into the data model on request.
//
// A manager lives for one call and is used by one thread.
#pragma once

#include "msdevmode/MsDevmodeValueMapper.h"

#include "platform/PrintOem.h"
#include "platform/WinTypes.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2util/DataSource.h"
#include "t2util/Dimension.h"
#include "t2util/IObserver.h"

#include <memory>

class DataModelObserverInterfaces;
class MediaHandler;
class SourceDataIntegratorInterfaces;

class MsFeatureManager : public MsDevmodeValueMapper, public DataSource, public IObserver {
public:
    // Takes ownership of access (not null). Without services it makes its own
    // ApplicationFeatureServices over the settings reader and the printer, and owns it.
    MsFeatureManager(HANDLE printer, std::unique_ptr<MsDevmodeBase> access, XDevmode* settings,
                     ApplicationFeatureServices* services);
    // Deletes the owned application feature services, then the access object.
    ~MsFeatureManager() override;

    // Slot 14: the DEVMODE's current values into the data model, inside an execution context that
    // names this operation. kind 1 writes only orientation, scale, resolution and the paper.
    virtual void SetCurrentMsPublicAndPrivateDmSettingsInDataModel(DataModelFeatureServices& services, int kind);

    // Data source, slot 2: follows the copy count of the capabilities while the sources integrate.
    void RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers) override;
    // Slot 4: declares the MS features, their allowed values and defaults, and the constraint.
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override;
    // Slot 6: ends the copy-count registration and follows the current settings' tray instead.
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    // Slot 8: keeps the data model's feature services.
    void AttachSettingsServices(DataModelFeatureServices& services) override;
    // Slot 9: ends the tray registration.
    void UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    // Slot 11: adds nothing.
    void Dump(CXString& text) const override;
    using IObserver::Dump;

    // Observer: a copy-count range change of the capabilities sets the ranges of copies (1 to 9999
    // at most) and scale (10 to 400); a change of the current tray ends the tray registration and
    // writes the DEVMODE's bin into the data model once.
    void HandleNotificationBundle(const Notification& notification) override;

    // DEVMODE to data model (the work of slot 14), between a mass set's begin and end.
    void SetMsFeatureValuesInDataModel(DataModelFeatureServices& services, int kind);
    // The DEVMODE's paper into a settings list (the current or the defaults instance): the best of
    // the page sizes the media handler finds for the paper fields, else the data model's own size when
    // it still matches, else the best match for the dimensions. Nothing is written when the media
    // handler finds no candidate.
    void SetMsPaperSizeInDataModel(const ListOfFeaturesRef& settings, MediaHandler& media);
    // The DEVMODE's bin into the data model's tray.
    void SetMsInputTrayInDataModel(DataModelFeatureServices& services);
    // The MS features' defaults into the integrator's settings, the paper included.
    void SetMsFeatureDefaultsInDataModel(SourceDataIntegratorInterfaces& integrator);
    // The booklet constraint against negative image, when the data model has negative image.
    void AddMsConstraintsToDataModel(SourceDataIntegratorInterfaces& integrator);

    // What the manager keeps and owns.
    SourceDataIntegratorInterfaces* GetIntegrator() const { return integrator_; }
    DataModelFeatureServices* GetDataModelFeatureServices() const { return featureServices_; }
    ApplicationFeatureServices* GetOwnedApplicationFeatureServices() const { return ownedServices_.get(); }

private:
    SourceDataIntegratorInterfaces* integrator_ = nullptr;
    DataModelFeatureServices* featureServices_ = nullptr;
    // The registration interfaces of slot 6, through which a tray notification ends its registration.
    DataModelObserverInterfaces* observers_ = nullptr;
    std::unique_ptr<MsDevmodeBase> ownedAccess_;
    std::unique_ptr<ApplicationFeatureServices> ownedServices_;
};

// Makes the settings accessor over the settings reader's DEVMODE into owner: through the core
// driver's IPrintCoreHelper when there is one (mode 3: the core's current DEVMODE), else by offsets
// into the core driver's private part. services (not owned) may be null. A null settings reader
// throws ExceptionInvalidArgumentNullPointer; the access objects' exceptions pass through.
void CreateMsFeatureManager(std::unique_ptr<MsFeatureManager>& owner, HANDLE printer, XDevmode* settings, int mode,
                            IPrintCoreHelper* helper, ApplicationFeatureServices* services);
