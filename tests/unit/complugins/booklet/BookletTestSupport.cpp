#include "BookletTestSupport.h"

#include "booklet/BookletImposer.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include "printer/Text.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

namespace booklettest {

namespace {

std::u16string WindowsPath(const std::filesystem::path& path)
{
    return platform::ToUtf16(platform::WindowsPath(path.string()));
}

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Runs a shell command; its standard output into out. Answers the exit status.
int Run(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char block[4096];
    std::size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, pipe)) > 0)
        out.append(block, count);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

BookletJobParameters BookletJob(const std::filesystem::path& input, const std::filesystem::path& output)
{
    BookletJobParameters job;
    job.moduleHandle = GetModuleHandleW(nullptr);
    job.procSetResourceId = BookletJobParameters::kBookletProcSetResourceId;
    job.inputPath = WindowsPath(input);
    job.outputPath = WindowsPath(output);
    job.documentName = u"sample";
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
    return job;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Imposed Workspace::Impose(const std::string& input, const std::function<void(BookletJobParameters&)>& adjust) const
{
    const std::filesystem::path in = File("in.ps");
    const std::filesystem::path out = File("out.ps");
    WriteFile(in, input);
    std::filesystem::remove(out);
    BookletJobParameters job = BookletJob(in, out);
    if (adjust)
        adjust(job);
    Imposed imposed;
    imposed.result = ImposeBooklet(job);
    imposed.made = std::filesystem::exists(out);
    if (imposed.made)
        imposed.output = ReadFile(out);
    return imposed;
}

std::vector<int> SlotPages(const std::string& output)
{
    std::vector<int> pages;
    std::istringstream lines(output);
    std::string line;
    bool inSlot = false;
    while (std::getline(lines, line)) {
        if (line.rfind("%%TLVPagelet:", 0) == 0) {
            inSlot = true;
        } else if (inSlot && line.rfind("%TestPage: ", 0) == 0) {
            pages.push_back(std::stoi(line.substr(11)));
            inSlot = false;
        } else if (inSlot && line.rfind("false ", 0) == 0 && line.find("X3DBMps") != std::string::npos) {
            pages.push_back(0);
            inSlot = false;
        }
    }
    return pages;
}

std::vector<int> TestPages(const std::string& output)
{
    std::vector<int> pages;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("%TestPage: ", 0) == 0)
            pages.push_back(std::stoi(line.substr(11)));
    }
    return pages;
}

int Count(const std::string& output, const std::string& text)
{
    int count = 0;
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}

bool HaveProgram(const std::string& name)
{
    std::string ignored;
    return Run("command -v " + name + " >/dev/null 2>&1", ignored) == 0;
}

Render RenderSides(const std::filesystem::path& file, int sheetHeight)
{
    Render render;
    const std::filesystem::path errors = file.string() + ".gs-errors";
    std::string text;
    const int status = Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- - < " +
                               Quoted(file) + " 2> " + Quoted(errors),
                           text);
    render.errors = ReadFile(errors);
    render.text = text;
    render.ok = status == 0 && render.errors.empty();
    for (const std::vector<printer::TextSpan>& page : printer::TextSpansByPage(text)) {
        auto& side = render.sides.emplace_back();
        for (const printer::TextSpan& span : page) {
            const std::size_t label = span.text.find("Page ");
            if (label != std::string::npos)
                side.push_back({std::stoi(span.text.substr(label + 5)), span.top < sheetHeight / 2 ? 1 : 2});
        }
    }
    return render;
}

std::vector<int> PsbookOrder(const std::filesystem::path& input, const std::filesystem::path& scratch)
{
    std::string said;
    if (Run("psbook " + Quoted(input) + " " + Quoted(scratch) + " 2>&1", said) != 0)
        return {};
    std::vector<int> pages;
    const std::regex entry(R"(\[(\*|\d+)\])");
    for (auto it = std::sregex_iterator(said.begin(), said.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string value = (*it)[1];
        pages.push_back(value == "*" ? 0 : std::stoi(value));
    }
    return pages;
}

}  // namespace booklettest
