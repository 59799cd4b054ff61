// renps-printer: the printer harness on the command line (see tests/printer/README.md).
// Exit status: 0 the stream printed cleanly (with the pages asked for), 1 it did not, 2 a usage
// error, 3 the stream could not be read or Ghostscript not run.
#include "printer/Printer.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

bool ReadStream(const std::string& path, std::string& stream)
{
    if (path == "-") {
        std::ostringstream data;
        data << std::cin.rdbuf();
        stream = data.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "renps-printer: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return false;
    }
    stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Report(const printer::RunResult& run, int pages, bool calls)
{
    std::cout << run.output;
    if (calls) {
        for (const printer::Call& call : run.calls) {
            std::cout << "call " << call.procset << " " << call.name;
            for (const std::string& operand : call.operands)
                std::cout << " " << operand;
            std::cout << '\n';
        }
    }
    const bool pagesRight = pages < 0 || run.pages == pages;
    std::cerr << "renps-printer: " << run.Describe();
    if (!pagesRight)
        std::cerr << "\n  wanted " << pages << " page(s)";
    std::cerr << '\n';
    if (!run.errors.empty() && run.exitStatus < 0)
        return 3;
    return run.Clean() && pagesRight ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"renps-printer: runs a printer stream through Ghostscript as the maker's printer would, with the "
                 "printer's resident procedure sets recording their calls and a check of the stacks at every page "
                 "end."};
    app.require_subcommand(1);
    std::string stream = "-";
    int pages = -1;
    bool calls = false;
    CLI::App* check = app.add_subcommand("check", "run the stream (PJL stripped) and report pages, errors and stack faults");
    check->add_option("STREAM", stream, "the printer stream; - reads standard input")->capture_default_str();
    check->add_option("--pages", pages, "the pages the stream must print");
    check->add_flag("--calls", calls, "list the resident procedures called");
    std::string folder;
    int resolution = 72;
    CLI::App* png = app.add_subcommand("png", "render each page to DIR/page-<n>.png");
    png->add_option("STREAM", stream, "the printer stream; - reads standard input")->capture_default_str();
    png->add_option("--out", folder, "the folder for the pictures")->required();
    png->add_option("--resolution", resolution, "dots per inch")->capture_default_str()->check(CLI::Range(10, 600));
    CLI::App* strip = app.add_subcommand("strip", "write the stream's PostScript, its PJL and Ctrl-Ds taken out");
    strip->add_option("STREAM", stream, "the printer stream; - reads standard input")->capture_default_str();
    app.add_subcommand("prelude", "write the resident prelude");
    app.footer("Exit status: 0 clean, 1 PostScript errors, stack faults or the wrong number of pages, 2 usage, "
               "3 the stream could not be read or Ghostscript not run.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (app.got_subcommand("prelude")) {
        std::cout << printer::Prelude();
        return 0;
    }
    std::string data;
    if (!ReadStream(stream, data))
        return 3;
    if (app.got_subcommand("strip")) {
        std::cout << printer::StripPjl(data);
        return 0;
    }
    if (app.got_subcommand("png")) {
        const printer::RunResult run = printer::RenderPng(data, folder, resolution);
        return Report(run, pages, false);
    }
    return Report(printer::RunStream(data), pages, calls);
}
