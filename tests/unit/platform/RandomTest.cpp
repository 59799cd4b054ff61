// The system's random numbers: only the system-preferred generator, the whole buffer filled.
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

TEST(Random, FillsTheWholeBufferFromTheSystemsGenerator)
{
    std::array<UCHAR, 4096> first{};
    std::array<UCHAR, 4096> second{};
    ASSERT_EQ(BCryptGenRandom(nullptr, first.data(), first.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
    ASSERT_EQ(BCryptGenRandom(nullptr, second.data(), second.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
    EXPECT_NE(first, second);
    // 4096 bytes of a fair source hold nearly every byte value; a buffer left partly zero does not.
    EXPECT_GT(std::set<UCHAR>(first.begin(), first.end()).size(), 200u);
    EXPECT_EQ(BCryptGenRandom(nullptr, nullptr, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
}

TEST(Random, RefusesWhatItDoesNotOffer)
{
    UCHAR byte = 0;
    int algorithm = 0;
    EXPECT_EQ(BCryptGenRandom(&algorithm, &byte, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BCryptGenRandom(nullptr, &byte, 1, 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BCryptGenRandom(nullptr, nullptr, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_INVALID_PARAMETER);
}

}  // namespace
