// Module resources: found by the module that holds them, by type text in any case and by id.
#include "PlatformTestSupport.h"

#include "platform/Kernel.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform_test;

const char kProgramText[] = "program resource";
const platform::ModuleResource kProgramResource(u"PSPROC", 7, kProgramText, sizeof kProgramText - 1);

std::string TextOf(HMODULE module, HRSRC resource)
{
    const void* data = LockResource(LoadResource(module, resource));
    return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

TEST(ResourcesTest, AResourceIsFoundInTheModuleThatHoldsIt)
{
    const HRSRC program = FindResourceW(nullptr, MAKEINTRESOURCEW(7), u"psproc");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(TextOf(nullptr, program), "program resource");
    EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(7), u"PSPROC"), program);

    const HMODULE fixture = LoadLibraryA((BinaryFolder() / "fixture_resource.dll").string().c_str());
    ASSERT_NE(fixture, nullptr);
    const HRSRC own = FindResourceW(fixture, MAKEINTRESOURCEW(7), u"PSPROC");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(TextOf(fixture, own), "fixture resource");
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(7), u"PSPROC"), program) << "the program's, not the fixture's";
    FreeLibrary(fixture);
}

TEST(ResourcesTest, WhatIsNotThereIsSaid)
{
    struct Case {
        const char* name;
        HMODULE module;
        LPCWSTR id;
        LPCWSTR type;
        DWORD error;
    };
    const Case cases[] = {
        {"no such id", nullptr, MAKEINTRESOURCEW(8), u"PSPROC", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no such type", nullptr, MAKEINTRESOURCEW(7), u"PSPROCS", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a name for an id", nullptr, u"SEVEN", u"PSPROC", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"another module's", GetModuleHandleW(u"kernel32.dll"), MAKEINTRESOURCEW(7), u"PSPROC",
         ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(FindResourceW(c.module, c.id, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
