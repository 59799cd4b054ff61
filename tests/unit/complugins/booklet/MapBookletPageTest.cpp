// The slot-to-page map of the sheet sequence: the three booklet orders, and plain order otherwise.
#include "booklet/BookletImposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> Order(const BookletJobParameters& job, int slots)
{
    std::vector<int> pages;
    for (int slot = 1; slot <= slots; ++slot)
        pages.push_back(MapBookletPage(job, slots, slot));
    return pages;
}

BookletJobParameters Booklet(int pageOrder, int mirrored)
{
    BookletJobParameters job;
    job.booklet = 1;
    job.signature = 4;
    job.pageOrder = pageOrder;
    job.mirroredOrder = mirrored;
    return job;
}

TEST(MapBookletPageTest, BookletOrders)
{
    struct Case {
        const char* name;
        int pageOrder;
        int mirrored;
        int slots;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {"outermost sheet first", 1, 0, 8, {8, 1, 2, 7, 6, 3, 4, 5}},
        {"outermost first, 12 slots", 1, 0, 12, {12, 1, 2, 11, 10, 3, 4, 9, 8, 5, 6, 7}},
        {"one sheet", 1, 0, 4, {4, 1, 2, 3}},
        {"mirrored: each side's pair swapped", 1, 1, 8, {1, 8, 7, 2, 3, 6, 5, 4}},
        {"innermost sheet first", 2, 0, 8, {4, 5, 6, 3, 2, 7, 8, 1}},
        {"innermost first ignores mirroring", 2, 1, 8, {4, 5, 6, 3, 2, 7, 8, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Order(Booklet(c.pageOrder, c.mirrored), c.slots), c.pages);
    }
}

TEST(MapBookletPageTest, EveryPageOfABookletHasOneSlot)
{
    for (const int order : {1, 2}) {
        for (int slots = 4; slots <= 64; slots += 4) {
            std::vector<int> pages = Order(Booklet(order, 0), slots);
            std::sort(pages.begin(), pages.end());
            for (int slot = 0; slot < slots; ++slot)
                ASSERT_EQ(pages[static_cast<std::size_t>(slot)], slot + 1) << slots << " slots, order " << order;
        }
    }
}

TEST(MapBookletPageTest, JobsThatAreNoBookletKeepTheirOrder)
{
    for (const int signature : {1, 2}) {
        BookletJobParameters job;
        job.signature = signature;
        EXPECT_EQ(Order(job, 4), (std::vector<int>{1, 2, 3, 4}));
    }
}

}  // namespace
