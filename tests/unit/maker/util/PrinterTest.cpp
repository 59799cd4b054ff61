#include "t2util/Printer.h"

#include "t2util/LittleEndian.h"
#include "t2util/PrintDriver.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> Dword(std::uint32_t value)
{
    std::vector<BYTE> bytes(4);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, value);
    return bytes;
}

std::vector<BYTE> Qword(std::uint64_t value)
{
    std::vector<BYTE> bytes(8);
    LittleEndian::WriteU64(bytes.data(), bytes.size(), 0, value);
    return bytes;
}

std::vector<BYTE> Utf16Z(const std::u16string& text)
{
    std::vector<BYTE> bytes(2 * text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        LittleEndian::WriteU16(bytes.data(), bytes.size(), 2 * i, text[i]);
    return bytes;
}

// A state folder with two printers: "Office" on a PostScript driver with a product ini file, and
// "Plain" on a PCL driver with nothing of the maker's.
class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        const fs::path files = fs::path(platform::StateDirectory()) / "spool/drivers/x64/3";
        fs::create_directories(files);
        std::ofstream(files / "EX_product.ini")
            << "; product\n[Other]\nUniqueId=XXXX\n[ product ]\n uniqueid = PM21 \n";

        platform::PrinterDriverInstallation driver;
        driver.name = u"Example PS";
        driver.driverPath = u"PSCRIPT5.DLL";
        driver.dependentFiles = {u"renps.dll", u"T2WFWUQK.DLL", u"EX_product.ini", u"EX_datamodel.json"};
        driver.driverVersion = (5ull << 48) | (1ull << 32) | (0ull << 16) | 12;
        platform::InstallPrinterDriver(driver);
        platform::PrinterDriverInstallation pcl;
        pcl.name = u"Example PCL";
        pcl.driverPath = u"UNIDRV.DLL";
        platform::InstallPrinterDriver(pcl);

        platform::PrinterInstallation office;
        office.name = u"Office";
        office.port = u"IP_10.0.0.7";
        office.driverName = u"Example PS";
        office.separatorFile = u"sysprint.sep";
        office.printerData = {{u"PrinterDriverData", u"XDriverCapability", REG_QWORD, Qword(0x817C0ull | (1ull << 40))},
                              {u"DeviceFeatures", u"xManufacturer", REG_SZ, Utf16Z(u"\"Talvo\"")}};
        platform::InstallPrinter(office);
        platform::PrinterInstallation plain;
        plain.name = u"Plain";
        plain.port = u"FILE:";
        plain.driverName = u"Example PCL";
        plain.separatorFile = u"  ";
        plain.printerData = {{u"PrinterDriverData", u"XDriverCapability", REG_DWORD, Dword(0x400)}};
        platform::InstallPrinter(plain);
    }
    void TearDown() override { platform::SetStateDirectory(""); }

    testfiles::TempFolder state_;
};

TEST_F(PrinterFixture, AnswersWhatTheSpoolerKnowsOfThePrinter)
{
    Printer office(CXString(u"office"));
    EXPECT_EQ(office.GetPrinterName(), CXString(u"Office"));
    EXPECT_EQ(office.GetPrinterPort(), CXString(u"IP_10.0.0.7"));
    EXPECT_EQ(office.GetDriverName(), CXString(u"Example PS"));
    EXPECT_TRUE(office.IsMSSeparatorPageSelected());
    EXPECT_FALSE(Printer(CXString(u"Plain")).IsMSSeparatorPageSelected()) << "a blank separator file chooses none";

    CXString name(u"stale");
    EXPECT_TRUE(Printer::GetPrinterName(office.GetHandle(), name));
    EXPECT_EQ(name, CXString(u"Office"));
    int local = 0;
    EXPECT_FALSE(Printer::GetPrinterName(&local, name)) << "a handle that is not a printer's yields no name";
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(PrinterFixture, HandlesAreTestedAgainstTheSpooler)
{
    const HANDLE open = Printer::CreateHandle(CXString(u"Office"));
    ASSERT_NE(open, nullptr);
    int local = 0;
    const struct {
        const char* name;
        HANDLE handle;
        bool valid;
    } cases[] = {
        {"null", nullptr, false},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE, false},
        {"not the spooler's", &local, false},
        {"open", open, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printer::TestPrinterHandle(c.handle), c.valid);
        EXPECT_EQ(Printer::IsValidHandle(c.handle), c.valid);
    }
    Printer::CloseHandle(open);
    EXPECT_FALSE(Printer::TestPrinterHandle(open));
    EXPECT_EQ(Printer::CreateHandle(CXString(u"Nowhere")), nullptr);
    EXPECT_THROW(Printer(CXString(u"Nowhere")), ExceptionPrinterFailure);

    Printer stale(&local);
    EXPECT_THROW(stale.GetPrinterPort(), ExceptionInvalidPrinterHandle);
    EXPECT_THROW(
        stale.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(u"X"),
        ExceptionInvalidPrinterHandle);
}

TEST_F(PrinterFixture, ReadsAndWritesPrinterData)
{
    Printer office(CXString(u"Office"));
    EXPECT_FALSE(office.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"XWorkflowDLL"));
    EXPECT_EQ(office.GetPrinterDataPtr(), nullptr);
    EXPECT_EQ(office.GetPrinterDataType(), REG_NONE);

    const BYTE two[] = {2, 0, 0, 0};
    office.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"XWorkflowDLL", REG_DWORD, two, sizeof two);
    // Another Printer over another handle sees it.
    Printer again(CXString(u"Office"));
    ASSERT_TRUE(again.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"xworkflowdll"));
    EXPECT_EQ(again.GetPrinterDataType(), REG_DWORD);
    ASSERT_EQ(again.GetPrinterDataSize(), 4u);
    EXPECT_EQ(again.GetPrinterDataBuffer().getDword(), 2u);

    // A large value comes back whole.
    std::vector<BYTE> large(70000);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 7);
    office.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"TrayMappings", REG_BINARY, large.data(), static_cast<DWORD>(large.size()));
    ASSERT_TRUE(again.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"TrayMappings"));
    EXPECT_EQ(again.GetPrinterDataBuffer().bytes(), large);

    EXPECT_TRUE(office.DeletePrinterData(u"TrayMappings"));
    EXPECT_FALSE(office.DeletePrinterData(u"TrayMappings"));
    EXPECT_THROW(office.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
                     u"X", REG_BINARY, nullptr, 3),
                 ExceptionInvalidArgumentNullPointer);
}

TEST_F(PrinterFixture, DevmodeCacheGenerationIsSharedByEveryHandle)
{
    Printer office(CXString(u"Office"));
    Printer other(CXString(u"Office"));
    EXPECT_EQ(office.GetDevmodeCacheGeneration(), 0u);
    office.Invalidate1stLevelDevmodeCache();
    office.Invalidate1stLevelDevmodeCache();
    EXPECT_EQ(other.GetDevmodeCacheGeneration(), 2u);
    EXPECT_EQ(Printer(CXString(u"Plain")).GetDevmodeCacheGeneration(), 0u);
}

TEST_F(PrinterFixture, ReadsTheProductIdFromTheProductIniFile)
{
    EXPECT_EQ(Printer(CXString(u"Office")).GetPrinterProductUniqueIdFromIniFile(), CXString(u"PM21"));
    EXPECT_TRUE(Printer(CXString(u"Plain")).GetPrinterProductUniqueIdFromIniFile().IsEmpty())
        << "a driver without an ini file";
}

TEST(PrinterNames, HiddenPrintersAreNamedByABracedGuid)
{
    const struct {
        const char16_t* name;
        bool hidden;
    } cases[] = {
        {u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", true},
        {u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", true},
        {u"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
        {u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", false},
        {u"{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}", false},
        {u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} copy", false},
        {u"Office", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CXString(c.name).ToUtf8());
        EXPECT_EQ(Printer::IsHiddenGuidPrinter(CXString(c.name)), c.hidden);
    }
}

TEST_F(PrinterFixture, DriverFilesAreFullPathsInTheDriverFolder)
{
    Printer office(CXString(u"Office"));
    const CXString folder =
        CXString::FromMultiByte(platform::WindowsPath(platform::StateDirectory() + "/spool/drivers/x64/3"), 65001);
    EXPECT_EQ(PrintDriver::GetDriverFiles(office.GetHandle(), PrintDriver::FILE_TYPE_DRIVER),
              folder + u"\\PSCRIPT5.DLL");
    EXPECT_EQ(PrintDriver::GetDriverFiles(office.GetHandle(), PrintDriver::FILE_TYPE_DEPENDENT),
              folder + u"\\renps.dll|" + folder + u"\\T2WFWUQK.DLL|" + folder + u"\\EX_product.ini|" + folder +
                  u"\\EX_datamodel.json|");
    EXPECT_THROW(PrintDriver::GetDriverFiles(office.GetHandle(), 5), ExceptionInvalidArgument);
    EXPECT_EQ(PrintDriver::GetDriverDependentFiles(office.GetHandle()).size(), 4u);
    EXPECT_EQ(PrintDriver::FindDependentFile(office.GetHandle(), u"t2wfwuqk.dll"), folder + u"\\T2WFWUQK.DLL");
    EXPECT_TRUE(PrintDriver::FindDependentFile(office.GetHandle(), u"productdata.json").IsEmpty());
    EXPECT_EQ(PrintDriver::GetTalvoDriverDataFilePathFromHandle(office.GetHandle()), folder + u"\\EX_datamodel.json");
    EXPECT_THROW(PrintDriver::GetTalvoDriverDataFilePathFromHandle(Printer(CXString(u"Plain")).GetHandle()),
                 ExceptionPrintDriverFailure);
}

TEST_F(PrinterFixture, DriverDescriptionsComeFromTheDriver)
{
    Printer office(CXString(u"Office"));
    Printer plain(CXString(u"Plain"));
    EXPECT_EQ(PrintDriver::GetDriverName(office.GetHandle()), CXString(u"Example PS"));
    EXPECT_EQ(PrintDriver::GetDriverLanguageString(office.GetHandle()), CXString(u"PostScript"));
    EXPECT_EQ(PrintDriver::GetDriverLanguageString(plain.GetHandle()), CXString(u"PCL"));
    EXPECT_EQ(PrintDriver::GetDisplayableDriverVersion(office.GetHandle()), CXString(u"5.1.0.12"));
    EXPECT_EQ(PrintDriver::GetInstallationStateFromHandle(office.GetHandle()), 4);
    EXPECT_EQ(PrintDriver::GetDeviceFeatureValueString(office.GetHandle(), u"xManufacturer"), CXString(u"\"Talvo\""));
    EXPECT_TRUE(PrintDriver::GetDeviceFeatureValueString(plain.GetHandle(), u"xManufacturer").IsEmpty());

    platform::PrinterInstallation orphan;
    orphan.name = u"Orphan";
    orphan.driverName = u"Gone";
    platform::InstallPrinter(orphan);
    Printer orphaned(CXString(u"Orphan"));
    EXPECT_EQ(PrintDriver::GetInstallationStateFromHandle(orphaned.GetHandle()), 0);
    EXPECT_THROW(PrintDriver::GetDriverName(orphaned.GetHandle()), ExceptionPrintDriverFailure);
    int local = 0;
    EXPECT_THROW(PrintDriver::GetInstallationStateFromHandle(&local), ExceptionPrintDriverFailure);
}

TEST_F(PrinterFixture, CapabilityBitsAreMaskedFromThePrinterData)
{
    Printer office(CXString(u"Office"));
    Printer plain(CXString(u"Plain"));
    const struct {
        const char* name;
        HANDLE printer;
        std::uint64_t mask;
        std::uint64_t expected;
    } cases[] = {
        {"colour mask", office.GetHandle(), 0x807C0, 0x807C0},
        {"ticket mask", office.GetHandle(), 0x1800, 0x1000},
        {"high half", office.GetHandle(), ~0ull, 0x817C0ull | (1ull << 40)},
        {"a DWORD value", plain.GetHandle(), 0x807C0, 0x400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintDriver::GetDriverCapability(c.printer, c.mask), c.expected);
    }

    const BYTE odd[] = {1, 2, 3};
    plain.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        u"XDriverCapability", REG_BINARY, odd, sizeof odd);
    EXPECT_THROW(PrintDriver::GetDriverCapability(plain.GetHandle(), ~0ull), ExceptionPrintDriverFailure);
    plain.DeletePrinterData(u"XDriverCapability");
    EXPECT_EQ(PrintDriver::GetDriverCapability(plain.GetHandle(), ~0ull), 0u) << "no value, no capabilities";
}

}  // namespace
