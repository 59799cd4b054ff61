// The chunk reader: everything that is not a comment line is copied as it comes, comment lines are
// handed to the caller whole, and nothing is lost on the way whatever the bytes are.
#include "BookletTestSupport.h"

#include "booklet/BookletImposer.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace booklettest;

struct Read {
    std::vector<std::string> lines;  // the comment lines answered
    std::string output;              // the data copied, with every line written back where it came
    int result = 1;
};

// Reads the input to its end, writing each comment line back as the caller of a copy does.
Read ReadAll(const std::string& input)
{
    const Workspace workspace;
    BookletJobParameters job = BookletJob(workspace.File("in.ps"), workspace.File("out.ps"));
    WriteFile(workspace.File("in.ps"), input);
    job.readBuffer.assign(4096, 0);
    job.outputHandle = CreateFileW(job.outputPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    BookletInputFile file;
    EXPECT_TRUE(file.Open(job.inputPath));
    Read read;
    bool restart = true;
    for (;;) {
        read.result = ReadDscChunk(job, file, restart);
        restart = false;
        if (read.result != 1 || job.endOfInput)
            break;
        const std::string line(job.commentLine, static_cast<std::size_t>(job.commentLength));
        EXPECT_EQ(line, std::string(job.commentLine)) << "terminated";
        read.lines.push_back(line);
        WriteImposerOutput(job.outputHandle, nullptr, line.data(), static_cast<DWORD>(line.size()));
    }
    CloseHandle(job.outputHandle);
    read.output = ReadFile(workspace.File("out.ps"));
    return read;
}

TEST(ChunkReaderTest, CommentLinesAreAnsweredWholeAndTheRestIsCopied)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    };
    const std::string longLine = "%%" + std::string(300, 'x') + "\n";
    const std::string nearLimit = "%" + std::string(254, 'y') + "\n";  // 256 characters with its line end
    const Case cases[] = {
        {"CR LF line ends", "%!PS\r\n1 2 add\r\n%%Page: 1 1\r\nshowpage\r\n", {"%!PS\r\n", "%%Page: 1 1\r\n"}},
        {"LF and a blank line after: one LF more belongs to the line", "%%A\n\n%%B\nx\n", {"%%A\n\n", "%%B\n"}},
        {"CR alone", "%%A\rdata\r%%B\r", {"%%A\r", "%%B\r"}},
        {"a percent sign inside a line is data", "1 (100%) show\n%%Real\n", {"%%Real\n"}},
        {"a last line without a line end is still a line", "data\n%%EOF", {"%%EOF"}},
        {"a comment line of 256 characters", nearLimit + "%%B\n", {nearLimit, "%%B\n"}},
        {"a longer comment line is data", longLine + "%%B\n", {"%%B\n"}},
        {"a NUL makes a comment line data", std::string("%%Bin\0ary\n%%B\n", 14), {"%%B\n"}},
        {"no comment at all", "1 2 add pop\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadAll(c.input);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(read.lines, c.lines);
        EXPECT_EQ(read.output, c.input);
    }
}

TEST(ChunkReaderTest, LinesAcrossBlockBoundariesAreWhole)
{
    // Comment lines starting on every offset around the 4096-byte block edge.
    for (std::size_t pad = 4080; pad < 4100; ++pad) {
        SCOPED_TRACE(pad);
        const std::string input =
            std::string(pad, 'd') + "\r\n%%Page: 7 7\r\n" + std::string(5000, 'e') + "\n%%EOF\r\n";
        const Read read = ReadAll(input);
        EXPECT_EQ(read.lines, (std::vector<std::string>{"%%Page: 7 7\r\n", "%%EOF\r\n"}));
        EXPECT_EQ(read.output, input);
    }
}

}  // namespace
