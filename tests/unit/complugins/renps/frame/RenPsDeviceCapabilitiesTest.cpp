// RenPs's answer to the core driver's device-capability question: on an interface of its own, of
// the same object, answered by its application feature services from the job's DEVMODE.
#include "renps/frame/RenPs.h"

#include "CapabilityTestSupport.h"
#include "TestPrinter.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

namespace {

class RenPsDeviceCapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldSink_ = TalvoException::SetMessageSink([](const CXString&, bool) {});
        plugin_ = new RenPs;
        void* interface = nullptr;
        ASSERT_EQ(plugin_->QueryInterface(IID_IPrintOemDeviceCapabilities, &interface), S_OK);
        capabilities_ = static_cast<IPrintOemDeviceCapabilities*>(interface);
    }
    void TearDown() override
    {
        EXPECT_EQ(capabilities_->Release(), 1u);
        EXPECT_EQ(plugin_->Release(), 0u);
        TalvoException::SetMessageSink(oldSink_);
    }

    testfiles::TestPrinter printer_;
    RenPs* plugin_ = nullptr;
    IPrintOemDeviceCapabilities* capabilities_ = nullptr;
    TalvoException::MessageSink oldSink_ = nullptr;
};

TEST_F(RenPsDeviceCapabilitiesTest, TheInterfaceIsTheSameObjects)
{
    void* unknown = nullptr;
    ASSERT_EQ(capabilities_->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IPrintOemPS2*>(plugin_)) << "one identity";
    plugin_->Release();
    void* again = nullptr;
    ASSERT_EQ(plugin_->QueryInterface(IID_IPrintOemDeviceCapabilities, &again), S_OK);
    EXPECT_EQ(again, capabilities_);
    plugin_->Release();
}

TEST_F(RenPsDeviceCapabilitiesTest, TheAnswersComeFromTheJobsDevmode)
{
    auto devmode = captest::DevmodeWithBlobs(
        {{MSDeviceCapabilities::FAMILY_BINS,
          CapabilityBlobs::WriteBinBlob({captest::Bin(15, DataModelIds::VAL_TRAY_AUTO_SELECT, u"Automatic"),
                                         captest::Bin(4, DataModelIds::VAL_TRAY_BYPASS, u"Bypass")})}});
    DWORD result = 0;
    EXPECT_EQ(capabilities_->DeviceCapabilities(printer_.Handle(), nullptr, DC_BINS, nullptr,
                                                captest::AsDevmode(*devmode), nullptr, 0xFFFFFFFFu, &result),
              S_OK);
    EXPECT_EQ(result, 64u) << "a count question";
    std::uint16_t bins[64] = {};
    EXPECT_EQ(capabilities_->DeviceCapabilities(printer_.Handle(), nullptr, DC_BINS, bins,
                                                captest::AsDevmode(*devmode), nullptr, 0xFFFFFFFFu, &result),
              S_OK);
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(bins[1], 4);
    // A private index comes as its 16-bit word.
    DWORD trays[2] = {};
    EXPECT_EQ(capabilities_->DeviceCapabilities(printer_.Handle(), nullptr, static_cast<WORD>(-4), trays,
                                                captest::AsDevmode(*devmode), nullptr, 0xFFFFFFFFu, &result),
              0x0004DC01);
    EXPECT_EQ(trays[1], static_cast<DWORD>(DataModelIds::VAL_TRAY_BYPASS));

    // Without the blob: a failure the core driver sees; without a printer: left to the core driver.
    EXPECT_EQ(capabilities_->DeviceCapabilities(printer_.Handle(), nullptr, DC_PAPERS, nullptr,
                                                captest::AsDevmode(*devmode), nullptr, 0xFFFFFFFFu, &result),
              E_FAIL);
    result = 7;
    EXPECT_EQ(capabilities_->DeviceCapabilities(nullptr, nullptr, DC_BINS, nullptr, captest::AsDevmode(*devmode),
                                                nullptr, 3, &result),
              E_NOTIMPL);
    EXPECT_EQ(result, 3u) << "the core driver's own answer stays";
    EXPECT_EQ(capabilities_->DeviceCapabilities(printer_.Handle(), nullptr, DC_BINS, nullptr,
                                                captest::AsDevmode(*devmode), nullptr, 0, nullptr),
              E_FAIL);
}

}  // namespace
