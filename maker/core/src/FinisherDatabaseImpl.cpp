#include "FinisherDatabaseImpl.h"

#include "t2util/ProductDataFile.h"

void FinisherDatabaseImpl::initialize(const ProductData& productData)
{
    finishers_.clear();
    const auto* file = dynamic_cast<const ProductDataFile*>(&productData);
    if (file == nullptr)
        return;
    for (const auto& [finisher, values] : file->GetFinishers())
        finishers_.emplace(finisher, Entry(std::set<int>(values.begin(), values.end())));
}

const FinisherDBEntry* FinisherDatabaseImpl::getFinisher(const ValueId& finisher) const
{
    const auto found = finishers_.find(finisher.GetNumber());
    return found == finishers_.end() ? nullptr : &found->second;
}
