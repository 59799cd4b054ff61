// MediaHandler: the data model's page-size and tray questions. A data model's handler, made by
// MediaServices::CreateMediaHandler and owned by the data model, passes each question to the
// program's call-back object (ApplicationFeatureServicesBase, not owned) when it has one; without
// one it answers page sizes from a standard dictionary of its own and trays by the standard
// Windows bin numbers (DMBIN_AUTO and DMBIN_FORMSOURCE for auto-select, DMBIN_MANUAL for bypass).
#pragma once

#include "t2core/PageSize.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ValueId.h"

#include <vector>

class ApplicationFeatureServicesBase;
struct _tag_InputBinRec;

class MediaHandler {
public:
    virtual ~MediaHandler() = default;

    // The call-back object the questions go to; null when there is none.
    virtual ApplicationFeatureServicesBase* GetApplicationFeatureServicesBase() const = 0;
    // Replaces the call-back object (not owned; null for none).
    virtual void SetApplicationFeatureServicesBase(ApplicationFeatureServicesBase* services) = 0;

    // True when a page size of these dimensions exists.
    virtual bool AnyExist(const Dimension& width, const Dimension& length) = 0;
    // True when the page-size value exists and is not flagged for deletion.
    virtual bool Exists(const ValueId& value) = 0;

    // The page sizes named name (display, form or PostScript name).
    virtual std::vector<PageSize> GetPageSizes(const CXString& name) = 0;
    // The page sizes of Windows paper number msId; noFallback keeps to the dictionaries.
    virtual std::vector<PageSize> GetPageSizes(int msId, bool noFallback) = 0;
    // The page sizes of a kind (a PAGE_SIZE_TYPE_, composites too; see PageSizeDictionary.h).
    virtual std::vector<PageSize> GetPageSizes(int kind) = 0;
    // The page sizes of these dimensions (as PageSizeDictionary::AnyExist compares them);
    // filter keeps the sizes the data model offers, addIfEmpty adds a custom size when none fits.
    virtual std::vector<PageSize> GetPageSizes(const Dimension& width, const Dimension& length, bool filter,
                                               bool addIfEmpty) = 0;
    // The page size of value. Without a call-back object, a value the dictionary does not have throws
    // ExceptionInvalidArgument.
    virtual PageSize GetPageSize(const ValueId& value) = 0;
    // The best page size for these dimensions among candidates (all sizes of the dimensions when
    // null or empty, a new custom size when none fits). The call-back object decides with the
    // settings (byDefaultUnits: Letter or A4 by the default units whenever there is more than one
    // candidate); without one: mediaType VAL_MEDIA_TYPE_ENVELOPE takes the first envelope size,
    // otherwise the first standard sheet (kind PAGE_SIZE_TYPE_STANDARD), else the last candidate
    // that is neither an envelope nor a turned size, else the first. The first element of candidates receives the
    // answer.
    virtual PageSize GetBestMatchPageSize(const Dimension& width, const Dimension& length, const ValueId& mediaType,
                                          bool byDefaultUnits, std::vector<PageSize>* candidates = nullptr) = 0;
    // Adds a Windows form (kind PAGE_SIZE_TYPE_WINDOWS_FORM) or a named form (kind
    // PAGE_SIZE_TYPE_NAMED_FORM) and answers it.
    virtual PageSize AddNewMsForm(const Dimension& width, const Dimension& length, const ValueId& units,
                                  bool windowsForm, int msId, const CXString& formName) = 0;
    // Sets the margins new sizes get.
    virtual void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                                   const Dimension& bottom) = 0;
    // Drops the page sizes learnt from the spooler; they are read again on next use.
    virtual void ClearPageSizeData() = 0;
    // Drops the resolutions learnt from the device.
    virtual void ClearResolutionMapping() = 0;

    // The Windows bin of a tray value; 0 when there is none.
    virtual int GetMsTrayId(const ValueId& tray, bool skipLoaded) = 0;
    // The tray value of a Windows bin; VAL_UNSPECIFIED when there is none.
    virtual ValueId GetTrayValueId(int bin) = 0;
    // The tray value of a Windows bin as an enumeration; VAL_UNSPECIFIED when there is none.
    virtual DataModelIds::tagValueEnum GetTrayEnum(int bin) = 0;
    // The name of a tray value; without a call-back object the name given to SetMsTrayId, else the
    // value's display string.
    virtual CXString GetTrayName(const ValueId& tray, bool skipLoaded) = 0;
    // True when the tray value names a media type.
    virtual bool IsTrayMediaType(const ValueId& tray) = 0;
    // True when a tray mapping is in use.
    virtual bool IsTrayMappingEnabled() = 0;
    // The mapped trays, into trays (left as it is without a call-back object).
    virtual void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) = 0;
    // Maps a tray value to a bin under name; without a call-back object the handler keeps the
    // mapping itself (one per bin) and answers the tray questions from it first.
    virtual void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) = 0;
};
