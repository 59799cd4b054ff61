// The client job data: the entries of a job's parameter list that name PDEV properties ("S" and a
// property number for a text, "L" and a number for a 32-bit value), copied into the PDEV's property
// store at the first page of the job. Made for one call.
#pragma once

#include "t2util/ClientJobDataReaderWriter.h"

#include "platform/Ddi.h"

#include <cstdint>

class XOemPdev;

class ClientJobDataVerticalFeature : public ClientJobDataReaderWriter {
public:
    ClientJobDataVerticalFeature(HANDLE printer, DWORD jobId);
    ~ClientJobDataVerticalFeature() override;

    // Copies every entry the reader finds into the PDEV; the number of properties set. A key that
    // only the driver may set is skipped: the entries come from outside.
    std::int32_t ApplyClientJobData(XOemPdev& pdev);
};

// Copies the job's client data into the PDEV at page 1 (nothing at other pages); the number of
// properties set.
std::int32_t ApplyClientJobDataForJob(PDEVOBJ pdevobj, std::uint32_t jobId, std::int32_t page);
