#include "renps/queue/InsertionQueue.h"

#include "msdevmode/MsFeatureManager.h"

#include "platform/PrintOem.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The feature of a page-level media block.
constexpr std::int32_t kPageMediaBlock = -1;
// The DEVMODE's paper number of a custom size.
constexpr std::int16_t kCustomPaperSize = 256;

// The features whose records choose the page's paper, sides, colour, type or tray.
bool IsMediaFeature(std::int32_t featureId)
{
    using namespace DataModelIds;
    return featureId == FEAT_MS_INTERNAL_PAPER_SIZE || featureId == FEAT_SIDES_IMAGED ||
           featureId == FEAT_MEDIA_COLOR || featureId == FEAT_MEDIA_TYPE || featureId == FEAT_INPUT_TRAY;
}

// (page - 1) is a multiple of period; a period below 1 counts as 1.
bool StartsPeriod(std::int32_t page, std::int32_t period)
{
    return (page - 1) % std::max(period, 1) == 0;
}

// The override's length in whole tenths of a millimetre, as the DEVMODE's paper fields hold it.
std::int16_t PaperField(const Dimension& length, std::int32_t page, const char16_t* what)
{
    const std::int32_t tenths = length.GetLongValue(Dimension::TenthMillimeter);
    if (tenths < 1 || tenths > std::numeric_limits<std::int16_t>::max()) {
        T2_THROW(InvalidPaperSizeData, u"InsertionQueue::ApplyPageSizeOverride",
                 u"the custom page size injected for page %d has a %s of %d tenths of a millimetre, outside 1 to %d",
                 page, what, tenths, static_cast<int>(std::numeric_limits<std::int16_t>::max()));
    }
    return static_cast<std::int16_t>(tenths);
}

}  // namespace

InsertionQueue::InsertionQueue() = default;

InsertionQueue::~InsertionQueue() = default;

bool InsertionQueue::InsertionMatchesPoint(std::int32_t point, std::int32_t section)
{
    const auto at = [point](DWORD index) { return point == static_cast<std::int32_t>(index); };
    return point == section ||
           (section == FeatureCodePoint && (at(PSINJECT_BEGINSETUP) || at(PSINJECT_BEGINPAGESETUP))) ||
           (section == DocumentHeaderPoint && (at(PSINJECT_DOCNEEDEDRES) || at(PSINJECT_ORIENTATION)));
}

void InsertionQueue::Reset()
{
    insertions_.clear();
    state_ = NewJob;
    generatedOnce_ = false;
    changed_ = false;
    nupCount_ = 1;
    duplex_ = false;
    // A size injected for page n of this document is no size of page n of the next one.
    overrides_.clear();
    saved_.reset();
}

void InsertionQueue::BeginGeneration()
{
    saved_ = Saved{state_, generatedOnce_, changed_, insertions_, nupCount_, duplex_};
    state_ = Generating;
    changed_ = false;
}

bool InsertionQueue::AddOrReplaceInsertion(const PdlInsertion& record)
{
    if (state_ != Generating)
        return false;
    // The first generation keeps everything, duplicates included.
    if (!generatedOnce_) {
        insertions_.push_back(record);
        return true;
    }
    if (record.featureId == 0)
        return false;
    const auto found = std::find_if(insertions_.begin(), insertions_.end(), [&](const PdlInsertion& old) {
        return old.featureId == record.featureId && old.section == record.section;
    });
    if (found == insertions_.end()) {
        insertions_.push_back(record);
        return true;
    }
    const bool bytesDiffer = !(found->bytes == record.bytes);
    if (bytesDiffer)
        changed_ = true;
    Update(*found, record, bytesDiffer);
    return bytesDiffer;
}

void InsertionQueue::Update(PdlInsertion& found, const PdlInsertion& record, bool bytesDiffer)
{
    const auto replace = [&] {
        const std::int32_t lastPage = found.lastPage;
        found = record;
        found.lastPage = lastPage;
        found.emitted = false;
        found.skip = false;
    };
    switch (record.repeatType) {
    case REPEAT_ONCE_PER_JOB:
    case REPEAT_ONCE_PER_CHANGED_GENERATION:
        // What was sent stays sent; only the text follows the settings.
        found.bytes = record.bytes;
        found.skip = false;
        break;
    case REPEAT_ONCE_PER_GENERATION:
    case REPEAT_EVERY_PAGE:
    case REPEAT_FIRST_PAGE:
    case REPEAT_EVERY_PAGE_AFTER_FIRST:
    case REPEAT_EVERY_NUP_SHEET:
    case REPEAT_EVERY_PHYSICAL_SHEET:
        replace();
        break;
    case REPEAT_ONCE_PER_CHANGE:
    case REPEAT_MIDJOB_AFTER_PAGE_1:
    case REPEAT_MIDJOB_AFTER_PAGE_2:
    case REPEAT_ONCE_AFTER_PAGE_1:
    case REPEAT_ONCE_AFTER_PAGE_2:
    case REPEAT_ONCE_AT_FIRST_PAGE_CHANGE:
        if (bytesDiffer)
            replace();
        break;
    default:
        // REPEAT_EVERY_SHEET and unknown rules keep the record of the first generation.
        break;
    }
}

void InsertionQueue::EndGeneration()
{
    for (PdlInsertion& record : insertions_) {
        record.skip = true;
        switch (record.repeatType) {
        case REPEAT_ONCE_PER_GENERATION:
        case REPEAT_MIDJOB_AFTER_PAGE_1:
        case REPEAT_MIDJOB_AFTER_PAGE_2:
        case REPEAT_EVERY_NUP_SHEET:
        case REPEAT_EVERY_PHYSICAL_SHEET:
        case REPEAT_ONCE_AFTER_PAGE_1:
        case REPEAT_ONCE_AFTER_PAGE_2:
            record.emitted = false;
            break;
        case REPEAT_ONCE_PER_CHANGED_GENERATION:
            if (changed_)
                record.emitted = false;
            break;
        default:
            break;
        }
    }
    changed_ = false;
    state_ = Generated;
    generatedOnce_ = true;
    saved_.reset();
}

void InsertionQueue::AbortGeneration()
{
    if (!saved_)
        return;
    Saved saved = std::move(*saved_);
    saved_.reset();
    state_ = saved.state;
    generatedOnce_ = saved.generatedOnce;
    changed_ = saved.changed;
    insertions_ = std::move(saved.insertions);
    nupCount_ = saved.nupCount;
    duplex_ = saved.duplex;
}

void InsertionQueue::Invalidate()
{
    state_ = MustRegenerate;
}

bool InsertionQueue::IsUpToDate(std::int32_t page) const
{
    return state_ == Generated && FindOverride(page) == nullptr;
}

bool InsertionQueue::Examine(PdlInsertion& record, std::int32_t page) const
{
    const bool pageChanged = page != record.lastPage;
    switch (record.repeatType) {
    case REPEAT_ONCE_PER_GENERATION:
    case REPEAT_ONCE_PER_CHANGE:
    case REPEAT_ONCE_PER_CHANGED_GENERATION:
    case REPEAT_ONCE_PER_JOB:
        break;  // below, with the unknown rules
    case REPEAT_MIDJOB_AFTER_PAGE_1:
    case REPEAT_MIDJOB_AFTER_PAGE_2: {
        const std::int32_t after = record.repeatType == REPEAT_MIDJOB_AFTER_PAGE_1 ? 1 : 2;
        const bool due = pageChanged && page > after && !record.emitted;
        // Handed out or not, it is done until re-armed: a query that finds it not due suppresses it.
        record.lastPage = page;
        record.emitted = true;
        return due;
    }
    case REPEAT_EVERY_PAGE:
        if (!pageChanged)
            return false;
        record.lastPage = page;
        return true;
    case REPEAT_EVERY_SHEET: {
        const bool due = pageChanged && StartsPeriod(page, SheetPeriod());
        record.lastPage = page;
        if (due)
            record.emitted = true;
        return due;
    }
    case REPEAT_FIRST_PAGE:
        if (!pageChanged || page != 1)
            return false;
        record.lastPage = 1;
        return true;
    case REPEAT_EVERY_PAGE_AFTER_FIRST:
        if (!pageChanged || page <= 1)
            return false;
        record.lastPage = page;
        return true;
    case REPEAT_EVERY_NUP_SHEET:
    case REPEAT_EVERY_PHYSICAL_SHEET: {
        const std::int32_t period = record.repeatType == REPEAT_EVERY_NUP_SHEET ? nupCount_ : SheetPeriod();
        const bool due = pageChanged && page > 1 && StartsPeriod(page, period) && !record.skip;
        // The page the queue was generated at passes with the skip flag, and clears it.
        record.lastPage = page;
        if (due)
            record.emitted = true;
        else
            record.skip = false;
        return due;
    }
    case REPEAT_ONCE_AFTER_PAGE_1:
    case REPEAT_ONCE_AFTER_PAGE_2: {
        const std::int32_t after = record.repeatType == REPEAT_ONCE_AFTER_PAGE_1 ? 1 : 2;
        const bool due = pageChanged && page > after && !record.emitted;
        record.lastPage = page;
        if (due)
            record.emitted = true;
        return due;
    }
    case REPEAT_ONCE_AT_FIRST_PAGE_CHANGE: {
        const bool due = pageChanged && !record.emitted;
        record.lastPage = page;
        if (due) {
            record.emitted = true;
            record.handedOut = true;
        }
        return due;
    }
    default:
        break;
    }
    // Types 1 to 4, and any rule the queue does not know: once, until re-armed.
    if (record.emitted)
        return false;
    record.emitted = true;
    record.handedOut = true;
    return true;
}

bool InsertionQueue::NextInsertionFor(std::int32_t point, PdlInsertion& record, std::int32_t page)
{
    if (state_ == Generating)
        return false;
    for (PdlInsertion& candidate : insertions_) {
        if (!InsertionMatchesPoint(point, candidate.section))
            continue;
        if (Examine(candidate, page)) {
            record = candidate;
            return true;
        }
    }
    return false;
}

bool InsertionQueue::IsMediaInsertionPending() const
{
    if (state_ == Generating)
        return false;
    return std::any_of(insertions_.begin(), insertions_.end(), [](const PdlInsertion& record) {
        if (record.emitted || !InsertionMatchesPoint(PSINJECT_BEGINPAGESETUP, record.section))
            return false;
        return IsMediaFeature(record.featureId) || (record.featureId == kPageMediaBlock && record.lastPage != 1);
    });
}

bool InsertionQueue::RearmInsertion(std::int32_t featureId, std::int32_t section)
{
    if (state_ != Generating)
        return false;
    for (PdlInsertion& record : insertions_) {
        if (record.featureId == featureId && record.section == section) {
            record.emitted = false;
            return true;
        }
    }
    return false;
}

void InsertionQueue::RecordInjectionPageSize(std::int32_t page, const Dimension& width, const Dimension& height)
{
    std::erase_if(overrides_, [page](const PageSizeOverride& kept) { return kept.page == page; });
    overrides_.push_back(PageSizeOverride{page, width, height});
}

void InsertionQueue::ApplyPageSizeOverride(MsFeatureManager* features, std::int32_t page)
{
    if (features == nullptr)
        return;
    const PageSizeOverride* size = FindOverride(page);
    if (size == nullptr)
        return;
    const std::int16_t width = PaperField(size->width, page, u"width");
    const std::int16_t height = PaperField(size->height, page, u"height");
    features->SetMsPaperSizeFeaturesCurrentValues(DataModelIds::PAGE_SIZE_TYPE_CUSTOM, kCustomPaperSize, width, height,
                                                  CXString(), false);
}

void InsertionQueue::Swap(InsertionQueue& other)
{
    std::swap(state_, other.state_);
    std::swap(generatedOnce_, other.generatedOnce_);
    std::swap(changed_, other.changed_);
    insertions_.swap(other.insertions_);
    // The sizes the application injected belong to the job, which goes on in the new PDEV.
    overrides_.swap(other.overrides_);
    saved_.swap(other.saved_);
}

const InsertionQueue::PageSizeOverride* InsertionQueue::FindOverride(std::int32_t page) const
{
    const auto found = std::find_if(overrides_.begin(), overrides_.end(),
                                    [page](const PageSizeOverride& kept) { return kept.page == page; });
    return found == overrides_.end() ? nullptr : &*found;
}
