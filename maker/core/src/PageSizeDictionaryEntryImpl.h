// PageSizeDictionaryEntryImpl: the library's page-size dictionary entry, a plain record.
#pragma once

#include "t2core/PageSizeDictionaryEntry.h"

class PageSizeDictionaryEntryImpl final : public PageSizeDictionaryEntry {
public:
    // A size with its data; the display strings start empty and the entry unflagged.
    PageSizeDictionaryEntryImpl(const ValueId& value, int kind, int msId, const Dimension& width,
                                const Dimension& length, const ValueId& units);
    // A copy of any entry's data.
    explicit PageSizeDictionaryEntryImpl(const PageSizeDictionaryEntry& other);
    // A copy is another entry: it has a lifetime of its own.
    PageSizeDictionaryEntryImpl(const PageSizeDictionaryEntryImpl& other)
        : PageSizeDictionaryEntryImpl(static_cast<const PageSizeDictionaryEntry&>(other))
    {
    }
    PageSizeDictionaryEntryImpl& operator=(const PageSizeDictionaryEntryImpl&) = delete;

    std::unique_ptr<PageSizeDictionaryEntry> Clone() const override;

    ValueId GetValueId() const override { return value_; }
    int GetPageSizeType() const override { return kind_; }
    void SetPageSizeType(int kind) override { kind_ = kind; }
    int GetMsId() const override { return msId_; }
    void SetMsId(int msId) override { msId_ = msId; }
    Dimension GetWidth() const override { return width_; }
    Dimension GetLength() const override { return length_; }
    ValueId GetUnits() const override { return units_; }

    CXString GetAdobeNameString() const override { return adobeName_; }
    CXString GetMsFormName() const override { return msFormName_; }
    void SetMsFormName(const CXString& name) override { msFormName_ = name; }
    CXString GetMsPageMediaSizeName() const override { return msPageMediaSizeName_; }
    CXString GetOverrideDisplayString() const override { return overrideDisplay_; }
    CXString GetDefaultDisplayString() const override { return defaultDisplay_; }
    CXString GetDisplayString() const override;

    bool IsFlaggedForDeletion() const override { return flagged_; }
    void SetFlaggedForDeletion(bool flagged) override { flagged_ = flagged; }

    CXString GetPageSizeStringFromDimensions(bool withUnits) const override;
    std::weak_ptr<const void> GetLifetime() const override { return lifetime_; }

    // The texts only the library sets.
    void SetAdobeNameString(const CXString& name) { adobeName_ = name; }
    void SetOverrideDisplayString(const CXString& text) { overrideDisplay_ = text; }
    void SetDefaultDisplayString(const CXString& text) { defaultDisplay_ = text; }

    // "8.5 x 11 in" for VAL_DISPLAY_UNITS_INCHES, "210 x 297 mm" for any other units; the numbers
    // keep up to two decimals in inches and one in millimetres, without trailing zeros.
    static CXString FormatDimensions(const Dimension& width, const Dimension& length, const ValueId& units,
                                     bool withUnits);

private:
    ValueId value_;
    int kind_;
    int msId_;
    Dimension width_;
    Dimension length_;
    ValueId units_;
    CXString adobeName_;
    CXString msFormName_;
    CXString msPageMediaSizeName_;
    CXString overrideDisplay_;
    CXString defaultDisplay_;
    bool flagged_ = false;
    // Made anew for every entry, copies included: page sizes of a replaced entry lose their link.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};
