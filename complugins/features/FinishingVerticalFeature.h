// FinishingVerticalFeature: keeps two finishing settings of a data model in line with the printer's
// installed finisher: the staple availability (FEAT_STAPLER: installed or not), recomputed when the
// finisher, the finishing choices or the output destination change; and the finishing choices
// (FEAT_FINISHING), which lose the booklet fold-and-staple value when the finisher cannot do it.
//
// One object per PDEV, given its printer at EnablePDEV. It is a data source and observer of the
// data model that registers it; the plug-in itself registers it with none. Each step that needs
// an interface the data model has not handed over yet is skipped.
#pragma once

#include "t2util/DataSource.h"
#include "t2util/IObserver.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"

#include "platform/WinTypes.h"

#include <memory>

class CapabilityInterface;
class ListOfFeaturesRef;

class FinishingVerticalFeature : public IObserver, public DataSource {
public:
    FinishingVerticalFeature();
    ~FinishingVerticalFeature() override;
    FinishingVerticalFeature(const FinishingVerticalFeature&) = delete;
    FinishingVerticalFeature& operator=(const FinishingVerticalFeature&) = delete;

    // The printer the PDEV was enabled for; INVALID_HANDLE_VALUE until then.
    void SetPrinterHandle(HANDLE printer) { printer_ = printer; }
    HANDLE GetPrinterHandle() const { return printer_; }

    // IObserver: a bundle with changes of the finisher, the finishing choices or the output
    // destination in the current settings; a finisher change prunes the choices at once, and the
    // staple availability is recomputed once after the bundle.
    void HandleNotificationBundle(const Notification& notification) override;

    // DataSource: declares the staple availability (available or not), set to "not installed" in
    // the defaults; registers for the finisher, the finishing choices and the output destination.
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override;
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    void AttachSettingsServices(DataModelFeatureServices& services) override;
    // The feature never unregisters: its registrations end with it.
    void UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override;
    bool GetPersistentAttributes(AttributeBytesNameSpacesId& nameSpaceId, AttributeBytesIndexedList& attributes) override;

    // FEAT_STAPLER := not installed in the settings, when the data model offers it.
    void SetOptionValue(ListOfFeaturesRef& settings);
    // Removes the booklet fold-and-staple choice when the installed finisher cannot do it (see the
    // finisher database of the product).
    void PruneFinisherOptions();
    // FEAT_STAPLER := installed when the destination and the finisher allow stapling, else not.
    void UpdateStapleFromDestination(ListOfFeaturesRef& current);
    // Whether a sheet can be stapled at the installed finisher of that value.
    bool DestinationAllowsStapling(const ValueId& finisher) const;

private:
    // The capability interface of the integrator; null before IntegrateSourceData.
    CapabilityInterface* Capabilities() const;
    // The product data of the printer, read on first use; null without a printer.
    const ProductData* Product();

    HANDLE printer_ = INVALID_HANDLE_VALUE;
    DataModelFeatureServices* services_ = nullptr;
    SourceDataIntegratorInterfaces* integrator_ = nullptr;
    std::unique_ptr<ProductData> productData_;
};
