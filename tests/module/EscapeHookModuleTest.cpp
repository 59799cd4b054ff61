// The private escapes through the real module: the Escape hook of the table EnableDriver hands the
// simulated core driver, over a PDEV enabled for an example printer, as a client application
// reaches it through ExtEscape. The codes are spelled as a client knows them.
#include "ModulePdevTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ULONG kFail = 0x80004005;
constexpr ULONG kCoreAnswer = 0x5150;

std::vector<ULONG>* coreEscapes = nullptr;

ULONG CoreEscape(SURFOBJ*, ULONG code, ULONG, PVOID, ULONG, PVOID)
{
    coreEscapes->push_back(code);
    return kCoreAnswer;
}

Bytes Word(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

class EscapeHookModuleTest : public ModulePdevTest {
protected:
    void SetUp() override
    {
        coreEscapes = &coreEscapes_;
        ASSERT_NO_FATAL_FAILURE(EnablePdev("family-8432-basic", &CoreEscape));
    }
    void TearDown() override
    {
        ModulePdevTest::TearDown();
        coreEscapes = nullptr;
    }

    // The escape with an input and an output of the sizes given; out holds the output afterwards.
    ULONG Escape(ULONG code, Bytes in, Bytes& out)
    {
        return escape_(&surface_, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                       static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
    }
    ULONG Escape(ULONG code, Bytes in = {})
    {
        Bytes none;
        return Escape(code, std::move(in), none);
    }

    std::vector<ULONG> coreEscapes_;
};

TEST_F(EscapeHookModuleTest, AClientSetsAndReadsPropertiesAndAsksTheDriver)
{
    // OEMESC_SET_PROPERTY of the host name, then its size and bytes.
    Bytes set = Word(46);
    const Bytes sizeWord = Word(4);
    set.insert(set.end(), sizeWord.begin(), sizeWord.end());
    set.insert(set.end(), {'p', 0, 'c', 0});
    Bytes answer(4, 0xEE);
    EXPECT_EQ(Escape(0xF43574AA, set, answer), 1u);
    EXPECT_EQ(answer, Word(1));
    EXPECT_EQ(Escape(0xF43574AB, Word(46), answer), 1u);
    EXPECT_EQ(answer, Word(4));
    Bytes bytes(6, 0xEE);
    EXPECT_EQ(Escape(0xF43574AC, Word(46), bytes), 1u);
    EXPECT_EQ(bytes, (Bytes{'p', 0, 'c', 0, 0, 0}));
    // The temporary spool file's path is the driver's own.
    Bytes path = Word(6);
    path.insert(path.end(), {4, 0, 0, 0, '/', 0, 't', 0});
    EXPECT_EQ(Escape(0xF43574AA, path, answer), kFail);
    EXPECT_EQ(Escape(0xF43574AB, Word(6), answer), kFail);
    EXPECT_EQ(Escape(0xF43574AD, Word(2)), 1u);

    Bytes level(1, 0);
    EXPECT_EQ(Escape(0xF4357630, {}, level), 1u);
    EXPECT_EQ(level, Bytes{2});
    EXPECT_EQ(Escape(0xF4357631), 2u);
    EXPECT_EQ(Escape(0xF4357632), 0u);
    EXPECT_EQ(Escape(0xF4357633), 0u);
    // A watermark record of its header alone is taken; LAN-fax data is not taken yet.
    Bytes taken(1, 0xEE);
    EXPECT_EQ(Escape(0xF4357504, Bytes(32, 0), taken), 1u);
    EXPECT_EQ(taken, Bytes{0});
    EXPECT_EQ(Escape(0xF43575CC, Word(1)), kFail);
    EXPECT_TRUE(coreEscapes_.empty());
}

TEST_F(EscapeHookModuleTest, WhatTheDriverDoesNotAnswerReachesTheCore)
{
    Bytes out(4, 0xEE);
    EXPECT_EQ(Escape(0xF435756A, Word(43), out), kCoreAnswer);
    EXPECT_EQ(Escape(0xF4357630), kCoreAnswer) << "the level byte without an output";
    EXPECT_EQ(Escape(0xF43574A0), kCoreAnswer);
    EXPECT_EQ(Escape(8, Word(4115)), kCoreAnswer) << "QUERYESCSUPPORT while the PDEV takes pass-through";
    Bytes injection = {12, 0, 0, 0, 101, 0, 1, 0};
    for (const char c : std::string("*PageSize A4"))
        injection.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(Escape(4118, injection), kCoreAnswer);
    EXPECT_EQ(coreEscapes_, (std::vector<ULONG>{0xF435756A, 0xF4357630, 0xF43574A0, 8, 4118}));
}

}  // namespace
