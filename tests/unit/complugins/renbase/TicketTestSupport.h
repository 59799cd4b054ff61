// A job ticket's data model for the ticket tests: a data-model file written into a fresh folder
// and populated without sources, reached as the plug-in reaches the library.
#pragma once

#include "TestFiles.h"

#include "platform/Kernel.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelServices.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace renbasetest {

// Paths from feature numbers.
inline FeatureIdWithContext At(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features)
        path.PushFeature(FeatureId(feature));
    return path;
}

class TicketModel {
public:
    // features: the text of the file's "features" array; the model is populated from the sources.
    explicit TicketModel(const std::string& features, const std::vector<DataSource*>& sources = {})
    {
        const std::filesystem::path file = folder_.Path() / "datamodel.json";
        std::ofstream(file, std::ios::binary) << "{\"dataModel\": 1, \"features\": [" << features << "]}";
        manager_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT,
            CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001), nullptr, nullptr, false, true);
        manager_->PopulateFromSourceData(sources);
    }

    DataModelManager& Manager() { return *manager_; }
    DataModelFeatureServices& Services() { return manager_->GetFeatureServices(); }
    ListOfFeaturesRef Root() { return Services().GetRootListOfFeatures(); }

    int Option(std::initializer_list<int> path) { return Root().GetOptionFeature(At(path)).GetValue().GetNumber(); }
    void SetOption(std::initializer_list<int> path, int value)
    {
        Root().GetOptionFeature(At(path)).SetValue(ValueId(value));
    }
    bool Specified(std::initializer_list<int> path) { return Root().GetFeature(At(path)).IsSpecified(); }

private:
    testfiles::TempFolder folder_{"renps-ticket"};
    std::unique_ptr<DataModelManager> manager_;
};

}  // namespace renbasetest
