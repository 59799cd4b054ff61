// PageSequenceState: whether the driver makes a job's collated copies itself. When it does, the
// stream carries one uncollated copy, the job is spooled to a temporary file first and the
// generators take the copy count from here. The record lives as long as its PDEV, across
// documents: nothing but the constructor resets it.
#pragma once

#include <cstdint>

class PageSequenceState {
public:
    PageSequenceState();

    // Every field to its start value: not possible, not in effect, one copy, collation
    // unspecified, not in spooling mode.
    void Reset();

    // Possible := the job leaves collation unspecified (collationOption VAL_UNSPECIFIED), the
    // printer lets the driver collate (collationSupport VAL_DRIVER_COLLATION_SUPPORTED) and the
    // output is neither VAL_PS_OUTPUT_EPS nor VAL_PS_OUTPUT_ARCHIVE. Answers the new value. In effect is left as it is
    // until copies or collation are given again.
    bool SetCollationSupport(std::int32_t collationOption, std::int32_t collationSupport, std::int32_t outputFormat);
    // The job's copy count; in effect is recomputed.
    void SetCopies(std::int32_t copies);
    // The job's collation value (VAL_COLLATED or VAL_UNCOLLATED); in effect is recomputed.
    void SetCollate(std::int32_t collateValue);
    // Takes the copy count of the record of the PDEV being replaced; in effect is recomputed.
    void CopyJobSettings(const PageSequenceState& old);

    // Driver collation may be used for this PDEV's jobs.
    bool IsPossible() const { return possible_; }
    // Driver collation is used for the current job: possible, more than one copy, collated.
    bool IsInEffect() const { return inEffect_; }
    // The copy count as last given (1 at start).
    std::int32_t GetCopies() const { return copies_; }
    // The collation value as last given (VAL_UNSPECIFIED at start).
    std::int32_t GetCollateValue() const { return collateValue_; }

    // The printer's workflow type is the spooling one (2).
    bool IsSpoolingMode() const { return spoolingMode_; }
    // Set once by the PDEV's enabling.
    void SetSpoolingMode(bool spoolingMode) { spoolingMode_ = spoolingMode; }

private:
    void Recompute();

    bool possible_;
    bool inEffect_;
    std::int32_t copies_;
    std::int32_t collateValue_;
    bool spoolingMode_;
};
