// The feature manager: how it is made, the two DEVMODE accesses agreeing, and the manager as a data
// model's source and observer (declarations, defaults, the constraint, the followed copy count and
// tray) and as the writer of the DEVMODE's values into a data model, the paper chosen by points.
#include "DevmodeTestSupport.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"
#include "msdevmode/MsDevmodeUsingReverseEngineering.h"
#include "msdevmode/MsFeatureManager.h"
#include "t2core/DataModelLibraryImport.h"

#include "host/CoreDriver.h"
#include "t2core/CapabilityInterface.h"
#include "t2core/ConstraintMkIIDefinition.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelManager.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSize.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/PageSizeDictionaryEntry.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"
#include "t2util/DataSource.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace DataModelIds;

namespace {

constexpr std::size_t kPsPrivateSize = 144;
constexpr std::size_t kUniPrivateSize = 64;

const FeatureIdWithContext kDocumentPageSize{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE};
const FeatureIdWithContext kDocumentMediaSize{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE};
const FeatureIdWithContext kDocumentWidth{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH};
const FeatureIdWithContext kDocumentLength{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH};
const FeatureIdWithContext kTray{FEAT_MEDIA, FEAT_INPUT_TRAY};

std::filesystem::path BaseModel()
{
    return RepositoryFile("examples/datamodels/base.json");
}

// The PostScript core's features with the printer's duplex and resolutions.
host::CoreFeatureTable PrinterFeatures()
{
    host::CoreFeatureTable table = host::CoreDevmode::PostScriptCoreFeatures();
    table.features.push_back({"Duplex", {"None", "DuplexNoTumble", "DuplexTumble"}, ""});
    table.features.push_back({"Resolution", {"600x600dpi", "1200x1200dpi", "300x300dpi"}, ""});
    return table;
}

void WritePaper(DevmodeImage& dm, std::int16_t size, std::int16_t width, std::int16_t length, DWORD fields,
                const std::u16string& name)
{
    dm.SetU16(DevModeOffset::PaperSize, static_cast<std::uint16_t>(size));
    dm.SetU16(DevModeOffset::PaperWidth, static_cast<std::uint16_t>(width));
    dm.SetU16(DevModeOffset::PaperLength, static_cast<std::uint16_t>(length));
    dm.SetU32(DevModeOffset::Fields, fields);
    dm.SetText(DevModeOffset::FormName, CCHFORMNAME, name);
}

// What a manager over the usual PostScript printer (kind 0x200, PostScript core, colour bits
// 0x800) declares to a data model: the generic features that apply to it, in the order of the
// feature table, each option feature with its allowed values in the order of its value table and
// its default (the first row), each integer feature (no values) with its default.
struct Declared {
    int type;
    std::vector<int> values;
    int defaultValue;
};
const Declared kPsColorDeclared[] = {
    {FEAT_MS_ADV_PRINTING_FEATURES, {5150, 5151}, 5150},
    {FEAT_MS_PAGE_ORDER, {5120, 5121}, 5120},
    {FEAT_MS_ORIENTATION, {VAL_ORIENTATION_PORTRAIT, VAL_ORIENTATION_LANDSCAPE, 5012}, VAL_ORIENTATION_PORTRAIT},
    {FEAT_MS_PS_OUTPUT_FORMAT, {5160, 5161, VAL_PS_OUTPUT_EPS, VAL_PS_OUTPUT_ARCHIVE}, 5160},
    {FEAT_MS_PS_MIRRORED_IMAGE, {VAL_MIRROR_OFF, VAL_MIRROR_ON}, VAL_MIRROR_OFF},
    {FEAT_MS_PS_LANGUAGE_LEVEL, {5172, 5171, 5170}, 5172},
    {FEAT_MS_PS_SEND_ERROR_HANDLER, {5181, 5180}, 5181},
    {FEAT_MS_PS_TRUE_TYPE_DOWNLOAD_OPTION, {5210, 5211, 5212, 5213}, 5210},
    {FEAT_MS_TRUE_TYPE_OPTION, {5053, 5051}, 5053},
    {FEAT_MS_RESOLUTION, {5023, 5020, 5021, 5029, 5022, 5024, 5025, 5026, 5027, 5028}, 5023},
    {FEAT_MS_COPIES, {}, 1},
    {FEAT_MS_COLLATION, {VAL_COLLATED, VAL_UNCOLLATED}, VAL_COLLATED},
    {FEAT_MS_SCALE, {}, 100},
    {FEAT_MS_COLOR_MODE,
     {VAL_COLOR_MODE_COLOR, VAL_COLOR_MODE_MONOCHROME, VAL_COLOR_MODE_CUSTOM_MONO},
     VAL_COLOR_MODE_COLOR},
    {FEAT_MS_ICM_METHOD, {VAL_ICM_BY_DEVICE, 5070, 5071, 5072}, VAL_ICM_BY_DEVICE},
    {FEAT_MS_ICM_INTENT, {5092, 5093, 5090, 5091}, 5092},
};

bool IsDeclaredForPsColor(int type)
{
    return std::any_of(std::begin(kPsColorDeclared), std::end(kPsColorDeclared),
                       [type](const Declared& d) { return d.type == type; });
}

// A data source that sets the copy count's range while the sources integrate.
class CopyRangeSource : public DataSource {
public:
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override
    {
        integrator.GetCapabilityInterface().SetIntegerRange(FeatureIdWithContext{FEAT_COPY_COUNT}, 1, 500);
    }
};

// The data model's capabilities, but with a scripted answer for the copy count's range.
class ScriptedCapabilities : public CapabilityInterface {
public:
    explicit ScriptedCapabilities(CapabilityInterface& inner) : inner_(inner) {}

    bool GetIntegerRange(const FeatureIdWithContext& feature, std::int32_t& minimum,
                         std::int32_t& maximum) const override
    {
        if (feature.GetFeatureId() != FeatureId(FEAT_COPY_COUNT))
            return inner_.GetIntegerRange(feature, minimum, maximum);
        if (!copyRange)
            return false;
        minimum = copyRange->first;
        maximum = copyRange->second;
        return true;
    }
    void AddFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context,
                     bool available) override
    {
        inner_.AddFeatures(features, context, available);
    }
    void AddPersistentFeatures(const std::vector<FeatureId>& features, const FeatureIdWithContext& context,
                               bool persistent) override
    {
        inner_.AddPersistentFeatures(features, context, persistent);
    }
    void SetIntegerRange(const FeatureIdWithContext& feature, std::int32_t minimum, std::int32_t maximum) override
    {
        inner_.SetIntegerRange(feature, minimum, maximum);
    }
    void AddAllowedValues(const std::vector<ValueId>& values, const FeatureIdWithContext& feature, bool append) override
    {
        inner_.AddAllowedValues(values, feature, append);
    }
    bool IsFeatureAvailable(const FeatureIdWithContext& feature, bool includeContext,
                            bool includeSourceFeatures) const override
    {
        return inner_.IsFeatureAvailable(feature, includeContext, includeSourceFeatures);
    }
    ListOfValuesSettingsReference GetAllowedValues(const FeatureIdWithContext& feature) const override
    {
        return inner_.GetAllowedValues(feature);
    }
    CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext& feature) const override
    {
        return inner_.GetCapabilitiesNode(feature);
    }

    std::optional<std::pair<std::int32_t, std::int32_t>> copyRange;

private:
    CapabilityInterface& inner_;
};

class ScriptedIntegrator final : public SourceDataIntegratorInterfaces {
public:
    explicit ScriptedIntegrator(SourceDataIntegratorInterfaces& inner)
        : capabilities(inner.GetCapabilityInterface()), inner_(inner)
    {
    }
    CapabilityInterface& GetCapabilityInterface() override { return capabilities; }
    ConstraintInterface& GetConstraintInterface() override { return inner_.GetConstraintInterface(); }
    ListOfFeaturesRef GetSettings() override { return inner_.GetSettings(); }
    MediaHandler& GetMediaHandler() override { return inner_.GetMediaHandler(); }

    ScriptedCapabilities capabilities;

private:
    SourceDataIntegratorInterfaces& inner_;
};

// An integrator that keeps the constraints handed to it.
class RecordingIntegrator : public SourceDataIntegratorInterfaces, public ConstraintInterface {
public:
    explicit RecordingIntegrator(SourceDataIntegratorInterfaces& inner) : inner_(inner) {}
    CapabilityInterface& GetCapabilityInterface() override { return inner_.GetCapabilityInterface(); }
    ConstraintInterface& GetConstraintInterface() override { return *this; }
    ListOfFeaturesRef GetSettings() override { return inner_.GetSettings(); }
    MediaHandler& GetMediaHandler() override { return inner_.GetMediaHandler(); }
    void AddConstraint(std::shared_ptr<const ConstraintMkIIDefinition> constraint) override
    {
        constraints.push_back(std::move(constraint));
    }

    std::vector<std::shared_ptr<const ConstraintMkIIDefinition>> constraints;

private:
    SourceDataIntegratorInterfaces& inner_;
};

// A manager that integrates through the scripted capabilities.
class ScriptedRangeManager : public MsFeatureManager {
public:
    using MsFeatureManager::MsFeatureManager;
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override
    {
        scripted_.emplace(integrator);
        scripted_->capabilities.copyRange = copyRange;
        MsFeatureManager::IntegrateSourceData(*scripted_);
    }
    std::optional<std::pair<std::int32_t, std::int32_t>> copyRange;

private:
    std::optional<ScriptedIntegrator> scripted_;
};

// The data model's media handler, with the page-size queries answered from a script and recorded.
class ScriptedMedia : public MediaHandler {
public:
    explicit ScriptedMedia(MediaHandler& inner) : inner_(inner) {}

    ApplicationFeatureServicesBase* GetApplicationFeatureServicesBase() const override
    {
        return inner_.GetApplicationFeatureServicesBase();
    }
    void SetApplicationFeatureServicesBase(ApplicationFeatureServicesBase* services) override
    {
        inner_.SetApplicationFeatureServicesBase(services);
    }
    bool AnyExist(const Dimension& width, const Dimension& length) override { return inner_.AnyExist(width, length); }
    bool Exists(const ValueId& value) override { return inner_.Exists(value); }
    std::vector<PageSize> GetPageSizes(const CXString& name) override
    {
        query = "name " + name.ToUtf8();
        return candidates;
    }
    std::vector<PageSize> GetPageSizes(int msId, bool) override
    {
        query = "id " + std::to_string(msId);
        return candidates;
    }
    std::vector<PageSize> GetPageSizes(int kind) override { return inner_.GetPageSizes(kind); }
    std::vector<PageSize> GetPageSizes(const Dimension& width, const Dimension& length, bool filter,
                                       bool addIfEmpty) override
    {
        query = "dimensions " + std::to_string(width.GetIntValue(Dimension::TenthMillimeter)) + " x " +
                std::to_string(length.GetIntValue(Dimension::TenthMillimeter)) + (filter ? " filtered" : "") +
                (addIfEmpty ? " adding" : "");
        return candidates;
    }
    PageSize GetPageSize(const ValueId& value) override { return inner_.GetPageSize(value); }
    PageSize GetBestMatchPageSize(const Dimension& width, const Dimension& length, const ValueId& mediaType,
                                  bool byDefaultUnits, std::vector<PageSize>* sizes) override
    {
        return inner_.GetBestMatchPageSize(width, length, mediaType, byDefaultUnits, sizes);
    }
    PageSize AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units, bool windowsForm,
                          int msId, const CXString& formName) override
    {
        return inner_.AddNewMsForm(width, length, units, windowsForm, msId, formName);
    }
    void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                           const Dimension& bottom) override
    {
        inner_.SetDefaultMargins(left, top, right, bottom);
    }
    void ClearPageSizeData() override { inner_.ClearPageSizeData(); }
    void ClearResolutionMapping() override { inner_.ClearResolutionMapping(); }
    int GetMsTrayId(const ValueId& tray, bool skipLoaded) override { return inner_.GetMsTrayId(tray, skipLoaded); }
    ValueId GetTrayValueId(int bin) override { return inner_.GetTrayValueId(bin); }
    DataModelIds::tagValueEnum GetTrayEnum(int bin) override { return inner_.GetTrayEnum(bin); }
    CXString GetTrayName(const ValueId& tray, bool skipLoaded) override { return inner_.GetTrayName(tray, skipLoaded); }
    bool IsTrayMediaType(const ValueId& tray) override { return inner_.IsTrayMediaType(tray); }
    bool IsTrayMappingEnabled() override { return inner_.IsTrayMappingEnabled(); }
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) override { inner_.GetMappedTrays(trays); }
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) override
    {
        inner_.SetMsTrayId(tray, bin, name);
    }

    std::vector<PageSize> candidates;
    std::string query;

private:
    MediaHandler& inner_;
};

class MsFeatureManagerTest : public ::testing::Test {
protected:
    DevmodeTestPrinters printers_;
};

TEST_F(MsFeatureManagerTest, TheAccessFollowsTheHelperAndTheServicesAreOwnedOnlyWhenNoneIsGiven)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    host::CoreHelper core(PrinterFeatures());
    XDevmode settings(core.CurrentDevmode(), core.CurrentDevmodeSize(), false);
    std::unique_ptr<MsFeatureManager> manager;

    CreateMsFeatureManager(manager, printer, &settings, 3, &core, nullptr);
    auto* helper = dynamic_cast<MsDevmodeUsingIPrintCoreHelper*>(manager->GetDevmodeAccess());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetHelperDevmode(), nullptr);  // the core's current DEVMODE
    EXPECT_EQ(helper->GetDevmode(), core.CurrentDevmode());
    EXPECT_EQ(helper->GetDevmodeLength(), core.CurrentDevmodeSize());
    ASSERT_NE(manager->GetOwnedApplicationFeatureServices(), nullptr);
    EXPECT_EQ(manager->GetApplicationFeatureServices(), manager->GetOwnedApplicationFeatureServices());
    EXPECT_EQ(manager->GetApplicationFeatureServices()->GetXDevmode(false), &settings);
    EXPECT_EQ(manager->GetSettingsReader(), &settings);

    CreateMsFeatureManager(manager, printer, &settings, 0, &core, nullptr);
    helper = dynamic_cast<MsDevmodeUsingIPrintCoreHelper*>(manager->GetDevmodeAccess());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetHelperDevmode(), core.CurrentDevmode());

    ApplicationFeatureServices given(nullptr, nullptr, &settings, printer, nullptr);
    CreateMsFeatureManager(manager, printer, &settings, 3, nullptr, &given);
    EXPECT_NE(dynamic_cast<MsDevmodeUsingReverseEngineering*>(manager->GetDevmodeAccess()), nullptr);
    EXPECT_EQ(manager->GetOwnedApplicationFeatureServices(), nullptr);
    EXPECT_EQ(manager->GetApplicationFeatureServices(), &given);
    manager.reset();

    EXPECT_THROW(CreateMsFeatureManager(manager, printer, nullptr, 3, nullptr, nullptr),
                 ExceptionInvalidArgumentNullPointer);
    // The reader's buffer length reaches the access object: one too short for the DEVMODE is refused.
    DevmodeImage dm = PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
    XDevmode shortReader(dm.Get(), dm.Size() - 1, false);
    EXPECT_THROW(CreateMsFeatureManager(manager, printer, &shortReader, 3, nullptr, nullptr), ExceptionInvalidData);
    EXPECT_EQ(manager, nullptr);
}

TEST_F(MsFeatureManagerTest, BothAccessesGiveTheSameValuesAndTheSameDataModel)
{
    HANDLE printer = printers_.Printer(capability::kPsColor);
    host::CoreHelper core(PrinterFeatures());
    XDevmode settings(core.CurrentDevmode(), core.CurrentDevmodeSize(), false);
    std::unique_ptr<MsFeatureManager> throughHelper;
    std::unique_ptr<MsFeatureManager> byOffsets;
    CreateMsFeatureManager(throughHelper, printer, &settings, 3, &core, nullptr);
    CreateMsFeatureManager(byOffsets, printer, &settings, 3, nullptr, nullptr);

    // A job that is not the core's defaults, written through either.
    throughHelper->SetMsOptionFeatureValue(FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE);
    throughHelper->SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_SHORT_EDGE);
    throughHelper->SetMsOptionFeatureValue(FEAT_MS_RESOLUTION, VAL_RESOLUTION_1200X1200);
    throughHelper->SetMsOptionFeatureValue(FEAT_MS_PAGE_ORDER, VAL_PAGE_ORDER_REVERSE);
    byOffsets->SetMsOptionFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL, VAL_PS_LEVEL_2);
    byOffsets->SetMsOptionFeatureValue(FEAT_MS_PS_MIRRORED_IMAGE, VAL_MIRROR_ON);
    byOffsets->SetMsOptionFeatureValue(FEAT_MS_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
    byOffsets->SetMsIntegerFeatureValue(FEAT_MS_COPIES, 3);
    byOffsets->SetMsIntegerFeatureValue(FEAT_MS_SCALE, 80);

    for (const Declared& d : kPsColorDeclared) {
        SCOPED_TRACE(d.type);
        EXPECT_EQ(throughHelper->GetMsOptionFeatureValue(d.type), byOffsets->GetMsOptionFeatureValue(d.type));
    }
    EXPECT_EQ(byOffsets->GetMsOptionFeatureValue(FEAT_MS_PAGE_ORDER), VAL_PAGE_ORDER_REVERSE);
    EXPECT_EQ(throughHelper->GetMsOptionFeatureValue(FEAT_MS_PS_LANGUAGE_LEVEL), VAL_PS_LEVEL_2);

    // Each into a data model of its own: the same settings come out.
    std::unique_ptr<DataModelManager> first = PopulatedDataModel(BaseModel(), {throughHelper.get()});
    std::unique_ptr<DataModelManager> second = PopulatedDataModel(BaseModel(), {byOffsets.get()});
    for (DataModelManager* model : {first.get(), second.get()})
        model->GetFeatureServices()
            .GetOptionFeatureByContext(FeatureIdWithContext{FEAT_SIDES_IMAGED})
            .SetValue(ValueId(VAL_SIMPLEX), true);
    throughHelper->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(first->GetFeatureServices(), 0);
    byOffsets->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(second->GetFeatureServices(), 0);
    const ListOfFeaturesRef a = first->GetFeatureServices().GetRootListOfFeatures();
    const ListOfFeaturesRef b = second->GetFeatureServices().GetRootListOfFeatures();
    for (const Declared& d : kPsColorDeclared) {
        SCOPED_TRACE(d.type);
        const FeatureId feature(d.type);
        if (d.values.empty())
            EXPECT_EQ(a.GetIntegerFeature(feature).GetValue(), b.GetIntegerFeature(feature).GetValue());
        else
            EXPECT_EQ(a.GetOptionFeature(feature).GetValue(), b.GetOptionFeature(feature).GetValue());
    }
    EXPECT_EQ(a.GetOptionFeature(FeatureId(FEAT_MS_ORIENTATION)).GetValue(), ValueId(VAL_ORIENTATION_LANDSCAPE));
    EXPECT_EQ(a.GetIntegerFeature(FeatureId(FEAT_MS_COPIES)).GetValue(), 3);
    for (const FeatureIdWithContext& path : {FeatureIdWithContext{FEAT_SIDES_IMAGED}, kDocumentPageSize, kTray}) {
        SCOPED_TRACE(path.GetAsString().ToUtf8());
        EXPECT_EQ(a.GetOptionFeature(path).GetValue(), b.GetOptionFeature(path).GetValue());
    }
    EXPECT_EQ(a.GetOptionFeature(FeatureIdWithContext{FEAT_SIDES_IMAGED}).GetValue(), ValueId(VAL_DUPLEX_SHORT_EDGE));
}

// A manager by offsets over dm_ for a printer, handed to a data model.
class ManagerInModelTest : public MsFeatureManagerTest {
protected:
    void Make(std::uint64_t word, const std::filesystem::path& file = BaseModel())
    {
        dm_ = (word & capability::kUnidrvCore) != 0 ? UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize)
                                                    : PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
        WritePaper(dm_, 1, 2159, 2794, DM_PAPERSIZE | DM_FORMNAME, u"Letter");
        dm_.SetU16(DevModeOffset::DefaultSource, 15);
        settings_ = std::make_unique<XDevmode>(dm_.Get(), dm_.Size(), false);
        CreateMsFeatureManager(manager_, printers_.Printer(word), settings_.get(), 3, nullptr, nullptr);
        model_ = PopulatedDataModel(file, {manager_.get()});
    }

    DataModelFeatureServices& Services() { return model_->GetFeatureServices(); }
    ListOfFeaturesRef Root() { return Services().GetRootListOfFeatures(); }
    ListOfFeaturesRef Defaults() { return Services().GetSettings(SETTINGS_INSTANCE_DEFAULTS); }

    DevmodeImage dm_;
    std::unique_ptr<XDevmode> settings_;
    std::unique_ptr<MsFeatureManager> manager_;
    std::unique_ptr<DataModelManager> model_;
};

TEST_F(ManagerInModelTest, TheFeaturesAreDeclaredWithTheirValuesAndDefaults)
{
    Make(capability::kPsColor);
    for (const Declared& d : kPsColorDeclared) {
        SCOPED_TRACE(d.type);
        const FeatureId feature(d.type);
        EXPECT_TRUE(Services().IsFeatureSupported(FeatureIdWithContext(feature), true));
        if (d.values.empty()) {
            EXPECT_EQ(Defaults().GetIntegerFeature(feature).GetValue(), d.defaultValue);
            continue;
        }
        const std::vector<ValueId> values(d.values.begin(), d.values.end());
        EXPECT_EQ(Root().GetOptionFeature(feature).GetAllowedValues().GetValues(), values);
        EXPECT_EQ(Defaults().GetOptionFeature(feature).GetValue(), ValueId(d.defaultValue));
    }
    // Nothing else: rows of other drivers, and those with code of their own (duplex, N-up, booklet,
    // the paper and the tray), are not declared.
    for (int type = FEAT_MS_ORIENTATION; type <= FEAT_MS_INTERNAL_UNI_EDGE_TO_EDGE; ++type) {
        if (IsDeclaredForPsColor(type))
            continue;
        SCOPED_TRACE(type);
        EXPECT_FALSE(Services().IsFeatureSupported(FeatureIdWithContext(FeatureId(type)), true));
    }
    // Boolean 247 is true by default in this model: colour.
    EXPECT_EQ(Defaults().GetOptionFeature(FeatureId(FEAT_MS_COLOR_MODE)).GetValue(), ValueId(VAL_COLOR_MODE_COLOR));
    // The DEVMODE's Letter is the default paper.
    EXPECT_EQ(Defaults().GetOptionFeature(kDocumentPageSize).GetValue(), ValueId(VAL_PAGE_SIZE_LETTER));
}

TEST_F(ManagerInModelTest, AMonochromeDefaultFollowsBoolean247)
{
    std::ifstream in(BaseModel());
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::string on = R"({"feature": 247, "type": "boolean", "default": true)";
    const std::size_t at = json.find(on);
    ASSERT_NE(at, std::string::npos);
    json.replace(at, on.size(), R"({"feature": 247, "type": "boolean", "default": false)");
    testfiles::TempFolder folder("renps-manager");
    const std::filesystem::path file = folder.Path() / "datamodel.json";
    std::ofstream(file) << json;

    Make(capability::kPsColor, file);
    EXPECT_EQ(Defaults().GetOptionFeature(FeatureId(FEAT_MS_COLOR_MODE)).GetValue(),
              ValueId(VAL_COLOR_MODE_MONOCHROME));
}

TEST_F(ManagerInModelTest, BookletsAreNotPrintedAsNegativeImages)
{
    Make(capability::kPsNegative);
    ASSERT_TRUE(Services().IsFeatureSupported(FeatureIdWithContext{FEAT_MS_PS_NEGATIVE_IMAGE}, true));
    const BooleanFeatureRef booklet = Root().GetBooleanFeature(FeatureId(FEAT_BOOKLET));
    const OptionFeatureRef negative = Root().GetOptionFeature(FeatureId(FEAT_MS_PS_NEGATIVE_IMAGE));

    // A booklet with a positive image is fine.
    booklet.SetValue(true);
    EXPECT_TRUE(booklet.GetValue());
    EXPECT_EQ(negative.GetValue(), ValueId(VAL_NEGATIVE_OFF));
    // Negative image on: the older setting, the booklet, gives way.
    negative.SetValue(ValueId(VAL_NEGATIVE_ON));
    EXPECT_EQ(negative.GetValue(), ValueId(VAL_NEGATIVE_ON));
    EXPECT_FALSE(booklet.GetValue());
    // A booklet after the negative image: the image goes back to positive.
    booklet.SetValue(true);
    EXPECT_TRUE(booklet.GetValue());
    EXPECT_EQ(negative.GetValue(), ValueId(5200));

    // The constraint reads "with a booklet, negative image is off".
    ASSERT_NE(manager_->GetIntegrator(), nullptr);
    RecordingIntegrator recording(*manager_->GetIntegrator());
    manager_->AddMsConstraintsToDataModel(recording);
    ASSERT_EQ(recording.constraints.size(), 1u);
    const std::vector<ConstraintMkIICondition>& conditions = recording.constraints[0]->GetConditions();
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0].GetFeature(), FeatureIdWithContext(FeatureId(FEAT_BOOKLET)));
    EXPECT_EQ(conditions[0].GetComparison(), 27001);
    ASSERT_TRUE(std::holds_alternative<bool>(conditions[0].GetValue()));
    EXPECT_TRUE(std::get<bool>(conditions[0].GetValue()));
    EXPECT_EQ(conditions[1].GetFeature(), FeatureIdWithContext(FeatureId(FEAT_MS_PS_NEGATIVE_IMAGE)));
    EXPECT_EQ(conditions[1].GetComparison(), 27001);
    ASSERT_TRUE(std::holds_alternative<ValueId>(conditions[1].GetValue()));
    EXPECT_EQ(std::get<ValueId>(conditions[1].GetValue()), ValueId(5200));
}

TEST_F(ManagerInModelTest, CopyCountRangesBecomeTheRangesOfCopiesAndScale)
{
    struct Case {
        const char* name;
        std::uint64_t word;
        std::optional<std::pair<std::int32_t, std::int32_t>> reported;
        std::pair<std::int32_t, std::int32_t> copies;
    };
    const Case cases[] = {
        {"1 to 0", capability::kPsColor, std::pair{1, 0}, {1, 9999}},
        {"0 to 5", capability::kPsColor, std::pair{0, 5}, {1, 5}},
        {"3 to 10000", capability::kPsColor, std::pair{3, 10000}, {3, 9999}},
        {"2 to 500", capability::kPsColor, std::pair{2, 500}, {2, 500}},
        {"a failed query", capability::kPsColor, std::nullopt, {1, 9999}},
        {"above the cap", capability::kPsColor, std::pair{12000, 20000}, {9999, 9999}},
        {"a printer without scale", capability::kPcl5Color, std::pair{1, 50}, {1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevmodeImage dm = (c.word & capability::kUnidrvCore) != 0
                              ? UnidrvCoreDevmode(kUniPrivateSize, kUniPrivateSize)
                              : PostScriptCoreDevmode(kPsPrivateSize, kPsPrivateSize);
        XDevmode settings(dm.Get(), dm.Size(), false);
        HANDLE printer = printers_.Printer(c.word);
        ScriptedRangeManager manager(
            printer, std::make_unique<MsDevmodeUsingReverseEngineering>(printer, dm.Get(), dm.Size(), 3), &settings,
            nullptr);
        manager.copyRange = c.reported;
        CopyRangeSource later;
        std::unique_ptr<DataModelManager> model = PopulatedDataModel(BaseModel(), {&manager, &later});
        const ListOfFeaturesRef root = model->GetFeatureServices().GetRootListOfFeatures();

        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        ASSERT_TRUE(root.GetIntegerFeature(FeatureId(FEAT_MS_COPIES)).GetRange(minimum, maximum));
        EXPECT_EQ(std::pair(minimum, maximum), c.copies);
        const bool hasScale = manager.GetDevmodeAccess()->IsMsFeatureInTable(FEAT_MS_SCALE);
        EXPECT_EQ(root.GetIntegerFeature(FeatureId(FEAT_MS_SCALE)).GetRange(minimum, maximum), hasScale);
        if (hasScale) {
            EXPECT_EQ(std::pair(minimum, maximum), std::pair(10, 400));
        }
    }
}

TEST_F(ManagerInModelTest, ATrayChangeBringsBackTheDevmodesBinOnce)
{
    Make(capability::kPsColor);
    dm_.SetU16(DevModeOffset::DefaultSource, 4);  // DMBIN_MANUAL: bypass
    const OptionFeatureRef tray = Root().GetOptionFeature(kTray);

    tray.SetValue(ValueId(VAL_TRAY_2));
    EXPECT_EQ(tray.GetValue(), ValueId(VAL_TRAY_BYPASS));
    // The registration ended with that change.
    tray.SetValue(ValueId(VAL_TRAY_2));
    EXPECT_EQ(tray.GetValue(), ValueId(VAL_TRAY_2));
}

TEST_F(ManagerInModelTest, KindOneWritesOnlyOrientationScaleResolutionAndPaper)
{
    Make(capability::kPsColor);
    // One tray change first ends the tray registration, so that only the call below writes the tray.
    Root().GetOptionFeature(kTray).SetValue(ValueId(VAL_TRAY_1));
    ASSERT_EQ(Root().GetOptionFeature(kTray).GetValue(), ValueId(VAL_TRAY_AUTO_SELECT));
    manager_->SetMsOptionFeatureValue(FEAT_MS_ORIENTATION, VAL_ORIENTATION_LANDSCAPE);
    manager_->SetMsIntegerFeatureValue(FEAT_MS_SCALE, 80);
    manager_->SetMsOptionFeatureValue(FEAT_MS_RESOLUTION, VAL_RESOLUTION_1200X1200);
    manager_->SetMsIntegerFeatureValue(FEAT_MS_COPIES, 3);
    manager_->SetMsOptionFeatureValue(FEAT_MS_COLLATION, VAL_UNCOLLATED);
    manager_->SetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED, VAL_DUPLEX_LONG_EDGE);
    manager_->SetMsIntegerFeatureValue(FEAT_MS_INTERNAL_INPUT_TRAY_DEFSOURCE, 4);
    WritePaper(dm_, 9, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME, u"A4");
    Services().GetOptionFeatureByContext(FeatureIdWithContext{FEAT_SIDES_IMAGED}).SetValue(ValueId(VAL_SIMPLEX), true);

    manager_->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(Services(), 1);
    EXPECT_EQ(Root().GetOptionFeature(FeatureId(FEAT_MS_ORIENTATION)).GetValue(), ValueId(VAL_ORIENTATION_LANDSCAPE));
    EXPECT_EQ(Root().GetIntegerFeature(FeatureId(FEAT_MS_SCALE)).GetValue(), 80);
    EXPECT_EQ(Root().GetOptionFeature(FeatureId(FEAT_MS_RESOLUTION)).GetValue(), ValueId(VAL_RESOLUTION_1200X1200));
    EXPECT_EQ(Root().GetOptionFeature(kDocumentPageSize).GetValue(), ValueId(VAL_PAGE_SIZE_A4));
    EXPECT_EQ(Root().GetIntegerFeature(FeatureId(FEAT_MS_COPIES)).GetValue(), 1);
    EXPECT_EQ(Root().GetOptionFeature(FeatureId(FEAT_MS_COLLATION)).GetValue(), ValueId(VAL_COLLATED));
    EXPECT_EQ(Root().GetOptionFeature(FeatureIdWithContext{FEAT_SIDES_IMAGED}).GetValue(), ValueId(VAL_SIMPLEX));
    EXPECT_EQ(Root().GetOptionFeature(kTray).GetValue(), ValueId(VAL_TRAY_AUTO_SELECT));

    manager_->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(Services(), 0);
    EXPECT_EQ(Root().GetIntegerFeature(FeatureId(FEAT_MS_COPIES)).GetValue(), 3);
    EXPECT_EQ(Root().GetOptionFeature(FeatureId(FEAT_MS_COLLATION)).GetValue(), ValueId(VAL_UNCOLLATED));
    EXPECT_EQ(Root().GetOptionFeature(FeatureIdWithContext{FEAT_SIDES_IMAGED}).GetValue(),
              ValueId(VAL_DUPLEX_LONG_EDGE));
    EXPECT_EQ(Root().GetOptionFeature(kTray).GetValue(), ValueId(VAL_TRAY_BYPASS));

    // A duplex field of -1 says nothing: the data model keeps its sides.
    Services().GetOptionFeatureByContext(FeatureIdWithContext{FEAT_SIDES_IMAGED}).SetValue(ValueId(VAL_SIMPLEX), true);
    dm_.SetU16(DevModeOffset::Duplex, 0xFFFF);
    manager_->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(Services(), 0);
    EXPECT_EQ(Root().GetOptionFeature(FeatureIdWithContext{FEAT_SIDES_IMAGED}).GetValue(), ValueId(VAL_SIMPLEX));
}

TEST_F(MsFeatureManagerTest, AFailureInsideTheWritesNamesTheOperationAndEndsTheMassSet)
{
    // No private part at all: the first private row cannot be read.
    HANDLE printer = printers_.Printer(capability::kPsColor);
    DevmodeImage dm;
    WritePaper(dm, 1, 2159, 2794, DM_PAPERSIZE, u"Letter");
    XDevmode settings(dm.Get(), dm.Size(), false);
    std::unique_ptr<MsFeatureManager> manager;
    CreateMsFeatureManager(manager, printer, &settings, 3, nullptr, nullptr);
    std::unique_ptr<DataModelManager> model = PopulatedDataModel(BaseModel(), {manager.get()});

    try {
        manager->SetCurrentMsPublicAndPrivateDmSettingsInDataModel(model->GetFeatureServices(), 0);
        FAIL() << "no exception";
    } catch (const ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds& e) {
        const std::vector<CXString>& contexts = e.GetContextStack();
        EXPECT_NE(std::find(contexts.begin(), contexts.end(),
                            CXString(u"MsFeatureManager::SetCurrentMsPublicAndPrivateDmSettingsInDataModel")),
                  contexts.end());
    }
    EXPECT_FALSE(model->GetFeatureServices().IsInMassSet());
}

// The DEVMODE's paper into the data model, the candidates scripted.
class PaperChoiceTest : public ManagerInModelTest {
protected:
    void SetUp() override
    {
        Make(capability::kPsColor);
        dictionary_ = DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
    }

    // A standard size, with another Windows paper number or form name when asked.
    PageSize Size(int value, int msId = -1, const char16_t* formName = nullptr)
    {
        std::unique_ptr<PageSizeDictionaryEntry> entry = dictionary_->GetPageSizeEntryRef(ValueId(value))->Clone();
        if (msId >= 0)
            entry->SetMsId(msId);
        if (formName != nullptr)
            entry->SetMsFormName(CXString(formName));
        return PageSize(*entry);
    }

    std::unique_ptr<PageSizeDictionary> dictionary_;
};

TEST_F(PaperChoiceTest, TheCandidateWithTheMostPointsIsChosen)
{
    constexpr DWORD kBoth = DM_PAPERWIDTH | DM_PAPERLENGTH;
    struct Case {
        const char* name;
        std::int16_t size, width, length;
        DWORD fields;
        const char16_t* formName;
        std::vector<PageSize> candidates;
        bool custom;  // the data model is on the custom page size before
        std::string query;
        int pageSize;  // afterwards
        int widthMm, lengthMm;
    };
    const int letter = VAL_PAGE_SIZE_LETTER, legal = VAL_PAGE_SIZE_LEGAL, a3 = VAL_PAGE_SIZE_A3, a4 = VAL_PAGE_SIZE_A4;
    const std::vector<Case> cases = {
        {"the id with its dimensions beats the id alone",
         9,
         2100,
         2970,
         DM_PAPERSIZE,
         u"",
         {Size(legal, 9), Size(a4)},
         false,
         "id 9",
         a4,
         210,
         297},
        {"no candidate leaves the paper", 9, 2100, 2970, DM_PAPERSIZE, u"", {}, false, "id 9", a3, 297, 420},
        {"names count when the form is named",
         0,
         1000,
         1000,
         DM_FORMNAME,
         u"Mine",
         {Size(letter, -1, u"Other"), Size(legal, -1, u"Mine")},
         false,
         "name Mine",
         legal,
         216,
         356},
        {"names do not count when asked by id",
         1,
         2159,
         2794,
         DM_PAPERSIZE | DM_FORMNAME,
         u"Mine",
         {Size(legal, 1, u"Mine"), Size(letter, -1, u"Other")},
         false,
         "id 1",
         letter,
         216,
         279},
        {"dimensions alone",
         0,
         2970,
         4200,
         kBoth,
         u"",
         {Size(a3)},
         false,
         "dimensions 2970 x 4200 filtered adding",
         a3,
         297,
         420},
        {"a paper number beyond the standard ones",
         300,
         2970,
         4200,
         DM_PAPERSIZE,
         u"",
         {Size(a3)},
         false,
         "id 300",
         a3,
         297,
         420},
        {"no points: the data model's own size while it still matches",
         0,
         2970,
         4200,
         kBoth,
         u"",
         {Size(letter)},
         false,
         "dimensions 2970 x 4200 filtered adding",
         a3,
         297,
         420},
        {"no points and no match: the best of the candidates",
         0,
         1000,
         1500,
         kBoth,
         u"",
         {Size(letter)},
         false,
         "dimensions 1000 x 1500 filtered adding",
         letter,
         216,
         279},
        {"a data model on a custom size keeps it",
         9,
         2100,
         2970,
         DM_PAPERSIZE,
         u"",
         {Size(a4)},
         true,
         "id 9",
         VAL_PAGE_SIZE_CUSTOM,
         210,
         297},
    };
    ScriptedMedia media(Services().GetMediaHandler());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data model on A3 before.
        Root().GetOptionFeature(kDocumentPageSize).SetValue(ValueId(c.custom ? VAL_PAGE_SIZE_CUSTOM : a3));
        Root().GetDimensionFeature(kDocumentWidth).SetValue(Dimension(297, Dimension::Millimeter));
        Root().GetDimensionFeature(kDocumentLength).SetValue(Dimension(420, Dimension::Millimeter));
        WritePaper(dm_, c.size, c.width, c.length, c.fields, c.formName);
        media.candidates = c.candidates;
        media.query.clear();

        manager_->SetMsPaperSizeInDataModel(Root(), media);
        EXPECT_EQ(media.query, c.query);
        EXPECT_EQ(Root().GetOptionFeature(kDocumentPageSize).GetValue(), ValueId(c.pageSize));
        EXPECT_EQ(Root().GetDimensionFeature(kDocumentWidth).GetValue().GetIntValue(Dimension::Millimeter), c.widthMm);
        EXPECT_EQ(Root().GetDimensionFeature(kDocumentLength).GetValue().GetIntValue(Dimension::Millimeter),
                  c.lengthMm);
        EXPECT_EQ(Root().GetListOfFeatures(kDocumentMediaSize).IsSpecified(), !c.custom);
    }
}

}  // namespace
