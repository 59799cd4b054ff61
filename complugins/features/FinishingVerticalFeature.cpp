#include "features/FinishingVerticalFeature.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/DataModelServices.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/FinisherDatabase.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2core/NotificationBundle.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"

#include <span>
#include <optional>

using namespace DataModelIds;

namespace {

constexpr int kCurrent = SETTINGS_INSTANCE_CURRENT;
constexpr int kValueChange = CHANGE_FEATURE_VALUE;
constexpr int kPriority = PRIORITY_FINISHING;

// The staple availability is declared at the top level, under the root.
const FeatureIdWithContext kRoot{FeatureId(ROOT_FEATURE)};
const FeatureIdWithContext kStapler{FeatureId(ROOT_FEATURE), FeatureId(FEAT_STAPLER)};
const FeatureIdWithContext kFinishing{FeatureId(FEAT_FINISHING)};
const FeatureIdWithContext kDestination{FeatureId(FEAT_OUTPUT_DESTINATION)};
const FeatureIdWithContext kFinisher{FeatureId(FEAT_DEVICE_SETTINGS), FeatureId(FEAT_INSTALLED_FINISHER)};
const FeatureIdWithContext kFinisherConfiguration{FeatureId(FEAT_DEVICE_SETTINGS),
                                                  FeatureId(FEAT_FINISHER_CONFIGURATION)};

struct Range {
    int first;
    int last;
};

// The installed-finisher values whose finisher staples (values of the maker's finisher list).
constexpr Range kStaplingFinishers[] = {
    {7793, 7799},   {7803, 7805},   {7807, 7812},   {7815, 7815},   {7817, 7817},   {7820, 7820},   {7822, 7822},
    {7824, 7825},   {7827, 7829},   {7864, 7866},   {7872, 7872},   {7874, 7875},   {7942, 7942},   {7944, 7944},
    {7946, 7948},   {7951, 7951},   {7956, 7963},   {8886, 8893},   {8895, 8898},   {9890, 9890},   {10287, 10289},
    {10292, 10293}, {10341, 10342}, {10609, 10609}, {11015, 11016}, {11059, 11060}, {11184, 11192},
};

// The finishing values that staple (FEAT_FINISHING), for the finisher that staples only what the
// choices offer.
constexpr Range kStapleChoices[] = {{6254, 6265}, {6285, 6285}, {6291, 6298}};

bool InRanges(std::span<const Range> ranges, int value)
{
    for (const Range& range : ranges)
        if (value >= range.first && value <= range.last)
            return true;
    return false;
}

}  // namespace

FinishingVerticalFeature::FinishingVerticalFeature() = default;

FinishingVerticalFeature::~FinishingVerticalFeature() = default;

CapabilityInterface* FinishingVerticalFeature::Capabilities() const
{
    return integrator_ != nullptr ? &integrator_->GetCapabilityInterface() : nullptr;
}

const ProductData* FinishingVerticalFeature::Product()
{
    if (!productData_ && Printer::IsValidHandle(printer_))
        productData_ = ProductDataFile::LoadForPrinter(printer_);
    return productData_.get();
}

void FinishingVerticalFeature::AttachSettingsServices(DataModelFeatureServices& services)
{
    services_ = &services;
}

void FinishingVerticalFeature::RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    observers.RegisterObserver(*this, kCurrent, kFinisher, kValueChange, kPriority);
    observers.RegisterObserver(*this, kCurrent, kFinishing, kValueChange, kPriority);
    observers.RegisterObserver(*this, kCurrent, kDestination, kValueChange, kPriority);
}

void FinishingVerticalFeature::UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces&) {}

bool FinishingVerticalFeature::GetPersistentAttributes(AttributeBytesNameSpacesId&, AttributeBytesIndexedList&)
{
    return false;
}

void FinishingVerticalFeature::IntegrateSourceData(SourceDataIntegratorInterfaces& integrator)
{
    integrator_ = &integrator;
    CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
    capabilities.AddFeatures({FeatureId(FEAT_STAPLER)}, kRoot, true);
    capabilities.AddAllowedValues({ValueId(VAL_STAPLER_INSTALLED), ValueId(VAL_STAPLER_NOT_INSTALLED)}, kStapler, true);
    ListOfFeaturesRef settings = integrator.GetSettings();
    SetOptionValue(settings);
}

void FinishingVerticalFeature::SetOptionValue(ListOfFeaturesRef& settings)
{
    CapabilityInterface* capabilities = Capabilities();
    if (capabilities != nullptr && capabilities->IsFeatureAvailable(kStapler, true, true))
        settings.GetOptionFeature(FeatureId(FEAT_STAPLER)).SetValue(ValueId(VAL_STAPLER_NOT_INSTALLED));
}

void FinishingVerticalFeature::HandleNotificationBundle(const Notification& notification)
{
    const NotificationBundle* bundle = notification.AsNotificationBundle();
    if (bundle == nullptr)
        return;
    bool updateStaple = false;
    for (const auto& item : *bundle) {
        const FeatureChangeNotification* change = item ? item->AsFeatureChangeNotification() : nullptr;
        if (change == nullptr || change->GetSettingsInstance() != kCurrent || change->GetChangeId() != kValueChange)
            continue;
        const FeatureId feature = change->GetOriginallyRegisteredSetting().GetFeatureId();
        if (feature == FeatureId(FEAT_INSTALLED_FINISHER))
            PruneFinisherOptions();
        if (feature == FeatureId(FEAT_INSTALLED_FINISHER) || feature == FeatureId(FEAT_FINISHING) ||
            feature == FeatureId(FEAT_OUTPUT_DESTINATION))
            updateStaple = true;
    }
    if (updateStaple && services_ != nullptr) {
        ListOfFeaturesRef current = services_->GetSettings(kCurrent);
        UpdateStapleFromDestination(current);
    }
}

void FinishingVerticalFeature::UpdateStapleFromDestination(ListOfFeaturesRef& current)
{
    CapabilityInterface* capabilities = Capabilities();
    if (capabilities == nullptr || !capabilities->IsFeatureAvailable(kStapler, true, true))
        return;
    bool allowed = false;
    if (capabilities->GetAllowedValues(kStapler).Contains(ValueId(VAL_STAPLER_INSTALLED))) {
        const ValueId finisher = current.GetOptionFeature(kFinisher).GetValue();
        std::optional<ValueId> destination;
        if (services_ == nullptr || services_->IsFeatureSupported(kDestination, true))
            destination = current.GetOptionFeature(kDestination).GetValue();
        const bool refused = destination && (*destination == ValueId(VAL_OUTPUT_DESTINATION_TOP_TRAY) ||
                                             *destination == ValueId(VAL_OUTPUT_DESTINATION_FACE_UP));
        if (!refused)
            allowed = DestinationAllowsStapling(finisher);
    }
    current.GetOptionFeature(FeatureId(FEAT_STAPLER))
        .SetValue(ValueId(allowed ? VAL_STAPLER_INSTALLED : VAL_STAPLER_NOT_INSTALLED));
}

bool FinishingVerticalFeature::DestinationAllowsStapling(const ValueId& finisher) const
{
    if (finisher == ValueId(VAL_FINISHER_SHARED_STAPLE)) {
        CapabilityInterface* capabilities = Capabilities();
        if (capabilities == nullptr)
            return false;
        const ListOfValuesSettingsReference offered = capabilities->GetAllowedValues(kFinishing);
        for (const ValueId& value : offered.GetValues())
            if (InRanges(kStapleChoices, value.GetNumber()))
                return true;
        return false;
    }
    return InRanges(kStaplingFinishers, finisher.GetNumber());
}

void FinishingVerticalFeature::PruneFinisherOptions()
{
    if (services_ == nullptr)
        return;
    ListOfFeaturesRef current = services_->GetSettings(kCurrent);
    std::optional<ValueId> destination;
    if (services_->IsFeatureSupported(kDestination, true))
        destination = current.GetOptionFeature(kDestination).GetValue();

    // Without a printer there is no product to ask.
    if (!Printer::IsValidHandle(printer_))
        return;
    const CXString productId = Printer(printer_).GetPrinterProductUniqueIdFromIniFile();
    if (productId == CXString(u"PM11"))
        return;
    const ProductData* product = Product();
    if (product == nullptr)
        return;
    if (productId == CXString(u"PM12") &&
        (!destination || product->GetModelName() != destination->GetDisplayString()))
        return;

    bool configured = false;
    std::optional<ValueId> configuration;
    if (services_->IsFeatureSupported(kFinisherConfiguration, true)) {
        const OptionFeatureRef setting = current.GetOptionFeature(kFinisherConfiguration);
        configured = setting.IsSpecified();
        if (configured)
            configuration = setting.GetValue();
    }

    const std::unique_ptr<FinisherDatabase> database = DelayImports::DataModelLibrary().Models().CreateFinisherDatabase();
    database->initialize(*product);
    const FinisherDBEntry* entry = database->getFinisher(current.GetOptionFeature(kFinisher).GetValue());
    if (entry == nullptr || entry->doesSupportValue(ValueId(VAL_BOOKLET_FOLD_STAPLE)))
        return;
    if (configuration != ValueId(VAL_FINISHER_CONFIGURATION_BASIC) && configured)
        return;
    if (!services_->IsFeatureSupported(kFinishing, false))
        return;
    const ListOfValuesRef choices = current.GetListOfValues(kFinishing);
    for (std::size_t i = choices.GetNumItems(); i > 0; --i) {
        if (choices.GetOptionItem(i - 1).GetValue() == ValueId(VAL_BOOKLET_FOLD_STAPLE))
            choices.DeleteItem(i - 1);
    }
}
