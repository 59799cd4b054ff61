// renps-print --impose-booklet: a file or standard input in, the booklet out whole or not at all.
#include "DscSample.h"
#include "TestFiles.h"

#include "host/ImposeBooklet.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of a folder but the ones named.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ImposeBookletTest : public ::testing::Test {
protected:
    testfiles::TempFolder work_{"renps-impose"};
    std::istringstream noInput_;
    std::ostringstream noOutput_;
};

TEST_F(ImposeBookletTest, AFileBecomesABookletFile)
{
    dscsample::Shape shape;
    shape.pages = 6;
    Write(work_.Path() / "in.ps", dscsample::Job(shape));
    const fs::path out = work_.Path() / "booklet.ps";
    EXPECT_EQ(host::ImposeBookletFile((work_.Path() / "in.ps").string(), out.string(), noInput_, noOutput_), 6);
    const std::string booklet = Read(out);
    EXPECT_NE(booklet.find("%%BeginResource: procset TLV_NG_PSBookletMaker 3.10"), std::string::npos);
    EXPECT_NE(booklet.find("1 0 0 612 792 0 0 0 0 0 false false 2 X3DBMi"), std::string::npos);
    EXPECT_EQ(FilesIn(work_.Path()), (std::vector<std::string>{"booklet.ps", "in.ps"})) << "no scratch file left";
    EXPECT_TRUE(noOutput_.str().empty());
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_NE(status.st_mode & S_IRGRP, 0u) << "an ordinary file, not a private temporary one";
}

TEST_F(ImposeBookletTest, StandardInputToStandardOutput)
{
    dscsample::Shape shape;
    shape.pages = 3;
    std::istringstream in(dscsample::Job(shape));
    std::ostringstream out;
    EXPECT_EQ(host::ImposeBookletFile("-", "-", in, out), 3);
    EXPECT_NE(out.str().find("%%TLV X3DBMIncluded"), std::string::npos);
    EXPECT_NE(out.str().find("%TestPage: 3"), std::string::npos);
}

TEST_F(ImposeBookletTest, WhatCannotBeImposedIsSaidAndNothingIsWritten)
{
    struct Case {
        const char* name;
        std::string input;
        std::string said;
    };
    dscsample::Shape shape;
    const std::string job = dscsample::Job(shape);
    const Case cases[] = {
        {"no pages", "%!PS-Adobe-3.0\n%%BeginProlog\n%%EndProlog\nshowpage\n", "it has no pages"},
        {"imposed already", "", "it is a booklet already"},
        {"cut short", job.substr(0, job.find("%%EndSetup")), "it ends inside its \"%%BeginSetup\" section"},
    };
    const fs::path in = work_.Path() / "in.ps";
    const fs::path out = work_.Path() / "out.ps";
    Write(out, "an earlier file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.input.empty()) {
            Write(in, job);
            host::ImposeBookletFile(in.string(), (work_.Path() / "once.ps").string(), noInput_, noOutput_);
            fs::rename(work_.Path() / "once.ps", in);
        } else {
            Write(in, c.input);
        }
        try {
            host::ImposeBookletFile(in.string(), out.string(), noInput_, noOutput_);
            ADD_FAILURE() << "imposed";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(in.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(Read(out), "an earlier file");
        EXPECT_EQ(FilesIn(work_.Path()), (std::vector<std::string>{"in.ps", "out.ps"}));
    }
    EXPECT_THROW(host::ImposeBookletFile((work_.Path() / "missing.ps").string(), out.string(), noInput_, noOutput_),
                 host::HostError);
    EXPECT_THROW(host::ImposeBookletFile(std::string("in\0.ps", 6), out.string(), noInput_, noOutput_),
                 host::HostError);
}

}  // namespace
