// renps-print: the simulated PostScript core driver on the command line.
// Exit status: 0 every step answered as required, 1 a step did not, 2 a usage error, 3 a failure
// of the host itself.
#include "host/CoreFeatures.h"
#include "host/DeviceCapabilitiesTable.h"
#include "host/DriverSession.h"
#include "host/ImposeBooklet.h"
#include "host/JobSettings.h"
#include "host/OutsideInput.h"

#include "platform/State.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"renps-print: drives the PostScript rendering plug-in as the Windows PostScript printer driver "
                 "does, and shows what it answered."};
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
    app.add_option("--devmode-out", devmodeOut, "write the job's DEVMODE to this file")->needs("--settings");
    bool capabilities = false;
    app.add_flag("--capabilities", capabilities,
                 "print what the printer's device can do, as the plug-in answers DeviceCapabilities: its papers, "
                 "resolutions and bins")
        ->needs(definitionOption)
        ->excludes("--settings");
    std::string bookletInput;
    std::string bookletOutput;
    auto* bookletOption =
        app.add_option("--impose-booklet", bookletInput,
                       "impose this DSC PostScript file as a booklet, as the plug-in does a booklet job, and write "
                       "it to -o (\"-\": standard input)")
            ->excludes(definitionOption);
    app.add_option("-o,--output", bookletOutput, "the booklet's file (\"-\": standard output)")
        ->needs(bookletOption);
    bookletOption->needs("--output");
    app.footer("Plays the driver-level sequence: load, class factory, GetInfo, PublishDriverInterface, "
               "EnableDriver, DisableDriver, Release, DllCanUnloadNow, unload. Printing a document is not "
               "available yet.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with status 0; a usage error is status 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (!bookletInput.empty()) {
        try {
            const int pages = host::ImposeBookletFile(bookletInput, bookletOutput, std::cin, std::cout);
            if (!quiet)
                std::cerr << "renps-print: imposed " << pages << " pages as a booklet\n";
            return 0;
        } catch (const host::HostError& e) {
            std::cerr << "renps-print: " << e.what() << '\n';
            return 1;
        } catch (const std::exception& e) {
            std::cerr << "renps-print: unexpected failure: " << e.what() << '\n';
            return 3;
        }
    }

    host::Trace trace;
    if (!quiet)
        trace.SetEcho(&std::cout);
    try {
        if (!state.empty())
            platform::SetStateDirectory(state);
        // Made on first use; said here, by its name, when that cannot be.
        host::RequireFolder(platform::StateDirectory(), "the state folder");
        host::DriverSession session(plugin, trace,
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
    } catch (const host::HostError& e) {
        std::cerr << "renps-print: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "renps-print: unexpected failure: " << e.what() << '\n';
        return 3;
    }
    if (!quiet)
        std::cout << "renps-print: the plug-in answered every step as the core driver requires\n";
    return 0;
}
