// PageSizeDictionaryImpl: the library's page-size dictionary, entries in the order they came.
#pragma once

#include "PageSizeDictionaryEntryImpl.h"
#include "t2core/PageSizeDictionary.h"

#include <memory>
#include <vector>

class ProductStringLoader;

class PageSizeDictionaryImpl final : public PageSizeDictionary {
public:
    // The first value AddNewEntry hands out; values from here on are the dictionary's own.
    static constexpr int kFirstAddedValue = 65536;
    // Custom-size Windows paper numbers lie in this range (dmPaperSize is a signed 16-bit field).
    static constexpr int kFirstCustomMsId = 10000;
    static constexpr int kLastCustomMsId = 32767;
    // Two dimensions closer than this (in thousandths of a millimetre) are the same size.
    static constexpr double kMatchTolerance = 500.0;

    // The standard sizes; allStandardSizes false keeps the product's own (Letter and A4).
    PageSizeDictionaryImpl(ProductStringLoader* loader, bool allStandardSizes);

    bool AnyExist(const Dimension& width, const Dimension& length) const override;
    bool Exists(const ValueId& value) const override;
    PageSizeDictionaryEntry* GetPageSizeEntryRef(const ValueId& value) override;
    std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(const Dimension& width,
                                                               const Dimension& length) override;
    std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(int kind) override;
    std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefs(const CXString& name) override;
    std::vector<PageSizeDictionaryEntry*> GetPageSizeEntryRefsByMsId(int msId) override;
    std::vector<PageSizeDictionaryEntry*> GetAllPageSizeEntryRefs() override;
    PageSizeDictionaryEntry& AddNewEntry(const Dimension& width, const Dimension& length, const ValueId& units,
                                         int kind, const CXString& displayName, int msId,
                                         const CXString& formName) override;
    PageSizeDictionaryEntry& AddCustomSize(const CXString& name, const Dimension& width, const Dimension& length,
                                           const ValueId& units, int msId) override;
    void ReplaceEntry(const PageSizeDictionaryEntry& entry) override;
    int GetCustomSizeMsId(const CXString& name) const override;
    void GetDefaultMargins(Dimension& left, Dimension& top, Dimension& right, Dimension& bottom) const override;
    void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                           const Dimension& bottom) override;

    // True when a and b are the same length within kMatchTolerance.
    static bool SameLength(const Dimension& a, const Dimension& b);

private:
    PageSizeDictionaryEntryImpl& Add(std::unique_ptr<PageSizeDictionaryEntryImpl> entry);
    // The position of the entry of value; entries_.size() when none.
    std::size_t IndexOf(const ValueId& value) const;

    [[maybe_unused]] ProductStringLoader* loader_;  // not owned; kept for product display names
    std::vector<std::unique_ptr<PageSizeDictionaryEntryImpl>> entries_;
    int nextValue_ = kFirstAddedValue;
    Dimension margins_[4];
};
