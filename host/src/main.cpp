// renps-print: the simulated PostScript core driver on the command line.
#include "host/CoreFeatures.h"
#include "host/DeviceCapabilitiesTable.h"
#include "host/DriverSession.h"
#include "host/ImposeBooklet.h"
#include "host/JobSettings.h"
#include "host/OutsideInput.h"
#include "host/PrintCommand.h"

#include "platform/State.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include <unistd.h>

namespace {

// Exit status.
constexpr int kDone = 0;
constexpr int kPluginFault = 1;
constexpr int kUsage = 2;
constexpr int kUnexpected = 3;
constexpr int kBadInput = 4;
constexpr int kAborted = 5;
constexpr int kPreviewFailed = 6;

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"renps-print: prints a document through the PostScript rendering plug-in, driven as the Windows "
                 "PostScript printer driver drives it, and writes the printer stream."};
    app.set_version_flag("--version", std::string("renps-print ") + RENPS_VERSION);
    std::string plugin = host::PluginModule::DefaultPath();
    std::string state;
    bool quiet = false;
    app.add_option("--plugin", plugin,
                   "the plug-in module file to load; a relative path is taken from the working folder")
        ->capture_default_str();
    app.add_option("--state", state, "the state folder (registry and spooler); default $RENPS_STATE_DIR or ./.renps-state");
    app.add_flag("-q,--quiet", quiet, "print only failures");
    std::string settings;
    std::string printerDefinition;
    std::string devmodeOut;
    auto* definitionOption = app.add_option("--printer", printerDefinition,
                                            "the printer definition folder to install for the job");
    app.add_option("--settings", settings,
                   "the job's settings, one \"FEAT_NAME = VALUE\" a line: an option value, a whole number, true or "
                   "false, or a text, as the printer's data model types the feature")
        ->needs(definitionOption);
    auto* devmodeOption =
        app.add_option("--devmode-out", devmodeOut, "write the job's DEVMODE to this file (without a document)")
            ->needs("--settings");
    bool capabilities = false;
    auto* capabilitiesOption =
        app.add_flag("--capabilities", capabilities,
                     "print what the printer's device can do, as the plug-in answers DeviceCapabilities: its "
                     "papers, resolutions and bins")
            ->needs(definitionOption)
            ->excludes("--settings");
    std::string bookletInput;
    auto* bookletOption =
        app.add_option("--impose-booklet", bookletInput,
                       "impose this DSC PostScript file as a booklet, as the plug-in does a booklet job, and write "
                       "it to -o (\"-\": standard input)")
            ->excludes(definitionOption);
    std::string document;
    int samplePages = 0;
    std::string output = "-";
    std::string preview;
    bool trace = false;
    auto* documentOption =
        app.add_option("DOCUMENT", document, "a text file to print; - reads standard input")->needs(definitionOption);
    auto* sampleOption = app.add_option("--sample", samplePages, "print the sample job of N pages instead of a document")
                             ->needs(definitionOption)
                             ->check(CLI::Range(1, 100000))
                             ->excludes(documentOption);
    app.add_option("-o,--output", output,
                   "the printer stream's file, or with --impose-booklet the booklet's; - writes standard output")
        ->capture_default_str();
    app.add_option("--preview", preview, "render each page into DIR/page-<n>.png with Ghostscript");
    app.add_flag("--trace", trace, "print the calls to the plug-in on standard error");
    devmodeOption->excludes(documentOption)->excludes(sampleOption);
    capabilitiesOption->excludes(documentOption)->excludes(sampleOption);
    bookletOption->excludes(documentOption)->excludes(sampleOption);
    app.footer("Without a document it plays the driver-level sequence (load, class factory, GetInfo, "
               "PublishDriverInterface, EnableDriver, DisableDriver, Release, DllCanUnloadNow, unload), with "
               "--settings also the job's DEVMODE, with --capabilities the device's answers. With a document or "
               "--sample it prints: a one-line summary goes to standard error. --impose-booklet runs the booklet "
               "imposition alone on a file.\n\n"
               "Exit status:\n"
               "  0  done\n"
               "  1  the plug-in cannot be loaded or answered a step as the core driver does not allow\n"
               "  2  usage error\n"
               "  3  renps-print failed itself\n"
               "  4  an input cannot be used (printer definition, settings, document, output)\n"
               "  5  the job was aborted: its output was refused\n"
               "  6  the pages could not be rendered (the printer stream was written)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with status 0.
        return app.exit(e) == 0 ? kDone : kUsage;
    }

    if (!bookletInput.empty()) {
        try {
            const int pages = host::ImposeBookletFile(bookletInput, output, std::cin, std::cout);
            if (!quiet)
                std::cerr << "renps-print: imposed " << pages << " pages as a booklet\n";
            return kDone;
        } catch (const host::InputError& e) {
            std::cerr << "renps-print: " << e.what() << '\n';
            return kBadInput;
        } catch (const host::HostError& e) {
            std::cerr << "renps-print: " << e.what() << '\n';
            return kPluginFault;
        } catch (const std::exception& e) {
            std::cerr << "renps-print: unexpected failure: " << e.what() << '\n';
            return kUnexpected;
        }
    }

    const bool printing = !document.empty() || samplePages > 0;
    if (!printing && (output != "-" || !preview.empty())) {
        std::cerr << "renps-print: --output and --preview need a document or --sample\n";
        return kUsage;
    }
    // The progress line is cleared before anything else is said.
    bool progressShown = false;
    auto endProgress = [&] {
        if (progressShown)
            std::cerr << "\r\033[K";
        progressShown = false;
    };
    host::Trace calls;
    if (printing) {
        if (trace)
            calls.SetEcho(&std::cerr);
        else
            calls.SetRecording(false);
    } else if (!quiet) {
        calls.SetEcho(&std::cout);
    }
    try {
        if (!state.empty())
            platform::SetStateDirectory(state);
        // Made on first use; said here, by its name, when that cannot be.
        host::RequireFolder(platform::StateDirectory(), "the state folder");
        if (printing) {
            if (output == "-" && isatty(STDOUT_FILENO))
                throw host::InputError("the printer stream is binary: name a file with -o, or send standard output "
                                       "to a file or a pipe");
            host::PrintRequest request;
            request.pluginPath = plugin;
            request.printerDefinition = printerDefinition;
            request.settingsFile = settings;
            request.document = document;
            request.samplePages = samplePages;
            request.output = output;
            request.previewFolder = preview;
            // A progress line on a terminal, unless the trace writes there.
            const bool showProgress = !quiet && !trace && isatty(STDERR_FILENO);
            const host::PrintOutcome outcome =
                host::PrintCommand::Run(request, calls, std::cout, [&](int page, int pages) {
                    if (!showProgress)
                        return;
                    std::cerr << "\rrenps-print: page " << page << " of " << pages << std::flush;
                    progressShown = true;
                });
            endProgress();
            if (!quiet)
                std::cerr << "renps-print: " << host::PrintCommand::Summary(outcome) << '\n';
            return kDone;
        }
        host::DriverSession session(plugin, calls,
                                    printerDefinition.empty() ? host::CoreDevmode::PostScriptCoreFeatures()
                                                              : host::CoreFeaturesOfDefinition(printerDefinition));
        if (capabilities) {
            host::DeviceCapabilitiesTable::RunSession(session, printerDefinition).Print(std::cout);
        } else if (settings.empty()) {
            session.RunDriverLifecycle();
        } else {
            const std::vector<std::uint8_t> devmode =
                host::JobSettings::RunSession(session, printerDefinition, settings, devmodeOut);
            if (!quiet)
                std::cout << "renps-print: the job's DEVMODE holds " << devmode.size() << " bytes\n";
        }
    } catch (const host::InputError& e) {
        endProgress();
        std::cerr << "renps-print: " << e.what() << '\n';
        return kBadInput;
    } catch (const host::JobAborted& e) {
        endProgress();
        std::cerr << "renps-print: " << e.what() << '\n';
        return kAborted;
    } catch (const host::PreviewFailed& e) {
        endProgress();
        std::cerr << "renps-print: " << e.what() << '\n';
        return kPreviewFailed;
    } catch (const host::HostError& e) {
        endProgress();
        std::cerr << "renps-print: " << e.what() << '\n';
        return kPluginFault;
    } catch (const std::exception& e) {
        endProgress();
        std::cerr << "renps-print: unexpected failure: " << e.what() << '\n';
        return kUnexpected;
    }
    if (!quiet)
        std::cout << "renps-print: the plug-in answered every step as the core driver requires\n";
    return kDone;
}
