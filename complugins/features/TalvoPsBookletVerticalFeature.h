// TalvoPsBookletVerticalFeature: the booklet printing of a job, made for one call: whether the job
// is a booklet job (and so spooled to a file first), and the imposition of the finished spool file
// by the booklet engine, whose result takes the spool file's place.
#pragma once

#include "booklet/BookletJobParameters.h"

#include "platform/Ddi.h"
#include "t2util/CXString.h"

#include <cstdint>

class ProductData;
class XOemPdev;
class XDevmode;

// Whether the job's papers are not paper-database sizes, as the job's paper resolution answers them:
// the DEVMODE's paper, and the output paper a fitted booklet prints on.
struct BookletPaperKinds {
    bool devmodePaperCustom = false;
    bool outputPaperCustom = false;
};

class TalvoPsBookletVerticalFeature {
public:
    // module: the module that holds the booklet procset (not needed to ask IsBookletJob).
    explicit TalvoPsBookletVerticalFeature(HMODULE module = nullptr);
    virtual ~TalvoPsBookletVerticalFeature();
    TalvoPsBookletVerticalFeature(const TalvoPsBookletVerticalFeature&) = delete;
    TalvoPsBookletVerticalFeature& operator=(const TalvoPsBookletVerticalFeature&) = delete;

    // True when the PDEV's layout properties ask for a booklet or a folded 2-up job.
    bool IsBookletJob(const XOemPdev& pdev) const;
    // PDEV property 8 (booklet mode: 0, 1, or 2 for a booklet fitted to the output paper) and 32
    // (2-up booklet: 0, 1 or 2), as numbers; 0 when absent.
    static std::int32_t ReadBookletModeProperty(const XOemPdev& pdev);
    static std::int32_t ReadBookletTwoUpProperty(const XOemPdev& pdev);

    // Imposes the finished spool file and puts the imposed file in its place: S_OK when replaced;
    // E_NOTIMPL for a job that is no booklet; E_FAIL when the job is to go out as it was spooled
    // (the spool file is then untouched, the failure reported). Never throws.
    HRESULT ProcessSpoolFile(ProductData* productData, PDEVOBJ pdevobj, const CXString& spoolFilePath,
                             const BookletPaperKinds& paperKinds);

    // The engine's record for the job, all but the paths: the layout, paper, margin and option
    // values. Throws when the settings cannot be read.
    static BookletJobParameters BuildBookletJobParameters(ProductData* productData, PDEVOBJ pdevobj,
                                                          XOemPdev& pdev, XDevmode& settings,
                                                          const BookletPaperKinds& paperKinds);

private:
    HMODULE module_;
};
