#include "msdevmode/MsFeatureManager.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsDevmodeTables.h"
#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"
#include "msdevmode/MsDevmodeUsingReverseEngineering.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/ConstraintInterface.h"
#include "t2core/ConstraintMkIIDefinition.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/MediaHandler.h"
#include "t2core/NotificationBundle.h"
#include "t2core/PageSize.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"
#include "t2util/ExecutionContext.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr int kAllowedCopiesMaximum = 9999;
constexpr int kScaleMinimum = 10;
constexpr int kScaleMaximum = 400;
constexpr int kScaleDefault = 100;
constexpr int kLastStandardPaper = 118;

// The paths the manager follows (functions rather than statics: the module keeps its statics few
// and in a fixed order).
FeatureIdWithContext CopyCountPath()
{
    return FeatureIdWithContext{FEAT_COPY_COUNT};
}

FeatureIdWithContext TrayPath()
{
    return FeatureIdWithContext{FEAT_MEDIA, FEAT_INPUT_TRAY};
}

FeatureIdWithContext PaperPath(FeatureId paper, std::initializer_list<FeatureId> inside)
{
    FeatureIdWithContext path{paper, FEAT_MEDIA};
    for (const FeatureId& feature : inside)
        path.PushFeature(feature);
    return path;
}

// Two lengths are the same when they round to the same whole millimetre.
bool IsEquivalent(const Dimension& a, const Dimension& b)
{
    return a.GetIntValue(Dimension::Millimeter) == b.GetIntValue(Dimension::Millimeter);
}

// A feature's value in the settings list, or its default when the list is the defaults instance.
template <typename Ref>
auto ReadValue(const Ref& ref, bool defaults)
{
    return defaults ? ref.GetDefaultValue() : ref.GetValue();
}

// Ends a mass set however the writes inside it end, so that a failed write does not leave the data
// model holding back its notifications for good.
class MassSet {
public:
    explicit MassSet(DataModelFeatureServices& services) : services_(services) { services_.BeginMassSet(); }
    // Only reached without End() while a write's exception unwinds: that exception is the one to
    // report, so a failure to end the mass set is dropped.
    ~MassSet()
    {
        if (!ended_) {
            try {
                services_.EndMassSet();
            } catch (...) {
            }
        }
    }
    MassSet(const MassSet&) = delete;
    MassSet& operator=(const MassSet&) = delete;
    void End()
    {
        ended_ = true;
        services_.EndMassSet();
    }

private:
    DataModelFeatureServices& services_;
    bool ended_ = false;
};

}  // namespace

MsFeatureManager::MsFeatureManager(HANDLE printer, std::unique_ptr<MsDevmodeBase> access, XDevmode* settings,
                                   ApplicationFeatureServices* services)
    : MsDevmodeValueMapper(access.get(), settings, services), ownedAccess_(std::move(access))
{
    if (services == nullptr) {
        ownedServices_ = std::make_unique<ApplicationFeatureServices>(nullptr, nullptr, settings, printer, nullptr);
        SetApplicationFeatureServicesBase(ownedServices_.get());
    }
}

MsFeatureManager::~MsFeatureManager()
{
    ownedServices_.reset();
    ownedAccess_.reset();
}

void MsFeatureManager::SetCurrentMsPublicAndPrivateDmSettingsInDataModel(DataModelFeatureServices& services, int kind)
{
    const BasicExecutionContext context(EXECUTION_CONTEXT_DEVMODE_TO_DATA_MODEL, __FILE__,
                                        u"MsFeatureManager::SetCurrentMsPublicAndPrivateDmSettingsInDataModel",
                                        __LINE__, 0, CXString());
    const ExecutionContextLifetime lifetime(context);
    SetMsFeatureValuesInDataModel(services, kind);
}

void MsFeatureManager::SetMsFeatureValuesInDataModel(DataModelFeatureServices& services, int kind)
{
    const ListOfFeaturesRef root = services.GetRootListOfFeatures();
    MassSet massSet(services);

    const std::vector<MsFeatureTableEntry> rows = GetDevmodeAccess()->GetFeatureTable();
    for (const MsFeatureTableEntry& row : rows) {
        if (row.generic == 0 || row.reserved != 0)
            continue;
        if (kind == 1 && row.type != FEAT_MS_ORIENTATION && row.type != FEAT_MS_SCALE && row.type != FEAT_MS_RESOLUTION)
            continue;
        const FeatureId feature(row.type);
        if (MsDevmodeTables::IsIntegerType(row.type))
            root.GetIntegerFeature(feature).SetValue(GetMsIntegerFeatureValue(row.type));
        else
            root.GetOptionFeature(feature).SetValue(ValueId(GetMsOptionFeatureValue(row.type)), true);
    }

    SetMsPaperSizeInDataModel(root, services.GetMediaHandler());

    if (kind != 1) {
        SetMsInputTrayInDataModel(services);
        const OptionFeatureRef sides =
            services.GetOptionFeatureByContext(FeatureIdWithContext(FeatureId(FEAT_SIDES_IMAGED)));
        const MsDevmodeBase& access = *GetDevmodeAccess();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(access.GetDevmode());
        const bool duplexKnown =
            bytes != nullptr && LittleEndian::ReadI16(bytes, access.GetDevmodeLength(), DevModeOffset::Duplex) != -1;
        if (sides.IsSpecified() && duplexKnown)
            sides.SetValue(ValueId(GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED)), true);
    }
    massSet.End();
}

void MsFeatureManager::SetMsInputTrayInDataModel(DataModelFeatureServices& services)
{
    const int bin = GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE);
    const ValueId tray = services.GetMediaHandler().GetTrayValueId(bin);
    services.GetRootListOfFeatures().GetOptionFeature(TrayPath()).SetValue(tray, true);
}

void MsFeatureManager::SetMsPaperSizeInDataModel(const ListOfFeaturesRef& settings, MediaHandler& media)
{
    const bool defaults = settings.GetSettingsInstance() == SETTINGS_INSTANCE_DEFAULTS;

    const int paperSize = GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE);
    const Dimension width(GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH), Dimension::TenthMillimeter);
    const Dimension length(GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH), Dimension::TenthMillimeter);
    const CXString formName = GetDevmodeFormName();
    const MsDevmodeBase& access = *GetDevmodeAccess();
    const DWORD fields = LittleEndian::ReadU32(reinterpret_cast<const std::uint8_t*>(access.GetDevmode()),
                                               access.GetDevmodeLength(), DevModeOffset::Fields);

    // One query, by what the DEVMODE says most precisely.
    std::vector<PageSize> candidates;
    bool namesCount = false;
    if ((fields & DM_PAPERSIZE) != 0 && paperSize >= 1 && paperSize <= kLastStandardPaper) {
        candidates = media.GetPageSizes(paperSize, false);
    } else if ((fields & DM_FORMNAME) != 0) {
        candidates = media.GetPageSizes(formName);
        namesCount = true;
    } else if ((fields & DM_PAPERWIDTH) != 0 && (fields & DM_PAPERLENGTH) != 0) {
        candidates = media.GetPageSizes(width, length, true, true);
    } else if ((fields & DM_PAPERSIZE) != 0) {
        candidates = media.GetPageSizes(paperSize, false);
    } else {
        candidates = media.GetPageSizes(formName);
    }

    const PageSize* chosen = nullptr;
    int best = 0;
    for (const PageSize& candidate : candidates) {
        int points = candidate.GetMsId() == paperSize ? 1 : 0;
        if (IsEquivalent(candidate.GetWidth(), width) && IsEquivalent(candidate.GetLength(), length))
            ++points;
        if (namesCount && candidate.GetMsFormName().Compare(formName) == 0)
            ++points;
        if (points > best) {
            best = points;
            chosen = &candidate;
        }
    }

    const OptionFeatureRef documentPageSize =
        settings.GetOptionFeature(PaperPath(FEAT_DOCUMENT_PAPER, {FEAT_PAGE_SIZE}));
    const DimensionFeatureRef documentWidth =
        settings.GetDimensionFeature(PaperPath(FEAT_DOCUMENT_PAPER, {FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH}));
    const DimensionFeatureRef documentLength =
        settings.GetDimensionFeature(PaperPath(FEAT_DOCUMENT_PAPER, {FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH}));

    PageSize page;
    if (chosen != nullptr) {
        page = *chosen;
    } else if (candidates.empty()) {
        return;
    } else if (IsEquivalent(ReadValue(documentWidth, defaults), width) &&
               IsEquivalent(ReadValue(documentLength, defaults), length)) {
        page = media.GetPageSize(ReadValue(documentPageSize, defaults));
    } else {
        page = media.GetBestMatchPageSize(width, length, ValueId(), true, &candidates);
    }

    documentWidth.SetValue(page.GetWidth());
    documentLength.SetValue(page.GetLength());
    if (ReadValue(documentPageSize, defaults).GetValueEnum() == VAL_PAGE_SIZE_CUSTOM)
        settings.GetListOfFeatures(PaperPath(FEAT_DOCUMENT_PAPER, {FEAT_MEDIA_SIZE})).SetIsSpecified(false);
    else
        documentPageSize.SetValue(page.GetValueId(), true);

    // No scaling and no page size of its own: the output paper follows the document paper.
    const OptionFeatureRef scaling = settings.GetOptionFeature(FeatureId(FEAT_SCALING));
    const OptionFeatureRef mediaPageSize = settings.GetOptionFeature(FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE});
    if (ReadValue(scaling, defaults).GetValueEnum() == VAL_SCALING_NONE &&
        ReadValue(mediaPageSize, defaults).IsUnspecified()) {
        const OptionFeatureRef outputPageSize =
            settings.GetOptionFeature(PaperPath(FEAT_OUTPUT_PAPER, {FEAT_PAGE_SIZE}));
        outputPageSize.SetValue(ReadValue(outputPageSize, defaults));
        settings.GetDimensionFeature(PaperPath(FEAT_OUTPUT_PAPER, {FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH}))
            .SetValue(page.GetWidth());
        settings.GetDimensionFeature(PaperPath(FEAT_OUTPUT_PAPER, {FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH}))
            .SetValue(page.GetLength());
        const bool specified =
            settings.GetListOfFeatures(PaperPath(FEAT_DOCUMENT_PAPER, {FEAT_MEDIA_SIZE})).IsSpecified();
        settings.GetListOfFeatures(PaperPath(FEAT_OUTPUT_PAPER, {FEAT_MEDIA_SIZE})).SetIsSpecified(specified);
    }
}

void MsFeatureManager::RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers)
{
    observers.RegisterObserver(*this, SETTINGS_INSTANCE_CAPABILITIES, CopyCountPath(), CHANGE_FEATURE_VALUE,
                               PRIORITY_FEATURE_DEFAULTS);
}

void MsFeatureManager::IntegrateSourceData(SourceDataIntegratorInterfaces& integrator)
{
    integrator_ = &integrator;
    CapabilityInterface& capabilities = integrator.GetCapabilityInterface();
    const std::vector<MsFeatureTableEntry>& rows = GetDevmodeAccess()->GetFeatureTable();

    std::vector<FeatureId> features;
    for (const MsFeatureTableEntry& row : rows) {
        if (row.generic != 0)
            features.emplace_back(row.type);
    }
    const FeatureIdWithContext root{FeatureId(ROOT_FEATURE)};
    capabilities.AddFeatures(features, root, true);
    capabilities.AddPersistentFeatures(features, root, true);

    for (const MsFeatureTableEntry& row : rows) {
        if (row.generic == 0 || MsDevmodeTables::IsIntegerType(row.type) || row.valueTable.empty())
            continue;
        std::vector<ValueId> values;
        values.reserve(row.valueTable.size());
        for (const MsDmValueRow& value : row.valueTable)
            values.emplace_back(value.valueEnum);
        capabilities.AddAllowedValues(values, FeatureIdWithContext(FeatureId(row.type)), true);
    }

    SetMsFeatureDefaultsInDataModel(integrator);
    AddMsConstraintsToDataModel(integrator);
}

void MsFeatureManager::SetMsFeatureDefaultsInDataModel(SourceDataIntegratorInterfaces& integrator)
{
    const ListOfFeaturesRef settings = integrator.GetSettings();
    for (const MsFeatureTableEntry& row : GetDevmodeAccess()->GetFeatureTable()) {
        if (row.generic == 0)
            continue;
        const FeatureId feature(row.type);
        if (MsDevmodeTables::IsIntegerType(row.type))
            settings.GetIntegerFeature(feature).SetValue(row.type == FEAT_MS_SCALE ? kScaleDefault : 1);
        else if (!row.valueTable.empty())
            settings.GetOptionFeature(feature).SetValue(ValueId(row.valueTable.front().valueEnum));
    }
    const bool color = settings.GetBooleanFeature(FeatureId(FEAT_COLOR_CAPABLE)).GetDefaultValue();
    settings.GetOptionFeature(FeatureId(FEAT_MS_COLOR_MODE))
        .SetValue(ValueId(color ? VAL_COLOR_MODE_COLOR : VAL_COLOR_MODE_MONOCHROME));
    SetMsPaperSizeInDataModel(settings, integrator.GetMediaHandler());
}

void MsFeatureManager::AddMsConstraintsToDataModel(SourceDataIntegratorInterfaces& integrator)
{
    const FeatureIdWithContext negative{FEAT_MS_PS_NEGATIVE_IMAGE};
    if (!integrator.GetCapabilityInterface().IsFeatureAvailable(negative, true, true))
        return;
    // Booklets are not printed as negative images: with a booklet, negative image is off.
    std::vector<ConstraintMkIICondition> conditions;
    conditions.emplace_back(FeatureIdWithContext{FEAT_BOOKLET}, COMPARISON_EQUAL, FeatureValue(true));
    conditions.emplace_back(negative, COMPARISON_EQUAL, FeatureValue(ValueId(VAL_NEGATIVE_OFF)));
    integrator.GetConstraintInterface().AddConstraint(
        std::make_shared<const ConstraintMkIIDefinition>(std::move(conditions), ConstraintMkIIOptions()));
}

void MsFeatureManager::RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    observers_ = &observers;
    observers.UnregisterObserver(*this, SETTINGS_INSTANCE_CAPABILITIES, CopyCountPath(), CHANGE_FEATURE_VALUE,
                                 PRIORITY_FEATURE_DEFAULTS);
    observers.RegisterObserver(*this, SETTINGS_INSTANCE_CURRENT, TrayPath(), CHANGE_FEATURE_VALUE,
                               PRIORITY_TRAY_SETTINGS);
}

void MsFeatureManager::AttachSettingsServices(DataModelFeatureServices& services)
{
    featureServices_ = &services;
}

void MsFeatureManager::UnregisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    observers.UnregisterObserver(*this, SETTINGS_INSTANCE_CURRENT, TrayPath(), CHANGE_FEATURE_VALUE,
                                 PRIORITY_TRAY_SETTINGS);
}

void MsFeatureManager::Dump(CXString&) const {}

void MsFeatureManager::HandleNotificationBundle(const Notification& notification)
{
    const NotificationBundle* bundle = notification.AsNotificationBundle();
    if (bundle == nullptr)
        return;
    for (const auto& item : *bundle) {
        const FeatureChangeNotification* change = item ? item->AsFeatureChangeNotification() : nullptr;
        if (change == nullptr)
            continue;
        if (change->GetSettingsInstance() == SETTINGS_INSTANCE_CAPABILITIES &&
            change->GetChangedSetting().GetFeatureId() == FeatureId(FEAT_COPY_COUNT)) {
            if (integrator_ == nullptr)
                continue;
            CapabilityInterface& capabilities = integrator_->GetCapabilityInterface();
            std::int32_t minimum = 0;
            std::int32_t maximum = 0;
            const bool known = capabilities.GetIntegerRange(CopyCountPath(), minimum, maximum);
            if (!known || minimum <= 0)
                minimum = 1;
            if (!known || maximum <= 0 || maximum > kAllowedCopiesMaximum)
                maximum = kAllowedCopiesMaximum;
            // A range that starts above the cap would be empty.
            minimum = std::min(minimum, maximum);
            // Only the features the manager declared have a range to set.
            if (GetDevmodeAccess()->IsMsFeatureInTable(FEAT_MS_COPIES))
                capabilities.SetIntegerRange(FeatureIdWithContext{FEAT_MS_COPIES}, minimum, maximum);
            if (GetDevmodeAccess()->IsMsFeatureInTable(FEAT_MS_SCALE))
                capabilities.SetIntegerRange(FeatureIdWithContext{FEAT_MS_SCALE}, kScaleMinimum, kScaleMaximum);
        } else if (change->GetSettingsInstance() == SETTINGS_INSTANCE_CURRENT) {
            if (observers_ != nullptr)
                observers_->UnregisterObserver(*this, SETTINGS_INSTANCE_CURRENT, TrayPath(), CHANGE_FEATURE_VALUE,
                                               PRIORITY_TRAY_SETTINGS);
            if (featureServices_ != nullptr)
                SetMsInputTrayInDataModel(*featureServices_);
        }
    }
}

void CreateMsFeatureManager(std::unique_ptr<MsFeatureManager>& owner, HANDLE printer, XDevmode* settings, int mode,
                            IPrintCoreHelper* helper, ApplicationFeatureServices* services)
{
    if (settings == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"CreateMsFeatureManager", u"the settings reader is null");
    DEVMODEW* devmode = settings->GetDevmode();
    const std::size_t length = settings->GetDevmodeLength();
    std::unique_ptr<MsDevmodeBase> access;
    if (helper != nullptr)
        access = std::make_unique<MsDevmodeUsingIPrintCoreHelper>(printer, helper, mode == 3 ? nullptr : devmode,
                                                                  devmode, length, mode);
    else
        access = std::make_unique<MsDevmodeUsingReverseEngineering>(printer, devmode, length, mode);
    access->NoOperation();
    owner = std::make_unique<MsFeatureManager>(printer, std::move(access), settings, services);
}
