// TalvoPsBookletVerticalFeature: the booklet printing of a job, made for one call: whether the job
// is a booklet job (and so spooled to a file first), and the imposition of the finished spool file.
// The booklet layout comes with the feature's own work; until then no job is a booklet job.
#pragma once

class XOemPdev;

class TalvoPsBookletVerticalFeature {
public:
    TalvoPsBookletVerticalFeature();
    ~TalvoPsBookletVerticalFeature();
    TalvoPsBookletVerticalFeature(const TalvoPsBookletVerticalFeature&) = delete;
    TalvoPsBookletVerticalFeature& operator=(const TalvoPsBookletVerticalFeature&) = delete;

    // True when the PDEV's layout properties ask for a booklet or a folded 2-up job.
    bool IsBookletJob(const XOemPdev& pdev) const;
};
