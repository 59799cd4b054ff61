// The job's DEVMODE as the core driver builds it through the real plug-in: the DEVMODE requests
// answered by renps.dll, the three parts in their order, and the settings written by
// renps-print --settings read back.
#include "DevmodeImage.h"
#include "TestFiles.h"

#include "host/CoreFeatures.h"
#include "host/DriverSession.h"
#include "host/JobDevmode.h"
#include "host/JobSettings.h"
#include "host/PrinterInstaller.h"

#include "devmode/OemDevmode.h"

#include "platform/Kernel.h"
#include "platform/Locale.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace DataModelIds;

const std::string kDefinition = std::string(RENPS_SOURCE_DIR) + "/examples/printers/family-8432-basic";
const std::string kExampleSettings = std::string(RENPS_SOURCE_DIR) + "/examples/jobs/example-settings.txt";

class JobDevmodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        session_ = std::make_unique<host::DriverSession>(host::PluginModule::DefaultPath(), trace_);
        session_->Load();
        session_->CreatePlugin();
        session_->QueryInfo();
        session_->PublishInterfaces();
        session_->EnableDriver();
        const auto installed = host::PrinterInstaller::Install(kDefinition);
        name_ = installed.printerName;
        ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, nullptr));
        core_ = std::make_unique<host::CoreDevmode>(host::CoreFeaturesOfDefinition(kDefinition));
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        session_.reset();
        platform::SetUserCountry("");
        platform::SetStateDirectory("");
    }

    IPrintOemPS2& Plugin() { return *session_->Plugin(); }
    // The feature types of the installed printer's data model.
    host::JobSettings::FeatureTypes Types() const
    {
        Printer printer{CXString(name_)};
        return host::JobSettings::DataModelTypes(
            platform::PosixPath(PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer.GetHandle()).ToUtf8()));
    }
    host::JobDevmode NewJob(const std::vector<std::uint8_t>* block = nullptr)
    {
        return host::JobDevmode(Plugin(), printer_, *core_, name_, block ? block->data() : nullptr,
                                block ? block->size() : 0);
    }
    static std::vector<std::uint8_t> PluginPart(const host::JobDevmode& job)
    {
        const auto begin = job.Bytes().begin() + static_cast<std::ptrdiff_t>(job.PluginPartOffset());
        return {begin, begin + static_cast<std::ptrdiff_t>(job.PluginPartSize())};
    }

    testfiles::TempFolder state_;
    host::Trace trace_;
    std::unique_ptr<host::DriverSession> session_;
    std::unique_ptr<host::CoreDevmode> core_;
    std::u16string name_;
    HANDLE printer_ = nullptr;
};

TEST_F(JobDevmodeTest, DefaultDevmodeHoldsThePartsInOrderAndThePaperOfTheCountry)
{
    struct Case {
        const char* country;
        short paper;
        short width;
        short length;
    } cases[] = {{"1", 1, 2159, 2794}, {"49", 9, 2100, 2970}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        platform::SetUserCountry(c.country);
        host::JobDevmode job = NewJob();
        const DEVMODEW* dm = job.Devmode();
        EXPECT_EQ(job.PluginPartSize(), OemDevmode::Size);
        EXPECT_EQ(job.PluginPartOffset(), dm->dmSize + core_->PrivateSize());
        EXPECT_EQ(dm->dmDriverExtra, core_->PrivateSize() + OemDevmode::Size);
        EXPECT_EQ(job.Bytes().size(), dm->dmSize + dm->dmDriverExtra);
        EXPECT_EQ(core_->Check(job.Bytes().data(), job.Bytes().size()), S_OK);
        const auto part = PluginPart(job);
        EXPECT_TRUE(OemDevmode::HasValidHeader(part.data(), part.size()));
        EXPECT_TRUE(OemDevmode::IsEmptyBag(part.data(), part.size()));
        EXPECT_EQ(dm->dmPaperSize, c.paper);
        EXPECT_EQ(dm->dmPaperWidth, c.width);
        EXPECT_EQ(dm->dmPaperLength, c.length);
        EXPECT_EQ(dm->dmFields & (DM_PAPERSIZE | DM_FORMNAME), DM_PAPERSIZE);
        EXPECT_EQ(dm->dmICMMethod, 4u);
    }
}

TEST_F(JobDevmodeTest, MergeKeepsTheJobsSettingsAndDropsForeignParts)
{
    host::JobDevmode first = NewJob();
    const AttributeBytesIndexedList settings = host::JobSettings::ParseFile(kExampleSettings, Types());
    host::JobSettings::Write(first.Devmode(), first.Bytes().size(), settings);
    const std::vector<std::uint8_t> ours = PluginPart(first);

    host::JobDevmode merged = NewJob(&ours);
    EXPECT_EQ(PluginPart(merged), ours);
    EXPECT_EQ(host::JobSettings::Read(merged.Devmode(), merged.Bytes().size()), settings);

    // Another driver's part of the same size: the plug-in starts from an empty block.
    std::vector<std::uint8_t> foreign = ours;
    LittleEndian::WriteU32(foreign.data(), foreign.size(), OemDevmode::SignatureOffset, 0x4D534654);
    host::JobDevmode fresh = NewJob(&foreign);
    const auto part = PluginPart(fresh);
    EXPECT_TRUE(OemDevmode::IsEmptyBag(part.data(), part.size()));
    EXPECT_TRUE(host::JobSettings::Read(fresh.Devmode(), fresh.Bytes().size()).IsEmpty());
}

TEST_F(JobDevmodeTest, ConvertTakesOverAnOlderBlockOfThePlugin)
{
    host::JobDevmode job = NewJob();
    // An older, shorter block of the plug-in: its bytes are kept, the rest is cleared.
    std::vector<std::uint8_t> older(1000, 0x5A);
    LittleEndian::WriteU32(older.data(), older.size(), OemDevmode::SizeOffset, 1000);
    LittleEndian::WriteU32(older.data(), older.size(), OemDevmode::SignatureOffset, OemDevmode::Signature);
    ASSERT_EQ(job.Convert(older.data()), S_OK);
    const auto part = PluginPart(job);
    EXPECT_TRUE(OemDevmode::HasValidHeader(part.data(), part.size()));
    EXPECT_EQ(part[999], 0x5A);
    EXPECT_EQ(part[1000], 0);
    EXPECT_EQ(part[OemDevmode::Size - 1], 0);
}

TEST_F(JobDevmodeTest, PluginRefusesRequestsItCannotAnswer)
{
    host::JobDevmode job = NewJob();
    struct Case {
        const char* name;
        DWORD mode;
        bool withOutput;
    } cases[] = {
        {"unknown mode", 5, true},
        {"merge without an output block", OEMDM_MERGE, false},
        {"convert without an output block", OEMDM_CONVERT, false},
        {"default without an output block", OEMDM_DEFAULT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDMPARAM param{};
        param.cbSize = sizeof(param);
        param.hPrinter = printer_;
        param.pOEMDMOut = c.withOutput ? job.Bytes().data() + job.PluginPartOffset() : nullptr;
        param.cbBufSize = OemDevmode::Size;
        EXPECT_EQ(Plugin().DevMode(c.mode, &param), E_FAIL);
    }
    const auto part = PluginPart(job);
    EXPECT_TRUE(OemDevmode::IsEmptyBag(part.data(), part.size()));
}

TEST_F(JobDevmodeTest, RenpsPrintWritesTheExampleSettingsIntoTheJobsDevmode)
{
    const std::string out = (state_.Path() / "job.devmode").string();
    const std::string command = std::string("\"") + RENPS_PRINT_PATH + "\" --quiet --state \"" +
                                (state_.Path() / "print").string() + "\" --printer \"" + kDefinition +
                                "\" --settings \"" + kExampleSettings + "\" --devmode-out \"" + out + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    DevmodeImage devmode(
        std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    ASSERT_GE(devmode.Size(), sizeof(DEVMODEW));

    const AttributeBytesIndexedList read = host::JobSettings::Read(devmode.Get(), devmode.Size());
    EXPECT_EQ(read, host::JobSettings::ParseFile(kExampleSettings, Types()));
    EXPECT_EQ(read.GetOptionValue(AttributeBytesFeatureId(FEAT_COLOR_MODE)), VAL_COLOR_MODE_MONOCHROME);
    EXPECT_EQ(read.GetOptionValue(AttributeBytesFeatureId(FEAT_PAGE_SIZE)), VAL_PAGE_SIZE_A4);
    EXPECT_EQ(read.GetIntegerValue(AttributeBytesFeatureId(FEAT_COPY_COUNT)), 2);
    EXPECT_EQ(read.GetStringValue(AttributeBytesFeatureId(FEAT_JOB_NAME)), CXString(u"Quarterly report"));
}

}  // namespace
