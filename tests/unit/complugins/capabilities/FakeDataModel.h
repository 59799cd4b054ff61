// A hand-made data model for the capability source: its capability interface and media handler
// answer what a test sets, its settings are those of a small real model.
#pragma once

#include "capabilities/CapabilityRecords.h"

#include "t2core/CapabilityInterface.h"
#include "t2core/ConstraintInterface.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataModelIds.h"

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace fakemodel {

using namespace DataModelIds;

inline FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int f : features)
        path.PushFeature(FeatureId(f));
    return path;
}

inline const FeatureIdWithContext kPaperValues = Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE});
inline const FeatureIdWithContext kTrayValues = Path({FEAT_MEDIA, FEAT_INPUT_TRAY});

class FakeCapabilities final : public CapabilityInterface {
public:
    std::map<FeatureIdWithContext, std::vector<ValueId>> values;
    std::set<FeatureIdWithContext> available;
    std::set<FeatureIdWithContext> required;
    std::map<FeatureIdWithContext, std::pair<int, int>> ranges;

    bool GetIntegerRange(const FeatureIdWithContext& f, std::int32_t& minimum, std::int32_t& maximum) const override
    {
        const auto found = ranges.find(f);
        if (found == ranges.end())
            return false;
        minimum = found->second.first;
        maximum = found->second.second;
        return true;
    }
    void AddFeatures(const std::vector<FeatureId>&, const FeatureIdWithContext&, bool) override {}
    void AddPersistentFeatures(const std::vector<FeatureId>&, const FeatureIdWithContext&, bool) override {}
    void SetIntegerRange(const FeatureIdWithContext&, std::int32_t, std::int32_t) override {}
    void AddAllowedValues(const std::vector<ValueId>& v, const FeatureIdWithContext& f, bool) override
    {
        values[f].insert(values[f].end(), v.begin(), v.end());
    }
    bool IsFeatureAvailable(const FeatureIdWithContext& f, bool, bool) const override { return available.count(f) != 0; }
    ListOfValuesSettingsReference GetAllowedValues(const FeatureIdWithContext& f) const override
    {
        const auto found = values.find(f);
        return found == values.end() ? ListOfValuesSettingsReference() : ListOfValuesSettingsReference(found->second);
    }
    CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext& f) const override
    {
        return CapabilitiesNode(FeatureType::Option, true, available.count(f) != 0, required.count(f) != 0);
    }
};

// The media handler: page sizes of a dictionary of the test's, trays as the test sets them.
class FakeMedia final : public MediaHandler {
public:
    FakeMedia() : dictionary_(DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, false)) {}

    // A size of the test's own, answered for value.
    ValueId AddSize(double widthMm, double lengthMm, int kind, int msId, const char16_t* display,
                    const char16_t* form = u"", int units = VAL_DISPLAY_UNITS_METRIC)
    {
        PageSizeDictionaryEntry& entry = dictionary_->AddNewEntry(
            Dimension(widthMm, Dimension::Millimeter), Dimension(lengthMm, Dimension::Millimeter), ValueId(units),
            kind, CXString(display), msId, CXString(form));
        return entry.GetValueId();
    }

    std::map<int, CXString> trayNames;
    std::set<int> mediaTypeTrays;
    std::map<int, int> mappedBins;  // tray to bin, from SetMsTrayId and the test
    bool mappingEnabled = false;
    std::vector<_tag_InputBinRec> mapped;
    int clearedPageSizes = 0;
    int clearedResolutions = 0;

    ApplicationFeatureServicesBase* GetApplicationFeatureServicesBase() const override { return nullptr; }
    void SetApplicationFeatureServicesBase(ApplicationFeatureServicesBase*) override {}
    bool AnyExist(const Dimension& w, const Dimension& l) override { return dictionary_->AnyExist(w, l); }
    bool Exists(const ValueId& v) override { return dictionary_->Exists(v); }
    std::vector<PageSize> GetPageSizes(const CXString&) override { return {}; }
    std::vector<PageSize> GetPageSizes(int, bool) override { return {}; }
    std::vector<PageSize> GetPageSizes(int kind) override
    {
        std::vector<PageSize> sizes;
        for (const int part : PageSizeKindParts(kind))
            for (PageSizeDictionaryEntry* entry : dictionary_->GetPageSizeEntryRefs(part))
                sizes.emplace_back(*entry);
        return sizes;
    }
    std::vector<PageSize> GetPageSizes(const Dimension& w, const Dimension& l, bool, bool) override
    {
        std::vector<PageSize> sizes;
        for (PageSizeDictionaryEntry* entry : dictionary_->GetPageSizeEntryRefs(w, l))
            sizes.emplace_back(*entry);
        return sizes;
    }
    PageSizeDictionary& Dictionary() { return *dictionary_; }
    PageSize GetPageSize(const ValueId& v) override
    {
        PageSizeDictionaryEntry* entry = dictionary_->GetPageSizeEntryRef(v);
        return entry ? PageSize(*entry) : PageSize();
    }
    PageSize GetBestMatchPageSize(const Dimension&, const Dimension&, const ValueId&, bool,
                                  std::vector<PageSize>*) override
    {
        return {};
    }
    // The forms the data model was given, by name: (Windows form, number).
    std::map<std::u16string, std::pair<bool, int>> addedForms;
    PageSize AddNewMsForm(const Dimension& w, const Dimension& l, const ValueId& units, bool windowsForm, int msId,
                          const CXString& name) override
    {
        addedForms[name.str()] = {windowsForm, msId};
        PageSizeDictionaryEntry& entry = dictionary_->AddNewEntry(
            w, l, units, windowsForm ? PAGE_SIZE_TYPE_WINDOWS_FORM : PAGE_SIZE_TYPE_NAMED_FORM, CXString(), msId, name);
        return PageSize(entry);
    }
    void SetDefaultMargins(const Dimension&, const Dimension&, const Dimension&, const Dimension&) override {}
    void ClearPageSizeData() override { ++clearedPageSizes; }
    void ClearResolutionMapping() override { ++clearedResolutions; }
    int GetMsTrayId(const ValueId& tray, bool) override
    {
        const auto found = mappedBins.find(tray.GetNumber());
        return found != mappedBins.end() ? found->second : 0;
    }
    ValueId GetTrayValueId(int) override { return {}; }
    DataModelIds::tagValueEnum GetTrayEnum(int bin) override
    {
        for (const auto& [tray, mappedBin] : mappedBins)
            if (mappedBin == bin)
                return static_cast<tagValueEnum>(tray);
        return VAL_UNSPECIFIED;
    }
    CXString GetTrayName(const ValueId& tray, bool) override
    {
        const auto found = trayNames.find(tray.GetNumber());
        return found != trayNames.end() ? found->second : tray.GetDisplayString();
    }
    bool IsTrayMediaType(const ValueId& tray) override { return mediaTypeTrays.count(tray.GetNumber()) != 0; }
    bool IsTrayMappingEnabled() override { return mappingEnabled; }
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) override { trays = mapped; }
    void SetMsTrayId(const ValueId& tray, int bin, const CXString&) override { mappedBins[tray.GetNumber()] = bin; }

private:
    std::unique_ptr<PageSizeDictionary> dictionary_;
};

// The data model's interfaces: the fakes, with the settings of a small real model.
class FakeIntegrator final : public SourceDataIntegratorInterfaces {
public:
    explicit FakeIntegrator(DataModelManager& model) : model_(model) {}
    FakeCapabilities capabilities;
    FakeMedia media;

    CapabilityInterface& GetCapabilityInterface() override { return capabilities; }
    ConstraintInterface& GetConstraintInterface() override { throw std::logic_error("no constraints here"); }
    ListOfFeaturesRef GetSettings() override { return model_.GetFeatureServices().GetRootListOfFeatures(); }
    MediaHandler& GetMediaHandler() override { return media; }

private:
    DataModelManager& model_;
};

}  // namespace fakemodel
