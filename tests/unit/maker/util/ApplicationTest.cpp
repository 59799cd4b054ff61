#include "t2util/Application.h"

#include "TestFiles.h"

#include "platform/Kernel.h"

#include <gtest/gtest.h>

namespace {

TEST(CallingApplication, AcrobatProgramsAreKnownByTheirFileName)
{
    const struct {
        const char16_t* name;
        bool acrobat;
    } cases[] = {
        {u"acrobat.exe", true},
        {u"AcroRd32.exe", true},
        {u"ACRORD64.EXE", true},
        {u"acrodist.exe", true},
        {u"AcroTray.exe", true},
        {u"acrocef.exe", true},
        {u"C:\\Program Files\\Adobe\\Acrobat DC\\Acrobat\\Acrobat.exe", true},
        {u"excel.exe", false},
        {u"acrobat", false},
        {u"notacrobat.exe", false},
        {u"acrobat.exe.bak", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CXString(c.name).ToUtf8());
        EXPECT_EQ(Application::IsApplicationFromAdobeAcrobatFamily(c.name), c.acrobat);
    }
}

TEST(CallingApplication, ThePhotoWizardIsSeenWhileItsModuleIsLoaded)
{
    EXPECT_FALSE(Application::IsCallingApplicationUsingPhotoWizDll());
    const std::string path = (testfiles::BinaryFolder() / "photowiz.dll").string();
    const HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << platform::LastLoaderError();
    EXPECT_TRUE(Application::IsCallingApplicationUsingPhotoWizDll());
    FreeLibrary(module);
    EXPECT_FALSE(Application::IsCallingApplicationUsingPhotoWizDll());
}

}  // namespace
