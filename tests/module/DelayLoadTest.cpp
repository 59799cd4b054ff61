// Loading the companion libraries on first use, through a real module in real folder layouts.
// The probe module is the plug-in's own code with two test exports that make the first call into
// a companion library and report what the delay loader recorded.
#include "TestFiles.h"

#include "host/CoreDriver.h"
#include "host/PluginModule.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using CallLibrary = int (*)(const char*, char*, unsigned);
using LoadedLibraries = void (*)(char*, unsigned);

// The interface version the communications library answers through the probe.
constexpr int kCommunicationsVersion = 3;

constexpr CLSID kPluginClass = {0x6d6abf26, 0x9f38, 0x11d1, {0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec}};

class DelayLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        ASSERT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr) << "the test process must start without it";
    }
    void TearDown() override { platform::SetStateDirectory(""); }

    static fs::path Built(const char* file) { return testfiles::BinaryFolder() / file; }

    fs::path DriverFolder() const
    {
        char folder[300] = {};
        DWORD needed = 0;
        EXPECT_TRUE(
            GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed));
        return platform::PosixPath(folder);
    }

    // Loads a copy of the probe from the given folder, with the utility and media libraries it links beside it
    // as the driver's files lie together.
    std::unique_ptr<host::PluginModule> LoadProbe(const fs::path& folder)
    {
        testfiles::CopyInto(Built("t2utilQK.dll"), folder);
        testfiles::CopyInto(Built("t2fputQK.dll"), folder);
        const fs::path probe = testfiles::CopyInto(Built("renps_probe.dll"), folder);
        auto module = std::make_unique<host::PluginModule>(probe.string());
        call_ = reinterpret_cast<CallLibrary>(GetProcAddress(module->Handle(), "RenpsProbeCallLibrary"));
        loaded_ = reinterpret_cast<LoadedLibraries>(GetProcAddress(module->Handle(), "RenpsProbeLoadedLibraries"));
        EXPECT_NE(call_, nullptr);
        EXPECT_NE(loaded_, nullptr);
        return module;
    }

    int Call(const char* which)
    {
        char report[512] = {};
        const int version = call_(which, report, sizeof report);
        report_ = report;
        return version;
    }

    std::string Recorded()
    {
        char names[512] = {};
        loaded_(names, sizeof names);
        return names;
    }

    // The folder the loaded t2comsQK.dll came from.
    static fs::path LoadedFrom(const char* library)
    {
        HMODULE module = GetModuleHandleA(library);
        if (module == nullptr)
            return {};
        char path[1024] = {};
        GetModuleFileNameA(module, path, sizeof path);
        return fs::path(platform::PosixPath(path)).parent_path();
    }

    testfiles::TempFolder state_{"renps-state"};
    testfiles::TempFolder plugin_{"renps-plugin"};
    CallLibrary call_ = nullptr;
    LoadedLibraries loaded_ = nullptr;
    std::string report_;
};

TEST_F(DelayLoadTest, LibraryBesideThePluginIsLoadedOnFirstCallAndUnloadedWithThePlugin)
{
    testfiles::CopyInto(Built("t2comsQK.dll"), plugin_.Path());
    testfiles::CopyInto(Built("t2comsQK.dll"), DriverFolder() / "3");  // loses to the plug-in's folder
    auto module = LoadProbe(plugin_.Path());
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr) << "nothing is loaded before the first call";

    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(LoadedFrom("t2comsQK.dll"), fs::canonical(plugin_.Path()));
    EXPECT_EQ(Call("coms"), kCommunicationsVersion);
    EXPECT_EQ(Recorded(), "t2comsQK.dll");

    module->Unload();
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr);
}

TEST_F(DelayLoadTest, LibraryInTheDriverFoldersThreeIsFoundWhenNotBesideThePlugin)
{
    const fs::path three = DriverFolder() / "3";
    testfiles::CopyInto(Built("t2comsQK.dll"), three);
    auto module = LoadProbe(plugin_.Path());

    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(LoadedFrom("t2comsQK.dll"), fs::canonical(three));
    module->Unload();
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr);
}

TEST_F(DelayLoadTest, LibraryAlreadyInTheProcessIsTakenWithItsOwnReference)
{
    HMODULE ours = LoadLibraryA(Built("t2comsQK.dll").c_str());
    ASSERT_NE(ours, nullptr);
    testfiles::CopyInto(Built("t2comsQK.dll"), plugin_.Path());  // would be loaded, were it not in memory
    auto module = LoadProbe(plugin_.Path());

    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(LoadedFrom("t2comsQK.dll"), fs::canonical(testfiles::BinaryFolder()));
    EXPECT_EQ(Recorded(), "t2comsQK.dll");

    module->Unload();
    EXPECT_NE(GetModuleHandleA("t2comsQK.dll"), nullptr) << "the plug-in gives back only its own reference";
    FreeLibrary(ours);
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr);
}

TEST_F(DelayLoadTest, MissingLibraryRaisesFromTheCallThatNeededIt)
{
    auto module = LoadProbe(plugin_.Path());
    EXPECT_EQ(Call("coms"), 0);
    EXPECT_EQ(report_, "ExceptionDelayLoadDllLoadFailure|ThrowDelayLoadDllLoadFailureException|dlldelayloader");
    EXPECT_EQ(Recorded(), "");
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr);

    // Once it is there, the next call finds it.
    testfiles::CopyInto(Built("t2comsQK.dll"), plugin_.Path());
    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
}

TEST_F(DelayLoadTest, FolderTooLongForTheNameFallsThroughToTheDriverFolder)
{
    // The plug-in's folder and the library's name together pass the 261-character buffer.
    fs::path deep = plugin_.Path();
    while (deep.string().size() < 252)
        deep /= std::string(std::min<std::size_t>(60, 252 - deep.string().size()), 'd');
    testfiles::CopyInto(Built("t2comsQK.dll"), deep);
    const fs::path three = DriverFolder() / "3";
    testfiles::CopyInto(Built("t2comsQK.dll"), three);
    auto module = LoadProbe(deep);

    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(LoadedFrom("t2comsQK.dll"), fs::canonical(three));
}

TEST_F(DelayLoadTest, PluginPathCutAtTheBufferIsNotSearchedBeside)
{
    // The plug-in's own path passes the 261-character buffer inside a folder name, so the path
    // comes back cut there and its last backslash names the folder above the plug-in's.
    fs::path parent = plugin_.Path();
    while (parent.string().size() < 230)
        parent /= std::string(std::min<std::size_t>(60, 230 - parent.string().size()), 'p');
    const fs::path own = parent / std::string(60, 'x');
    testfiles::CopyInto(Built("t2comsQK.dll"), parent);
    const fs::path three = DriverFolder() / "3";
    testfiles::CopyInto(Built("t2comsQK.dll"), three);
    auto module = LoadProbe(own);

    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(LoadedFrom("t2comsQK.dll"), fs::canonical(three)) << "never from a folder the cut path names";
}

TEST_F(DelayLoadTest, EachLibraryIsRecordedOnceInTheOrderFirstUsed)
{
    for (const char* file : {"t2coreQK.dll", "t2comsQK.dll", "t2rnutQK.dll"})
        testfiles::CopyInto(Built(file), plugin_.Path());
    auto module = LoadProbe(plugin_.Path());

    EXPECT_EQ(Call("rnut"), 1) << report_;
    EXPECT_EQ(Call("core"), 1) << report_;
    EXPECT_EQ(Call("rnut"), 1) << report_;
    EXPECT_EQ(Call("coms"), kCommunicationsVersion) << report_;
    EXPECT_EQ(Recorded(), "t2rnutQK.dll;t2coreQK.dll;t2comsQK.dll");

    module->Unload();
    for (const char* file : {"t2coreQK.dll", "t2comsQK.dll", "t2rnutQK.dll"})
        EXPECT_EQ(GetModuleHandleA(file), nullptr) << file;
}

// At unload the plug-in objects still alive are released before the companion libraries go.
TEST_F(DelayLoadTest, CompanionLibrariesOutliveThePluginObjectsAtUnload)
{
    testfiles::CopyInto(Built("t2comsQK.dll"), plugin_.Path());
    auto module = LoadProbe(plugin_.Path());
    ASSERT_EQ(Call("coms"), kCommunicationsVersion) << report_;

    IClassFactory* factory = nullptr;
    ASSERT_EQ(module->GetClassObject(kPluginClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPrintOemPS2* plugin = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    host::CoreDriverPS driver;
    ASSERT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
    bool companionLoadedAtRelease = false;
    driver.OnLastRelease([&] { companionLoadedAtRelease = GetModuleHandleA("t2comsQK.dll") != nullptr; });

    module->Unload();
    EXPECT_EQ(driver.References(), 0);
    EXPECT_TRUE(companionLoadedAtRelease);
    EXPECT_EQ(GetModuleHandleA("t2comsQK.dll"), nullptr);
}

}  // namespace
