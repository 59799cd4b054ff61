// The client job data: the entries of a job's parameter list that name PDEV properties, copied into
// the PDEV's property store at the first page. The copying comes with the feature's own work;
// until then nothing is copied.
#pragma once

#include "platform/Ddi.h"

#include <cstdint>

// Copies the job's client data into the PDEV at page 1; the number of properties set.
std::int32_t ApplyClientJobDataForJob(PDEVOBJ pdevobj, std::uint32_t jobId, std::int32_t page);
