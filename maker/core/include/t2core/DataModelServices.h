// DataModelServices: the data-model half of the library's services: it makes the data models and
// the finisher database. Every object it hands out is owned by the caller.
#pragma once

#include "t2core/DataModelManager.h"
#include "t2core/FinisherDatabase.h"
#include "t2util/CXString.h"

#include <memory>

class ApplicationFeatureServicesBase;
class ProductStringLoader;

class DataModelServices {
public:
    virtual ~DataModelServices() = default;

    // A data model over the data-model file at dataFilePath (a Windows path; the file is read by
    // DataModelManager::PopulateFromSourceData). mode is the scope of its settings
    // (DataModelCodes::SettingsScope; another throws ExceptionInvalidArgument). strings (may be
    // null) are the product's strings; this library names values from the utility library's name
    // table and keeps no pointer to them. services (may be null, not owned) is the plug-in's
    // call-back object for the model's media handler; it must outlive the model, which hands it its
    // interfaces when populated and takes them back when destroyed (with Reinitialize, so that it
    // drops what it took from the model). forUserInterface says the model
    // serves a user interface rather than a job (this library treats both alike);
    // resolveConstraints false leaves violated constraints as they are.
    virtual std::unique_ptr<DataModelManager> CreateDataModelManager(int mode, const CXString& dataFilePath,
                                                                     ProductStringLoader* strings,
                                                                     ApplicationFeatureServicesBase* services,
                                                                     bool forUserInterface,
                                                                     bool resolveConstraints) = 0;

    // An empty finisher database.
    virtual std::unique_ptr<FinisherDatabase> CreateFinisherDatabase() = 0;
};
