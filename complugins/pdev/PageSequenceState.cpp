#include "pdev/PageSequenceState.h"

#include "t2util/DataModelIds.h"

PageSequenceState::PageSequenceState()
{
    Reset();
}

void PageSequenceState::Reset()
{
    possible_ = false;
    inEffect_ = false;
    copies_ = 1;
    collateValue_ = DataModelIds::VAL_UNSPECIFIED;
    spoolingMode_ = false;
}

bool PageSequenceState::SetCollationSupport(std::int32_t collationOption, std::int32_t collationSupport,
                                            std::int32_t outputFormat)
{
    // In effect is deliberately not recomputed: a job that was collated by the driver stays so
    // until its copies or collation are given again.
    possible_ = collationOption == DataModelIds::VAL_UNSPECIFIED &&
                collationSupport == DataModelIds::VAL_DRIVER_COLLATION_SUPPORTED &&
                outputFormat != DataModelIds::VAL_PS_OUTPUT_EPS && outputFormat != DataModelIds::VAL_PS_OUTPUT_ARCHIVE;
    return possible_;
}

void PageSequenceState::SetCopies(std::int32_t copies)
{
    copies_ = copies;
    Recompute();
}

void PageSequenceState::SetCollate(std::int32_t collateValue)
{
    collateValue_ = collateValue;
    Recompute();
}

void PageSequenceState::CopyJobSettings(const PageSequenceState& old)
{
    SetCopies(old.copies_);
}

void PageSequenceState::Recompute()
{
    inEffect_ = possible_ && copies_ > 1 && collateValue_ == DataModelIds::VAL_COLLATED;
}
