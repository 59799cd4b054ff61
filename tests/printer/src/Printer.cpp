#include "printer/Printer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace printer {

// The prelude's text, made from prelude.ps at build time.
extern const char* const kPreludeText;

namespace {

constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kCallLine = "RENPS-CALL ";
constexpr std::string_view kPageLine = "RENPS-PAGE ";
constexpr std::string_view kFaultLine = "RENPS-STACK-FAULT ";
constexpr std::string_view kEndOfJob = "\nrenps$endjob\n";
constexpr std::size_t kDescribedOutput = 600;

bool StartsWithPjl(std::string_view text, std::size_t at)
{
    constexpr std::string_view kPjl = "@PJL";
    if (text.size() - at < kPjl.size())
        return false;
    for (std::size_t i = 0; i < kPjl.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != kPjl[i])
            return false;
    }
    return true;
}

// Past the PJL lines (and blank lines among them) from at.
std::size_t SkipPjlLines(std::string_view text, std::size_t at)
{
    for (;;) {
        std::size_t next = at;
        while (next < text.size() && (text[next] == '\r' || text[next] == '\n'))
            ++next;
        if (next >= text.size() || !StartsWithPjl(text, next))
            return next;
        const std::size_t end = text.find_first_of("\r\n", next);
        if (end == std::string_view::npos)
            return text.size();
        at = end;
    }
}

// Splits what == printed into its operands: blanks separate them, except inside (...), [...] and
// {...}, and <<...>>.
std::vector<std::string> Operands(std::string_view text)
{
    std::vector<std::string> operands;
    std::string current;
    int depth = 0;
    bool inString = false;
    int stringDepth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '(') {
                ++stringDepth;
            } else if (c == ')' && --stringDepth == 0) {
                inString = false;
            }
            continue;
        }
        if (c == '(') {
            inString = true;
            stringDepth = 1;
            current += c;
        } else if (c == '[' || c == '{' || (c == '<' && i + 1 < text.size() && text[i + 1] == '<')) {
            ++depth;
            current += c;
            if (c == '<')
                current += text[++i];
        } else if (c == ']' || c == '}' || (c == '>' && i + 1 < text.size() && text[i + 1] == '>')) {
            --depth;
            current += c;
            if (c == '>')
                current += text[++i];
        } else if (c == ' ' && depth == 0) {
            if (!current.empty())
                operands.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        operands.push_back(current);
    return operands;
}

struct Spawned {
    int status = -1;
    std::string out;
    std::string err;
    std::string failure;  // when Ghostscript could not be run
};

// Runs the program with the arguments, feeding input to its standard input.
Spawned Run(const std::vector<std::string>& arguments, std::string_view input)
{
    Spawned result;
    int in[2];
    int out[2];
    int err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.failure = std::string("cannot make pipes for Ghostscript: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        result.failure = "cannot run " + arguments[0] + ": " + std::strerror(spawned) +
                         " (Ghostscript is installed by scripts/install-deps)";
        return result;
    }
    // A job that ends before reading all of its input must not kill the harness.
    signal(SIGPIPE, SIG_IGN);
    std::size_t sent = 0;
    int writeEnd = in[1];
    if (input.empty()) {
        close(writeEnd);
        writeEnd = -1;
    }
    bool outOpen = true;
    bool errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        pollfd fds[3];
        nfds_t count = 0;
        if (writeEnd >= 0)
            fds[count++] = {writeEnd, POLLOUT, 0};
        if (outOpen)
            fds[count++] = {out[0], POLLIN, 0};
        if (errOpen)
            fds[count++] = {err[0], POLLIN, 0};
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == writeEnd) {
                const ssize_t put = write(writeEnd, input.data() + sent, std::min<std::size_t>(input.size() - sent, 65536));
                if (put > 0)
                    sent += static_cast<std::size_t>(put);
                if (put < 0 && errno != EINTR && errno != EAGAIN)
                    sent = input.size();  // the reader is gone
                if (sent == input.size()) {
                    close(writeEnd);
                    writeEnd = -1;
                }
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (fds[i].fd == out[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                if (fds[i].fd == out[0])
                    outOpen = false;
                else
                    errOpen = false;
            }
        }
    }
    if (writeEnd >= 0)
        close(writeEnd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult Interpret(const Spawned& spawned)
{
    RunResult run;
    run.exitStatus = spawned.status;
    run.diagnostics = spawned.err;
    if (!spawned.failure.empty()) {
        run.errors.push_back(spawned.failure);
        return run;
    }
    std::istringstream lines(spawned.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view text(line);
        if (text.substr(0, kCallLine.size()) == kCallLine) {
            std::vector<std::string> parts = Operands(text.substr(kCallLine.size()));
            Call call;
            if (!parts.empty())
                call.procset = parts[0];
            if (parts.size() > 1)
                call.name = parts[1];
            if (parts.size() > 2)
                call.operands.assign(parts.begin() + 2, parts.end());
            run.calls.push_back(std::move(call));
        } else if (text.substr(0, kPageLine.size()) == kPageLine) {
            run.pages = std::max(run.pages, std::atoi(line.c_str() + kPageLine.size()));
        } else if (text.substr(0, kFaultLine.size()) == kFaultLine) {
            run.stackFaults.push_back(line.substr(kFaultLine.size()));
        } else {
            if (text.substr(0, 7) == "Error: ")
                run.errors.push_back(line);
            run.output += line + "\n";
        }
    }
    std::istringstream errors(spawned.err);
    while (std::getline(errors, line)) {
        double left = 0;
        double bottom = 0;
        double right = 0;
        double top = 0;
        if (std::sscanf(line.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &left, &bottom, &right, &top) == 4)
            run.boxes.push_back({left, bottom, right, top});
        if (line.find("Unrecoverable error") != std::string::npos && run.errors.empty())
            run.errors.push_back(line);
    }
    return run;
}

std::string Input(std::string_view stream, bool stripPjl, const std::string& prologue = {})
{
    std::string input = Prelude();
    input += prologue;
    input += stripPjl ? StripPjl(stream) : std::string(stream);
    input += kEndOfJob;
    return input;
}

std::vector<std::string> Ghostscript(const std::string& device, const std::vector<std::string>& more)
{
    std::vector<std::string> arguments = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("-");
    return arguments;
}

}  // namespace

bool RunResult::Clean() const
{
    return exitStatus == 0 && errors.empty() && stackFaults.empty();
}

std::vector<Call> RunResult::CallsOf(std::string_view name) const
{
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

std::string RunResult::Describe() const
{
    std::ostringstream text;
    text << pages << " page(s), Ghostscript exit status " << exitStatus;
    for (const std::string& error : errors)
        text << "\n  " << error;
    for (const std::string& fault : stackFaults)
        text << "\n  stack fault at " << fault;
    if (!output.empty())
        text << "\n  output: " << output.substr(0, kDescribedOutput);
    return text.str();
}

const std::string& Prelude()
{
    static const std::string prelude = kPreludeText;
    return prelude;
}

// The PostScript without the TPIF job ticket that opens it: the printer reads the XML document, from
// "<?xml" to its "</tpif>" and the line end after it, before the page description.
static std::string WithoutTicket(const std::string& postscript)
{
    static const std::string kStart = "<?xml";
    static const std::string kEnd = "</tpif>";
    const std::size_t start = postscript.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || postscript.compare(start, kStart.size(), kStart) != 0)
        return postscript;
    std::size_t end = postscript.find(kEnd, start);
    if (end == std::string::npos)
        return postscript;
    end += kEnd.size();
    if (end < postscript.size() && postscript[end] == '\r')
        ++end;
    if (end < postscript.size() && postscript[end] == '\n')
        ++end;
    return postscript.substr(0, start) + postscript.substr(end);
}

std::string StripPjl(std::string_view stream)
{
    std::string postscript;
    postscript.reserve(stream.size());
    std::size_t at = 0;
    if (StartsWithPjl(stream, 0))
        at = SkipPjlLines(stream, 0);
    // A Ctrl-D ends a job only where nothing but blanks stands between it and the start of the
    // PostScript, or between it and the next UEL or the end; elsewhere it is a byte of binary data.
    const auto atEnd = [&](std::size_t from) {
        while (from < stream.size() && (stream[from] == '\x04' || stream[from] == ' ' || stream[from] == '\t' ||
                                        stream[from] == '\r' || stream[from] == '\n'))
            ++from;
        return from == stream.size() || stream.compare(from, kUel.size(), kUel) == 0;
    };
    bool atStart = true;
    while (at < stream.size()) {
        if (stream.compare(at, kUel.size(), kUel) == 0) {
            at = SkipPjlLines(stream, at + kUel.size());
            atStart = true;
            continue;
        }
        const char c = stream[at];
        if (c != '\x04' || (!atStart && !atEnd(at + 1)))
            postscript += c;
        if (c != '\x04' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            atStart = false;
        ++at;
    }
    return WithoutTicket(postscript);
}

RunResult RunStream(std::string_view stream, const RunOptions& options)
{
    return Interpret(Run(Ghostscript(options.device, options.arguments), Input(stream, options.stripPjl, options.prologue)));
}

RunResult RenderPng(std::string_view stream, const std::string& folder, int resolution)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        RunResult run;
        run.errors.push_back("cannot make the folder " + folder + ": " + error.message());
        return run;
    }
    // Ghostscript reads a % in the output name as a format.
    std::string pattern;
    for (char c : folder)
        pattern += c == '%' ? std::string("%%") : std::string(1, c);
    pattern += "/page-%d.png";
    return Interpret(Run(Ghostscript("png16m", {"-r" + std::to_string(resolution), "-sOutputFile=" + pattern}),
                         Input(stream, true)));
}

}  // namespace printer
