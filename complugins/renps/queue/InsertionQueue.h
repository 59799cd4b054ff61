// InsertionQueue: the PDEV's queue of PostScript and PJL insertions. The whole set is generated at
// once (BeginGeneration, AddOrReplaceInsertion, EndGeneration), merged by feature and section into
// what an earlier generation of the job left, and handed out point by point by NextInsertionFor
// under each record's repeat rule.
#pragma once

#include "renps/queue/PdlInsertion.h"

#include "t2util/Dimension.h"

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

class MsFeatureManager;

class InsertionQueue {
public:
    // The states of the queue.
    enum State : std::int32_t {
        NewJob = 0,
        Generated = 1,
        Generating = 2,
        MustRegenerate = 4,
    };

    // A custom page size an application injected for one page.
    struct PageSizeOverride {
        std::int32_t page = 0;
        Dimension width;
        Dimension height;
    };

    InsertionQueue();
    ~InsertionQueue();
    InsertionQueue(const InsertionQueue&) = delete;
    InsertionQueue& operator=(const InsertionQueue&) = delete;

    // True when a record of the section is due at the injection point (5001 at 16 and 101, 5003 at 5
    // and 8, any other section at the point of its own number).
    static bool InsertionMatchesPoint(std::int32_t point, std::int32_t section);

    // The end of a document: no records, state NewJob, flags cleared, N-up 1, no duplex, and no
    // page-size overrides (they belong to the pages of the document that ends).
    void Reset();
    // Starts a generation: keeps the queue as it is for AbortGeneration, then state Generating;
    // nothing is handed out until the generation ends.
    void BeginGeneration();
    // Adds a record of the generation, or merges it into the record of the same feature and section
    // that an earlier generation left; the answer says whether it was added or its bytes changed.
    bool AddOrReplaceInsertion(const PdlInsertion& record);
    // Ends the generation: re-arms the records whose rule asks for it; state Generated.
    void EndGeneration();
    // A generation that failed: the records, flags, state, N-up count and duplex are as they were
    // before BeginGeneration, so the next call retries cleanly and nothing is duplicated. Nothing
    // happens outside a generation.
    void AbortGeneration();
    // The next injection point generates again.
    void Invalidate();
    // True when generated and no page-size override waits for the page.
    bool IsUpToDate(std::int32_t page) const;
    // The next record due at the point on the page, copied out (the queue's record is updated by its
    // rule); false when none is left or while generating.
    bool NextInsertionFor(std::int32_t point, PdlInsertion& record, std::int32_t page);
    // True when a media record for the page set-up point has not been handed out yet.
    bool IsMediaInsertionPending() const;
    // While generating: the first record of the feature and section is due again.
    bool RearmInsertion(std::int32_t featureId, std::int32_t section);
    // Keeps the custom page size injected for the page (replacing one kept for it).
    void RecordInjectionPageSize(std::int32_t page, const Dimension& width, const Dimension& height);
    // Writes the page's kept custom size into the DEVMODE through the feature manager as a custom
    // paper in tenths of a millimetre (no manager or no size for the page: nothing). A size beyond
    // the DEVMODE's 16-bit paper fields throws ExceptionInvalidPaperSizeData naming the page.
    void ApplyPageSizeOverride(MsFeatureManager* features, std::int32_t page);
    // Exchanges the job state (state, flags, records) and the page-size overrides with the queue of
    // the PDEV being replaced; the N-up count and duplex stay with each queue.
    void Swap(InsertionQueue& other);

    // Set at each generation from the job's settings.
    void SetNupCount(std::int32_t pagesPerSheet) { nupCount_ = pagesPerSheet; }
    std::int32_t GetNupCount() const { return nupCount_; }
    void SetDuplex(bool duplex) { duplex_ = duplex; }
    bool IsDuplex() const { return duplex_; }

    State GetState() const { return state_; }
    bool IsGeneratedOnce() const { return generatedOnce_; }
    const std::list<PdlInsertion>& GetInsertions() const { return insertions_; }
    const std::vector<PageSizeOverride>& GetPageSizeOverrides() const { return overrides_; }

private:
    // What a generation may change, kept at its start.
    struct Saved {
        State state;
        bool generatedOnce;
        bool changed;
        std::list<PdlInsertion> insertions;
        std::int32_t nupCount;
        bool duplex;
    };

    // Applies the record's repeat rule for a query at the page; true when it is due (handed out).
    bool Examine(PdlInsertion& record, std::int32_t page) const;
    // Merges a record of a later generation into the one of the same feature and section.
    static void Update(PdlInsertion& found, const PdlInsertion& record, bool bytesDiffer);
    // The sheet period: the N-up count, doubled for duplex.
    std::int32_t SheetPeriod() const { return duplex_ ? nupCount_ * 2 : nupCount_; }
    const PageSizeOverride* FindOverride(std::int32_t page) const;

    State state_ = NewJob;
    bool generatedOnce_ = false;
    bool changed_ = false;
    std::list<PdlInsertion> insertions_;
    std::vector<PageSizeOverride> overrides_;
    std::int32_t nupCount_ = 1;
    bool duplex_ = false;
    std::optional<Saved> saved_;  // while generating
};
