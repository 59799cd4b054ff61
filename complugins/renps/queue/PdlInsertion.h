// PdlInsertion: one piece of PostScript or PJL for the job, generated into the PDEV's queue and
// handed out at the injection points its section names, as often as its repeat rule allows.
#pragma once

#include "t2util/ByteBuffer.h"

#include <cstdint>
#include <utility>

// How often a record is handed out across the pages of a job (the rules are the queue's).
enum PdlRepeatType : std::int32_t {
    REPEAT_ONCE_PER_JOB = 1,
    REPEAT_ONCE_PER_GENERATION = 2,
    REPEAT_ONCE_PER_CHANGE = 3,
    REPEAT_ONCE_PER_CHANGED_GENERATION = 4,
    REPEAT_MIDJOB_AFTER_PAGE_1 = 5,
    REPEAT_MIDJOB_AFTER_PAGE_2 = 6,
    REPEAT_EVERY_PAGE = 7,
    REPEAT_EVERY_SHEET = 8,
    REPEAT_FIRST_PAGE = 9,
    REPEAT_EVERY_PAGE_AFTER_FIRST = 10,
    REPEAT_EVERY_NUP_SHEET = 11,
    REPEAT_EVERY_PHYSICAL_SHEET = 12,
    REPEAT_ONCE_AFTER_PAGE_1 = 13,
    REPEAT_ONCE_AFTER_PAGE_2 = 14,
    REPEAT_ONCE_AT_FIRST_PAGE_CHANGE = 15,
};

// Sections that are no single injection point.
enum PdlGroupSection : std::int32_t {
    FeatureCodePoint = 5001,     // PSINJECT_BEGINSETUP and PSINJECT_BEGINPAGESETUP
    PjlProloguePoint = 5002,     // asked for by name at PSINJECT_BEGINSTREAM, before the job ticket
    DocumentHeaderPoint = 5003,  // PSINJECT_DOCNEEDEDRES and PSINJECT_ORIENTATION
};

class PdlInsertion {
public:
    PdlInsertion() = default;
    PdlInsertion(std::int32_t feature, ByteBuffer text, std::int32_t where,
                 std::int32_t repeat = REPEAT_ONCE_PER_GENERATION)
        : featureId(feature), bytes(std::move(text)), section(where), repeatType(repeat)
    {
    }
    PdlInsertion(const PdlInsertion&) = default;
    PdlInsertion& operator=(const PdlInsertion&) = default;
    virtual ~PdlInsertion() = default;

    std::int32_t featureId = 0;  // the data-model feature of the text; 0 none, -1 a page-level media block
    ByteBuffer bytes;            // the PostScript or PJL text
    std::int32_t section = 0;    // a PSINJECT index or a PdlGroupSection
    std::int32_t repeatType = REPEAT_ONCE_PER_GENERATION;
    bool emitted = false;        // handed out and not due again under its rule
    bool skip = false;           // set by EndGeneration, cleared by the next query
    std::int32_t lastPage = 0;   // the page of the last query that considered the record
    bool handedOut = false;      // handed out at least once (not read by the queue)
};
