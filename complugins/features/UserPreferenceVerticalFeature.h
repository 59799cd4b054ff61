// UserPreferenceVerticalFeature: the user's stored preferences (passcodes, job names ...) as a data
// source of the job ticket's data model. The preferences come with the feature itself; until then
// the source adds nothing to a model.
#pragma once

#include "t2util/CXString.h"
#include "t2util/DataSource.h"

class XDevmode;

class UserPreferenceVerticalFeature : public DataSource {
public:
    // For a printer of the controller family, the job's settings and the PDEV's job name.
    UserPreferenceVerticalFeature(int controllerFamily, XDevmode& settings, const CXString& jobName);
    ~UserPreferenceVerticalFeature() override;

private:
    int controllerFamily_;
    XDevmode& settings_;
    CXString jobName_;
};
