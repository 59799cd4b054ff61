// TestPrinter: a fresh state folder with one installed printer of the simulated spooler, open for
// the test's life; the state folder goes back to the default at the end.
#pragma once

#include "TestFiles.h"

#include "platform/Spooler.h"
#include "platform/State.h"

#include <stdexcept>
#include <string>

namespace testfiles {

class TestPrinter {
public:
    explicit TestPrinter(const std::u16string& name = u"Office", const std::u16string& driver = u"Example PS")
    {
        platform::SetStateDirectory(state_.String());
        platform::PrinterInstallation installation;
        installation.name = name;
        installation.port = u"FILE:";
        installation.driverName = driver;
        platform::InstallPrinter(installation);
        std::u16string opened = name;
        if (!OpenPrinterW(opened.data(), &handle_, nullptr))
            throw std::runtime_error("the test printer does not open");
    }
    ~TestPrinter()
    {
        if (handle_ != nullptr)
            ClosePrinter(handle_);
        platform::SetStateDirectory("");
    }
    TestPrinter(const TestPrinter&) = delete;
    TestPrinter& operator=(const TestPrinter&) = delete;

    HANDLE Handle() const { return handle_; }
    const TempFolder& State() const { return state_; }

private:
    TempFolder state_;
    HANDLE handle_ = nullptr;
};

}  // namespace testfiles
