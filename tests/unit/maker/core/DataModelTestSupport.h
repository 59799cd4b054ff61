// Helpers for the data-model library's tests: the library reached as the plug-in reaches it, data
// files written into temporary folders, and a recording observer.
#pragma once

#include "TestFiles.h"

#include <gtest/gtest.h>

#include "platform/Kernel.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/DataModelServices.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/NotificationBundle.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/DataSource.h"
#include "t2util/IObserver.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Value ids in failure messages as their numbers.
inline void PrintTo(const ValueId& value, std::ostream* out)
{
    *out << "value " << value.GetNumber();
}

namespace coretest {

// The data-model services, through the library's one entry point.
inline DataModelServices& Models()
{
    return GetDataModelLibrary()->Models();
}

// A file of the repository.
inline std::filesystem::path RepositoryFile(const std::string& relative)
{
    return std::filesystem::path(RENPS_SOURCE_DIR) / relative;
}

inline std::filesystem::path BaseDataFile()
{
    return RepositoryFile("examples/datamodels/base.json");
}

// Writes text as folder/name and answers the path.
inline std::filesystem::path WriteFile(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& text)
{
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A manager over a data file (a POSIX path), as the plug-in makes one: document settings.
inline std::unique_ptr<DataModelManager> MakeManager(const std::filesystem::path& file,
                                                     ApplicationFeatureServicesBase* services = nullptr,
                                                     bool resolveConstraints = true)
{
    const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
    return Models().CreateDataModelManager(DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path, nullptr, services, false,
                                           resolveConstraints);
}

// The same, populated from sources.
inline std::unique_ptr<DataModelManager> Populated(const std::filesystem::path& file,
                                                   const std::vector<DataSource*>& sources = {},
                                                   ApplicationFeatureServicesBase* services = nullptr,
                                                   bool resolveConstraints = true)
{
    auto manager = MakeManager(file, services, resolveConstraints);
    manager->PopulateFromSourceData(sources);
    return manager;
}

// A small model of every kind of feature: the data file most tests use. constraints is the text of
// the "constraints" array's elements.
inline std::string TestModelJson(const std::string& constraints = "")
{
    return R"({
  "dataModel": 1,
  "features": [
    {"feature": "FEAT_JOB_TYPE", "type": "option", "required": true, "default": "VAL_JOB_TYPE_NORMAL",
     "values": ["VAL_JOB_TYPE_NORMAL", "VAL_JOB_TYPE_SECURE", "VAL_JOB_TYPE_PROOF"]},
    {"feature": "FEAT_COPY_COUNT", "type": "integer", "range": [1, 999], "default": 1},
    {"feature": "FEAT_BOOKLET", "type": "boolean", "default": false},
    {"feature": "FEAT_JOB_NAME", "type": "string", "maxCharacters": 32, "default": "untitled"},
    {"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 4, "maxCharacters": 8,
     "supportedCharacters": "0123456789"},
    {"feature": "FEAT_PRINT_AFTER_TIME", "type": "dateTime", "default": "2024-02-29T13:05:09.250Z"},
    {"feature": 94, "type": "resolution", "values": [[600, 1200], [1200, 1200], [1200, 600]],
     "default": [600, 1200]},
    {"feature": "FEAT_PAGES_PER_SHEET", "type": "option", "values": ["VAL_NUP_1", "VAL_NUP_2", "VAL_NUP_6"],
     "default": "VAL_NUP_1"},
    {"feature": "FEAT_SIDES_IMAGED", "type": "option", "default": "VAL_SIMPLEX",
     "values": ["VAL_SIMPLEX", "VAL_DUPLEX_LONG_EDGE", "VAL_DUPLEX_SHORT_EDGE"]},
    {"feature": "FEAT_MEDIA", "type": "collection", "features": [
      {"feature": "FEAT_PAGE_SIZE", "type": "option", "default": "VAL_PAGE_SIZE_LETTER",
       "values": ["VAL_PAGE_SIZE_LETTER", "VAL_PAGE_SIZE_A4", "VAL_PAGE_SIZE_CUSTOM"]},
      {"feature": "FEAT_MEDIA_SIZE", "type": "collection", "features": [
        {"feature": "FEAT_MEDIA_WIDTH", "type": "dimension", "default": {"value": 2159, "unit": 6}},
        {"feature": "FEAT_MEDIA_LENGTH", "type": "dimension", "default": {"value": 2794, "unit": 6}}]},
      {"feature": "FEAT_MEDIA_TYPE", "type": "option",
       "values": ["VAL_MEDIA_TYPE_PLAIN", "VAL_MEDIA_TYPE_TRANSPARENCY", "VAL_MEDIA_TYPE_LABELS"]},
      {"feature": "FEAT_INPUT_TRAY", "type": "option", "required": true, "default": "VAL_TRAY_AUTO_SELECT",
       "values": ["VAL_TRAY_AUTO_SELECT", "VAL_TRAY_1", "VAL_TRAY_2"]}]},
    {"feature": "FEAT_FINISHING", "type": "list", "items": "option",
     "values": ["VAL_STAPLE_SINGLE_PORTRAIT", "VAL_PUNCH_2_HOLE", "VAL_BOOKLET_FOLD_STAPLE"],
     "default": ["VAL_PUNCH_2_HOLE"]},
    {"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
      {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "list", "items": "collection", "features": [
        {"feature": "FEAT_SAVED_JOB_NAME", "type": "string"},
        {"feature": "FEAT_SAVED_JOB_PASSCODE", "type": "bytes"}]}]},
    {"feature": "FEAT_PAGE_EXCEPTIONS", "type": "list", "items": "collection",
     "features": [
       {"feature": 741, "type": "integer", "range": [1, 9999], "default": 1},
       {"feature": "FEAT_MEDIA", "type": "collection", "features": [
         {"feature": "FEAT_MEDIA_TYPE", "type": "option",
          "values": ["VAL_MEDIA_TYPE_PLAIN", "VAL_MEDIA_TYPE_LABELS"]}]}],
     "default": [{"741": 3, "FEAT_MEDIA": {"FEAT_MEDIA_TYPE": "VAL_MEDIA_TYPE_LABELS"}}]},
    {"feature": "FEAT_EDGE_TO_EDGE", "type": "option", "values": ["VAL_MARGINS_STANDARD", "VAL_MARGINS_NONE"],
     "available": false}
  ],
  "constraints": [)" +
           constraints + R"(]
})";
}

// A temporary folder holding the test model, and a populated manager over it.
class TestModel {
public:
    explicit TestModel(const std::string& constraints = "", const std::vector<DataSource*>& sources = {},
                       bool resolveConstraints = true)
        : file_(WriteFile(folder_.Path(), "datamodel.json", TestModelJson(constraints))),
          manager_(Populated(file_, sources, nullptr, resolveConstraints))
    {
    }

    DataModelManager& Manager() { return *manager_; }
    DataModelFeatureServices& Services() { return manager_->GetFeatureServices(); }
    ListOfFeaturesRef Root() { return Services().GetRootListOfFeatures(); }
    ListOfFeaturesRef Defaults() { return Services().GetSettings(DataModelCodes::SETTINGS_INSTANCE_DEFAULTS); }
    const std::filesystem::path& File() const { return file_; }

private:
    testfiles::TempFolder folder_{"renps-core"};
    std::filesystem::path file_;
    std::unique_ptr<DataModelManager> manager_;
};

// One FeatureChangeNotification as received.
struct Received {
    int instance;
    int changeId;
    std::string changed;
    std::string registered;
    friend bool operator==(const Received& a, const Received& b) = default;
};

inline std::string Text(const FeatureIdWithContext& path)
{
    return path.GetAsString().ToUtf8();
}

// Keeps every bundle it is given; onBundle runs after each is recorded.
class RecordingObserver : public IObserver {
public:
    void HandleNotificationBundle(const Notification& notification) override
    {
        const NotificationBundle* bundle = notification.AsNotificationBundle();
        ASSERT_NE(bundle, nullptr);
        std::vector<Received> received;
        for (const auto& item : *bundle) {
            const FeatureChangeNotification* change = item->AsFeatureChangeNotification();
            ASSERT_NE(change, nullptr);
            received.push_back({change->GetSettingsInstance(), change->GetChangeId(), Text(change->GetChangedSetting()),
                                Text(change->GetOriginallyRegisteredSetting())});
        }
        bundles.push_back(received);
        if (onBundle) {
            onBundle(*bundle);
        }
    }

    std::vector<std::vector<Received>> bundles;
    std::function<void(const NotificationBundle&)> onBundle;
};

// A data source whose steps are functions set by the test; each call is logged as "name:slot".
class ScriptedSource : public DataSource, public RecordingObserver {
public:
    explicit ScriptedSource(std::string name, std::vector<std::string>* log = nullptr)
        : name_(std::move(name)), log_(log)
    {
    }

    void ProvideAdditionalDataSourceObjects(std::vector<DataSource*>& additional) override
    {
        Log("1");
        for (DataSource* source : provides) {
            additional.push_back(source);
        }
    }
    void RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers) override
    {
        Log("2");
        if (registerForIntegration) {
            registerForIntegration(observers);
        }
    }
    void IntegrateSourceData(SourceDataIntegratorInterfaces& integrator) override
    {
        Log("4");
        if (integrate) {
            integrate(integrator);
        }
    }
    void UnregisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers) override
    {
        Log("5");
        if (unregisterForIntegration) {
            unregisterForIntegration(observers);
        }
    }
    void RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers) override
    {
        Log("6");
        if (registerForCurrent) {
            registerForCurrent(observers);
        }
    }
    void AttachSettingsServices(DataModelFeatureServices& services) override
    {
        Log("8");
        attached = &services;
        if (attach) {
            attach(services);
        }
    }
    bool GetPersistentAttributes(AttributeBytesNameSpacesId& nameSpace, AttributeBytesIndexedList& attributes) override
    {
        Log("10");
        if (!persistent) {
            return false;
        }
        return persistent(nameSpace, attributes);
    }

    std::vector<DataSource*> provides;
    std::function<void(DataModelObserverInterfaces&)> registerForIntegration;
    std::function<void(SourceDataIntegratorInterfaces&)> integrate;
    std::function<void(DataModelObserverInterfaces&)> unregisterForIntegration;
    std::function<void(DataModelObserverInterfaces&)> registerForCurrent;
    std::function<void(DataModelFeatureServices&)> attach;
    std::function<bool(AttributeBytesNameSpacesId&, AttributeBytesIndexedList&)> persistent;
    DataModelFeatureServices* attached = nullptr;

private:
    void Log(const char* slot)
    {
        if (log_ != nullptr) {
            log_->push_back(name_ + ":" + slot);
        }
    }

    std::string name_;
    std::vector<std::string>* log_;
};

}  // namespace coretest
