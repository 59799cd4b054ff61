#include "renps/frame/ObjectRegistry.h"
#include "renps/frame/XOemPdevPs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Item;
std::vector<Item*>* disposed = nullptr;

struct Item {
    ObjectRegistry<Item, struct DisposeItem>* registry = nullptr;
};

// Disposing of a member makes it try to leave the registry, as a released RenPs does.
struct DisposeItem {
    void operator()(Item* item) const
    {
        disposed->push_back(item);
        const std::size_t before = item->registry->Count();
        EXPECT_EQ(item->registry->Remove(item), before) << "the set must not change while closing";
    }
};

TEST(ObjectRegistryTest, AddAndRemoveAnswerTheCountAfterwards)
{
    CriticalSection lock;
    std::vector<Item*> none;
    disposed = &none;
    ObjectRegistry<Item, DisposeItem> registry(u"RenPS Plug-in", lock);
    Item a, b;
    EXPECT_EQ(registry.Add(&a), 1u);
    EXPECT_EQ(registry.Add(&b), 2u);
    EXPECT_EQ(registry.Add(&a), 2u) << "no duplicates";
    EXPECT_EQ(registry.Remove(&a), 1u);
    EXPECT_EQ(registry.Remove(&a), 1u);
    EXPECT_EQ(registry.Remove(&b), 0u);
}

TEST(ObjectRegistryTest, DestructionDisposesOfEachRemainingMemberOnceWithoutChangingTheSet)
{
    CriticalSection lock;
    std::vector<Item*> seen;
    disposed = &seen;
    Item a, b, c;
    {
        ObjectRegistry<Item, DisposeItem> registry(u"RenPS Plug-in", lock);
        for (Item* item : {&a, &b, &c}) {
            item->registry = &registry;
            registry.Add(item);
        }
        registry.Remove(&b);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), &a), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), &c), seen.end());
}

TEST(ObjectRegistryTest, NameIsCutToSixtyThreeCharacters)
{
    CriticalSection lock;
    const std::u16string longName(100, u'n');
    ObjectRegistry<Item, DisposeItem> registry(longName.c_str(), lock);
    EXPECT_EQ(std::u16string(registry.Name()), std::u16string(63, u'n'));
    ObjectRegistry<Item, DisposeItem> named(u"RenPS Plug-in", lock);
    EXPECT_EQ(std::u16string(named.Name()), u"RenPS Plug-in");
}

// The PDEV registry deletes what is left through the virtual destructor.
struct CountedPdev : XOemPdevPs {
    explicit CountedPdev(int& deleted) : deleted_(deleted) {}
    ~CountedPdev() override { ++deleted_; }
    int& deleted_;
};

struct DeleteLeftover {
    void operator()(XOemPdevPs* pdev) const { delete pdev; }
};

TEST(ObjectRegistryTest, PdevLeftInTheRegistryIsDeleted)
{
    CriticalSection lock;
    int deleted = 0;
    {
        ObjectRegistry<XOemPdevPs, DeleteLeftover> registry(u"RenPS Plug-in", lock);
        registry.Add(new CountedPdev(deleted));
        auto* disabled = new CountedPdev(deleted);
        registry.Add(disabled);
        registry.Remove(disabled);
        delete disabled;
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

}  // namespace
