#include "renps/queue/InsertionQueue.h"

// The repeat rules and the merge come with the queue's own work; until then the queue keeps the
// records it is given and hands nothing out.

InsertionQueue::InsertionQueue() = default;

InsertionQueue::~InsertionQueue() = default;

bool InsertionQueue::InsertionMatchesPoint(std::int32_t point, std::int32_t section)
{
    return point == section || (section == FeatureCodePoint && (point == 16 || point == 101)) ||
           (section == DocumentHeaderPoint && (point == 5 || point == 8));
}

void InsertionQueue::Reset()
{
    insertions_.clear();
    state_ = NewJob;
    generatedOnce_ = false;
    changed_ = false;
    nupCount_ = 1;
    duplex_ = false;
}

void InsertionQueue::BeginGeneration()
{
    state_ = Generating;
    changed_ = false;
}

bool InsertionQueue::AddOrReplaceInsertion(const PdlInsertion&)
{
    return false;
}

void InsertionQueue::EndGeneration()
{
    changed_ = false;
    state_ = Generated;
    generatedOnce_ = true;
}

void InsertionQueue::AbortGeneration() {}

void InsertionQueue::Invalidate()
{
    state_ = MustRegenerate;
}

bool InsertionQueue::IsUpToDate(std::int32_t) const
{
    return state_ == Generated;
}

bool InsertionQueue::NextInsertionFor(std::int32_t, PdlInsertion&, std::int32_t)
{
    return false;
}

bool InsertionQueue::IsMediaInsertionPending() const
{
    return false;
}

bool InsertionQueue::RearmInsertion(std::int32_t, std::int32_t)
{
    return false;
}

void InsertionQueue::RecordInjectionPageSize(std::int32_t, const Dimension&, const Dimension&) {}

void InsertionQueue::ApplyPageSizeOverride(MsFeatureManager*, std::int32_t) {}

void InsertionQueue::Swap(InsertionQueue&) {}
