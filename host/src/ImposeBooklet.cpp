#include "host/ImposeBooklet.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"

#include "booklet/BookletImposer.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlock = 64 * 1024;

// A file made for the run next to `near` (a path in the folder wanted), removed at the end unless kept.
class ScratchFile {
public:
    explicit ScratchFile(const fs::path& folder)
    {
        std::string name = (folder / ".renps-booklet-XXXXXX").string();
        const int descriptor = mkstemp(name.data());
        if (descriptor < 0)
            throw HostError("cannot make a temporary file in " + Quoted(folder.string()) + ": " + std::strerror(errno));
        close(descriptor);
        path_ = name;
    }
    ~ScratchFile()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const fs::path& Path() const { return path_; }
    // The file stays: it has been renamed into its place.
    void Keep() { path_.clear(); }

private:
    fs::path path_;
};

std::u16string WindowsPathOf(const fs::path& path)
{
    return platform::ToUtf16(platform::WindowsPath(fs::absolute(path).string()));
}

void CopyStream(std::istream& from, std::ostream& to, const std::string& what)
{
    std::vector<char> block(kCopyBlock);
    while (from) {
        from.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize count = from.gcount();
        if (count > 0 && !to.write(block.data(), count))
            throw HostError("cannot write " + what);
    }
    if (from.bad())
        throw HostError("cannot read " + what);
    if (!to.flush())
        throw HostError("cannot write " + what);
}

std::string Reason(int code)
{
    switch (code) {
        case 0:
            return "it has no pages: no \"%%Page:\" comment after its \"%%BeginProlog\"";
        case BookletCode::kIndexCannotOpenInput:
        case BookletCode::kOutputCannotOpenInput:
            return "it cannot be opened";
        case BookletCode::kIndexReadError:
        case BookletCode::kOutputSkipReadError:
        case BookletCode::kChunkReadError:
            return "it cannot be read";
        case BookletCode::kIndexAlreadyImposed:
            return "it is a booklet already (its prolog holds the booklet procset)";
        case BookletCode::kIndexSetupScanEnded:
            return "it ends inside its \"%%BeginSetup\" section";
        case BookletCode::kIndexNestedSetupScanEnded:
            return "it ends inside the setup of a nested document";
        case BookletCode::kIndexPageSetupScanEnded:
            return "it ends inside a \"%%BeginPageSetup\" section";
        case BookletCode::kIndexPageWithoutPageSetup:
            return "a page has no \"%%BeginPageSetup\" section";
        case BookletCode::kOutputCannotCreate:
            return "the output file cannot be created";
        case BookletCode::kOutputNoNestedProlog:
            return "its nested job has no \"%%BeginProlog\"";
        case BookletCode::kOutputNoProcSet:
            return "the booklet procset cannot be written";
        case BookletCode::kOutputPagesElsewhere:
            return "its DSC comments do not mark its pages the same way throughout (a comment not at the start "
                   "of a line, or a nested document left open)";
        case BookletCode::kWriteShort:
        case BookletCode::kWriteFailed:
            return "the output cannot be written";
        case BookletCode::kIndexNoLineBuffer:
        case BookletCode::kOutputNoLineBuffer:
        case BookletCode::kNoMemory:
        case BookletCode::kIndexNoMemoryForSizes:
            return "there is not enough memory";
        default:
            return "the engine answered " + std::to_string(code);
    }
}

}  // namespace

int ImposeBookletFile(const std::string& input, const std::string& output, std::istream& in, std::ostream& out)
{
    RefuseNul(input, "the booklet's input file");
    RefuseNul(output, "the booklet's output file");
    const bool fromStandardInput = input == "-";
    const bool toStandardOutput = output == "-";

    std::error_code error;
    const fs::path temporaryFolder = fs::temp_directory_path(error);
    if (error && (fromStandardInput || toStandardOutput))
        throw HostError("there is no temporary folder: " + error.message());

    // The engine reads its input twice and goes back to each page, so standard input is kept first.
    std::optional<ScratchFile> keptInput;
    fs::path inputPath = input;
    if (fromStandardInput) {
        keptInput.emplace(temporaryFolder);
        std::ofstream kept(keptInput->Path(), std::ios::binary | std::ios::trunc);
        CopyStream(in, kept, "standard input to a temporary file");
        inputPath = keptInput->Path();
    } else if (!fs::is_regular_file(inputPath, error)) {
        throw HostError("cannot impose " + Quoted(input) + ": it is not a file that can be read");
    }

    const fs::path outputPath = output;
    const fs::path outputFolder = toStandardOutput ? temporaryFolder : fs::absolute(outputPath).parent_path();
    ScratchFile imposed(outputFolder);

    BookletJobParameters job;
    job.moduleHandle = GetModuleHandleW(nullptr);
    job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
    job.inputPath = WindowsPathOf(inputPath);
    job.outputPath = WindowsPathOf(imposed.Path());
    job.documentName = platform::ToUtf16(fromStandardInput ? std::string("stdin") : inputPath.filename().string());
    job.duplex = 3;
    job.booklet = 1;
    job.copies = 1;
    job.paperFromDevmode = 1;
    job.paperWidth = 612;
    job.paperLength = 792;
    job.pageletsPerPage = 2;
    job.pageOrder = 1;
    job.followNestedJob = 1;
    job.twoUpSignature = 1;
    const int pages = ImposeBooklet(job);
    if (pages < 1)
        throw HostError("cannot impose " + (fromStandardInput ? std::string("standard input") : Quoted(input)) +
                        " as a booklet: " + Reason(pages));

    if (toStandardOutput) {
        std::ifstream result(imposed.Path(), std::ios::binary);
        CopyStream(result, out, "the booklet to standard output");
    } else {
        // Made private as a temporary file; in place it is an ordinary new file.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(imposed.Path().c_str(), 0666 & ~mask);
        fs::rename(imposed.Path(), outputPath, error);
        if (error)
            throw HostError("cannot put the booklet in place as " + Quoted(output) + ": " + error.message());
        imposed.Keep();
    }
    return pages;
}

}  // namespace host
