#include "t2util/DriverLoadedContext.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "RENPS_SPOOLER_CONTEXT";
// Set for the copy of this program that runs as "SpoolSv.EXE"; the copy's test reports what it saw.
constexpr const char* kChildVariable = "RENPS_TEST_SPOOLER_CHILD";

class SpoolerContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv(kVariable))
            old_ = old;
        unsetenv(kVariable);
    }
    void TearDown() override
    {
        DriverLoadedContext::SetSpoolerContextOverride(std::nullopt);
        if (old_)
            setenv(kVariable, old_->c_str(), 1);
        else
            unsetenv(kVariable);
    }

    std::optional<std::string> old_;
};

TEST_F(SpoolerContext, TheEnvironmentAndTheOverrideDecide)
{
    EXPECT_FALSE(DriverLoadedContext::IsSpoolerContext());  // the test program is no spooler
    const struct {
        const char* name;
        const char* variable;  // null: unset
        std::optional<bool> override;
        bool spooler;
    } cases[] = {
        {"variable 1", "1", std::nullopt, true},
        {"variable 0", "0", std::nullopt, false},
        {"variable yes", "yes", std::nullopt, false},
        {"override on", nullptr, true, true},
        {"override off beats the variable", "1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable != nullptr)
            setenv(kVariable, c.variable, 1);
        else
            unsetenv(kVariable);
        DriverLoadedContext::SetSpoolerContextOverride(c.override);
        EXPECT_EQ(DriverLoadedContext::IsSpoolerContext(), c.spooler);
        EXPECT_EQ(DriverLoadedContext::IsApplicationOrSplWow64Context(), !c.spooler);
    }
}

TEST_F(SpoolerContext, AProgramNamedSpoolsvIsTheSpooler)
{
    if (std::getenv(kChildVariable) != nullptr)
        GTEST_SKIP() << "running as the copy";
    // A copy of this program under the spooler's name (in another case), beside links to the modules
    // it loads from its own folder.
    testfiles::TempFolder folder;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const auto& entry : fs::directory_iterator(self.parent_path()))
        if (entry.path().extension() == ".dll" || entry.path().extension() == ".so")
            fs::create_symlink(entry.path(), folder.Path() / entry.path().filename());
    const fs::path copy = folder.Path() / "SpoolSv.EXE";
    fs::copy_file(self, copy);
    const fs::path output = folder.Path() / "output.txt";
    const std::string command = std::string(kChildVariable) + "=1 " + copy.string() +
                                " --gtest_filter=SpoolerContext.CopyReports > " + output.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[       OK ] SpoolerContext.CopyReports"), std::string::npos) << text;
}

TEST_F(SpoolerContext, CopyReports)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "only in the copy named as the spooler";
    EXPECT_TRUE(DriverLoadedContext::IsSpoolerContext());
}

}  // namespace
