// FinisherDatabaseImpl: the finisher database of one product, from the "finishers" member of its
// product data file (docs/printer-definition.md): each installed-finisher value with the finishing
// values the finisher can carry out.
#pragma once

#include "t2core/FinisherDatabase.h"

#include <map>
#include <set>

class FinisherDatabaseImpl final : public FinisherDatabase {
public:
    // Loads the product's finishers. Product data that is not read from a product data file, or a
    // file without finishers, gives an empty database; a second call replaces the first.
    void initialize(const ProductData& productData) override;
    // The entry of the installed-finisher value; null for a value the product's file does not list.
    const FinisherDBEntry* getFinisher(const ValueId& finisher) const override;

private:
    class Entry final : public FinisherDBEntry {
    public:
        explicit Entry(std::set<int> values) : values_(std::move(values)) {}
        bool doesSupportValue(const ValueId& value) const override { return values_.count(value.GetNumber()) != 0; }

    private:
        std::set<int> values_;
    };

    std::map<int, Entry> finishers_;
};
