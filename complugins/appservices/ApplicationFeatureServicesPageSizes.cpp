// The page-size and forms side of ApplicationFeatureServices.
#include "ApplicationFeatureServices.h"

#include "t2core/PageSizeDictionary.h"
#include "t2util/CForms.h"

void ApplicationFeatureServices::GetFormsPageSizeDictionary(bool) {}
void ApplicationFeatureServices::GetPrimaryPageSizeDictionary(bool) {}
bool ApplicationFeatureServices::AnyExist(const Dimension&, const Dimension&) { return false; }
bool ApplicationFeatureServices::Exists(const ValueId&) { return false; }
void ApplicationFeatureServices::CollectPageSizesByName(PageSizeDictionary*, const CXString&,
                                                        std::vector<PageSize>& sizes)
{
    sizes.clear();
}
void ApplicationFeatureServices::CollectPageSizesByMsId(PageSizeDictionary*, int, bool, std::vector<PageSize>& sizes)
{
    sizes.clear();
}
void ApplicationFeatureServices::CollectPageSizesByDimensions(PageSizeDictionary*, const Dimension&, const Dimension&,
                                                              bool, bool, std::vector<PageSize>&)
{
}
std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByName(const CXString&) { return {}; }
std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByMsId(int, bool) { return {}; }
std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByPageSizeType(int) { return {}; }
std::vector<PageSize> ApplicationFeatureServices::GetPageSizesByDimensions(const Dimension&, const Dimension&, bool,
                                                                           bool)
{
    return {};
}
PageSize ApplicationFeatureServices::MakePageSizeFromDictionary(PageSizeDictionary*, const ValueId&) { return {}; }
PageSize ApplicationFeatureServices::GetPageSize(const ValueId&) { return {}; }
PageSize ApplicationFeatureServices::GetBestMatchPageSize(const Dimension&, const Dimension&, const ValueId&, bool,
                                                          std::vector<PageSize>*)
{
    return {};
}
PageSize ApplicationFeatureServices::AddNewMsForm(const Dimension&, const Dimension&, const ValueId&, bool, int,
                                                  const CXString&)
{
    return {};
}
PageSize ApplicationFeatureServices::AddCustomPageSize(const Dimension&, const Dimension&, const CXString&, int, int,
                                                       bool)
{
    return {};
}
void ApplicationFeatureServices::SyncFormsDatabase(bool, bool) {}
bool ApplicationFeatureServices::ContainsPageSizeType(const std::vector<PageSize>&, int) { return false; }
bool ApplicationFeatureServices::ContainsCustomPageSize(const std::vector<PageSize>&, int) { return true; }
bool ApplicationFeatureServices::IsCustomMsPaperId(int) { return false; }
void ApplicationFeatureServices::ClearPageSizeData()
{
    formsSynced_ = false;
    paperRecords_.clear();
    formsDictionary_.reset();
    formsList_.reset();
}
void ApplicationFeatureServices::LoadPaperRecords(XDevmode&, std::vector<PaperDatabaseRecord>& records)
{
    records.clear();
}
std::unique_ptr<CForms> ApplicationFeatureServices::OpenFormsList() { return nullptr; }
ProductStringLoader* ApplicationFeatureServices::UsableProductStrings() const { return nullptr; }
CXString ApplicationFeatureServices::CustomSizeName(const Dimension&, const Dimension&, const ValueId&) const
{
    return {};
}
CForms* ApplicationFeatureServices::FormsList() { return nullptr; }
