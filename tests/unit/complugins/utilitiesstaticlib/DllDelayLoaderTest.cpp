// The delay loader's rules that need no module layout: arming, the utility library, the
// fail-quietly setting, the failure it raises and its record of names. The search through real
// folders is tested through a loaded module (tests/module/DelayLoadTest.cpp).
#include "utilitiesstaticlib/DllDelayLoader.h"
#include "TestFiles.h"

#include "platform/State.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

namespace {

class DllDelayLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetStateDirectory(state_.String()); }
    void TearDown() override { platform::SetStateDirectory(""); }

    testfiles::TempFolder state_;
};

TEST_F(DllDelayLoaderTest, HookAnswersNullBeforeProcessAttach)
{
    DllDelayLoader loader(0);
    EXPECT_FALSE(loader.IsArmed());
    DelayLoadInfo info = {};
    info.szDll = "t2comsQK.dll";
    EXPECT_EQ(DllDelayLoader::NotifyHook(dliNotePreLoadLibrary, &info), nullptr);
    EXPECT_EQ(loader.FindLibrary("t2comsQK.dll"), nullptr);
    EXPECT_TRUE(loader.LoadedLibraries().empty());
}

TEST_F(DllDelayLoaderTest, HookHandlesOnlyThePreLoadNotice)
{
    DllDelayLoader loader(0);
    loader.Arm(nullptr);
    DelayLoadInfo info = {};
    info.szDll = "t2comsQK.dll";
    for (unsigned notice : {0u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(DllDelayLoader::NotifyHook(notice, &info), nullptr) << notice;
}

TEST_F(DllDelayLoaderTest, LibraryFoundNowhereRaisesDelayLoadFailure)
{
    DllDelayLoader loader(0);
    loader.Arm(nullptr);
    try {
        loader.FindLibrary("t2nothereQK.dll");
        FAIL() << "expected ExceptionDelayLoadDllLoadFailure";
    } catch (const ExceptionDelayLoadDllLoadFailure& e) {
        EXPECT_EQ(e.GetMethod(), CXString(u"ThrowDelayLoadDllLoadFailureException"));
        EXPECT_EQ(e.GetSourceFile(), CXString(u"dlldelayloader"));
        EXPECT_EQ(e.GetMessage().ToUtf8(),
                  "t2nothereQK.dll: not among the loaded modules, beside the plug-in or in the printer driver folder");
    }
    EXPECT_TRUE(loader.LoadedLibraries().empty());
}

TEST_F(DllDelayLoaderTest, MissingUtilityLibraryIsLeftToThePlatform)
{
    DllDelayLoader loader(0);
    loader.Arm(nullptr);
    // Compared without regard to case, so this is the utility library, and found nowhere.
    EXPECT_EQ(loader.FindLibrary("T2UTILQK.DLL"), nullptr);
    EXPECT_TRUE(loader.LoadedLibraries().empty());
}

TEST_F(DllDelayLoaderTest, FailQuietlyHoldsOnlyUntilTheUtilityLibraryIsRecorded)
{
    DllDelayLoader loader(1);
    loader.Arm(nullptr);
    EXPECT_EQ(loader.FindLibrary("t2nothereQK.dll"), nullptr);

    HMODULE utility = loader.FindLibrary("t2utilQK.dll");  // in the process already
    ASSERT_NE(utility, nullptr);
    EXPECT_TRUE(loader.IsUtilityLibraryLoaded());
    EXPECT_THROW(loader.FindLibrary("t2nothereQK.dll"), ExceptionDelayLoadDllLoadFailure);
    FreeLibrary(utility);
}

TEST_F(DllDelayLoaderTest, LibraryHandedOutTwiceIsRecordedOnce)
{
    DllDelayLoader loader(0);
    loader.Arm(nullptr);
    HMODULE first = loader.FindLibrary("t2utilQK.dll");
    HMODULE second = loader.FindLibrary("t2utilQK.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(loader.LoadedLibraries(), std::vector<std::string>{"t2utilQK.dll"});
    // Each answer from memory took a reference of its own.
    FreeLibrary(first);
    FreeLibrary(second);
    EXPECT_NE(GetModuleHandleA("t2utilQK.dll"), nullptr);
}

}  // namespace
