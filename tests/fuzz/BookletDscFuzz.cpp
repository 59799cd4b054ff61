// Fuzz target for the booklet engine's DSC scanning: the index of pass 1, the chunk reader and the
// copy of pass 2. The first byte picks the mode (a booklet in each order, mirrored or not, repeated
// for copies, a 2-up job, plain simplex or duplex reordering); the rest is the spool file. Whatever
// the bytes: nothing read or written outside the buffers, a result the engine defines, the output file
// closed, an imposed file always complete; and the chunk reader, its lines written back, gives back
// exactly its input.
#include "booklet/BookletImposer.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "booklet DSC fuzz: %s\n", what);
    std::abort();
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "renps-booklet-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            Broken("cannot make a scratch folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::u16string WindowsPath(const std::filesystem::path& path)
{
    return platform::ToUtf16(platform::WindowsPath(path.string()));
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Defined(int result)
{
    static const std::set<int> codes = {BookletCode::kIndexNoLineBuffer,
                                        BookletCode::kIndexCannotOpenInput,
                                        BookletCode::kIndexReadError,
                                        BookletCode::kIndexAlreadyImposed,
                                        BookletCode::kIndexSetupScanEnded,
                                        BookletCode::kIndexNoMemoryForSizes,
                                        BookletCode::kIndexNoPagePosition,
                                        BookletCode::kIndexNoTrailerPosition,
                                        BookletCode::kIndexNestedSetupScanEnded,
                                        BookletCode::kIndexPageSetupScanEnded,
                                        BookletCode::kIndexPageWithoutPageSetup,
                                        BookletCode::kOutputNoNestedProlog,
                                        BookletCode::kOutputPagesElsewhere,
                                        BookletCode::kOutputSkipReadError,
                                        BookletCode::kChunkReadError,
                                        BookletCode::kNoMemory};
    return result >= 0 || codes.count(result) != 0;
}

BookletJobParameters Job(std::uint8_t mode, const std::filesystem::path& in, const std::filesystem::path& out)
{
    BookletJobParameters job;
    job.moduleHandle = GetModuleHandleW(nullptr);
    job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
    job.inputPath = WindowsPath(in);
    job.outputPath = WindowsPath(out);
    job.copies = 1 + (mode >> 6);
    job.repeatForCopies = (mode >> 5) & 1;
    job.paperFromDevmode = 1;
    job.paperWidth = 612;
    job.paperLength = 792;
    job.pageletsPerPage = 2;
    job.followNestedJob = 1;
    job.creepPerSheet = 7;
    job.twoUpSignature = 1;
    switch (mode & 7) {
        case 0:
            job.booklet = 1;
            job.pageOrder = 1;
            break;
        case 1:
            job.booklet = 1;
            job.pageOrder = 1;
            job.mirroredOrder = 1;
            break;
        case 2:
            job.booklet = 1;
            job.pageOrder = 2;
            break;
        case 3:
            job.twoUpOnly = 1;
            job.twoUpSignature = 2;
            job.twoUpPageThreshold = 3;
            job.duplex = 2;
            break;
        case 4:
            job.twoUpOnly = 1;
            job.twoUpSignature = 2;
            job.twoUpPageThreshold = 64;
            job.duplex = 1;
            break;
        case 5:
            job.duplex = 1;
            break;
        default:
            job.duplex = 2;
            break;
    }
    return job;
}

// The chunk reader over the input, each comment line written back where it was: the input again.
void CheckChunkReader(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& input)
{
    BookletJobParameters job = Job(0, in, out);
    job.readBuffer.assign(4096, 0);
    job.outputHandle = CreateFileW(job.outputPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    BookletInputFile file;
    if (job.outputHandle == INVALID_HANDLE_VALUE || !file.Open(job.inputPath))
        Broken("cannot open the scratch files");
    bool restart = true;
    for (;;) {
        if (ReadDscChunk(job, file, restart) != 1)
            Broken("the chunk reader failed on a readable file");
        restart = false;
        if (job.endOfInput)
            break;
        if (job.commentLength < 1 ||
            static_cast<std::size_t>(job.commentLength) > BookletJobParameters::kCommentLineLimit ||
            job.commentLine[job.commentLength] != '\0')
            Broken("a comment line out of its bounds");
        WriteImposerOutput(job.outputHandle, nullptr, job.commentLine, static_cast<DWORD>(job.commentLength));
    }
    CloseHandle(job.outputHandle);
    if (ReadAll(out) != input)
        Broken("the chunk reader lost or changed bytes");
}

// The bytes of the comment lines the copy leaves out or writes anew: page lines, trailer lines and
// the orientation lines of a 2-up job, each as the chunk reader collects it.
std::size_t RewrittenBytes(const std::string& input)
{
    static const char* const Rewritten[] = {"%%PAGE:", "%%TRAILER", "%%OID_ATT_CONTENT_ORIENTATION",
                                            "%%VIEWINGORIENTATION:"};
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < input.size(); ++at) {
        if (input[at] != '%' || (at > 0 && input[at - 1] != '\r' && input[at - 1] != '\n'))
            continue;
        std::size_t end = input.find_first_of("\r\n", at);
        end = end == std::string::npos ? input.size() : end + 1;
        if (end < input.size() && input[end] == '\n')
            ++end;
        const std::string line =
            input.substr(at, std::min<std::size_t>(end - at, BookletJobParameters::kCommentLineLimit));
        std::string upper = line;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char* prefix : Rewritten) {
            if (upper.rfind(prefix, 0) == 0)
                bytes += line.size();
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::filesystem::path in = Folder() / "in.ps";
    const std::filesystem::path out = Folder() / "out.ps";
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!file)
            Broken("cannot write the input");
    }
    CheckChunkReader(in, out, input);

    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    BookletJobParameters job = Job(data[0], in, out);
    const int result = ImposeBooklet(job);
    if (!Defined(result))
        Broken("an undefined result");
    if (job.outputHandle != INVALID_HANDLE_VALUE)
        Broken("the output file was left open");
    if (result > 0) {
        const std::string output = ReadAll(out);
        // The trailer or the rest of the input after the pages always comes through (the lines before a
        // separator, and the wrapper of a nested job printed in its place, are left out on purpose).
        if (input.find("\n%%EOF") != std::string::npos && input.find("TLV Separator") == std::string::npos &&
            job.nestedJobReplaced == 0 && output.find("%%EOF") == std::string::npos)
            Broken("the end of the input was lost");
        // Every byte comes through but the comment lines the engine writes anew.
        if (input.find("TLV Separator") == std::string::npos && job.nestedJobReplaced == 0 &&
            output.size() + RewrittenBytes(input) < input.size())
            Broken("bytes of the input were lost");
    }
    return 0;
}
