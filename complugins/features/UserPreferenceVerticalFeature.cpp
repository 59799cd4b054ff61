#include "features/UserPreferenceVerticalFeature.h"

UserPreferenceVerticalFeature::UserPreferenceVerticalFeature(int controllerFamily, XDevmode& settings,
                                                             const CXString& jobName)
    : controllerFamily_(controllerFamily), settings_(settings), jobName_(jobName)
{
    (void)controllerFamily_;
    (void)settings_;
}

UserPreferenceVerticalFeature::~UserPreferenceVerticalFeature() = default;
