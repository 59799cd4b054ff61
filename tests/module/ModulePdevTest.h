// ModulePdevTest: the fixture of the tests that reach a PDEV through the real module as the core
// driver does. It loads renps.dll in a state folder of its own, enables the driver, installs an
// example printer, builds the job's DEVMODE and enables a PDEV whose core driver answers DrvEscape
// with the function the test gives; TearDown disables and unloads it all again.
#pragma once

#include "TestFiles.h"

#include "host/DriverSession.h"

#include "platform/Ddi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ModulePdevTest : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;

    // Call from SetUp under ASSERT_NO_FATAL_FAILURE; the printer is an example printer's folder name.
    void EnablePdev(const std::string& printer, PFN_DrvEscape coreEscape);
    void TearDown() override;

    // The job's DEVMODE, as the PDEV was enabled with it.
    const DEVMODEW& Devmode() const { return *reinterpret_cast<const DEVMODEW*>(devmode_.data()); }

    testfiles::TempFolder state_;
    host::Trace trace_;
    host::DriverSession session_{(testfiles::BinaryFolder() / "renps.dll").string(), trace_};
    PFN_DrvEscape escape_ = nullptr;  // the module's Escape hook
    HANDLE printer_ = nullptr;
    Bytes devmode_;
    std::vector<DRVFN> core_;
    DEVOBJ pdevobj_{};
    SURFOBJ surface_{};
};
