#include "features/ClientJobDataVerticalFeature.h"

std::int32_t ApplyClientJobDataForJob(PDEVOBJ, std::uint32_t, std::int32_t)
{
    return 0;
}
