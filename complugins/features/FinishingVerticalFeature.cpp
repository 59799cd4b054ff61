#include "features/FinishingVerticalFeature.h"

FinishingVerticalFeature::FinishingVerticalFeature() = default;

FinishingVerticalFeature::~FinishingVerticalFeature() = default;
