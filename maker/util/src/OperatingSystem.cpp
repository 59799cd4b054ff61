#include "t2util/OperatingSystem.h"

bool OperatingSystem::IsMetricCountry() { return true; }

bool OperatingSystem::UseEnglishPaperSizes() { return false; }
