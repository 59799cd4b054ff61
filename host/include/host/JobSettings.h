// JobSettings: a job's settings as text, one "FEAT_NAME = VALUE" a line (docs/job-settings.md):
// option values, whole numbers, true or false, and texts, each as the printer's data model types the
// feature. They are written into and read back from the plug-in's private DEVMODE part through the
// plug-in's settings writer, as the printer's user interface writes them for an application.
#pragma once

#include "host/DriverSession.h"

#include "t2core/FeatureType.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/FeatureId.h"

#include "platform/DevMode.h"
#include "platform/PrintOem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What an application hands a job beside its settings, given in a settings file by the entries
// CLIENT_JOB_DATA, WATERMARK and WATERMARK_PAGES (docs/job-settings.md).
struct JobEntries {
    std::u16string clientJobData;             // the job's parameter list; empty: none
    std::optional<std::u16string> watermark;  // the watermark's text
    bool watermarkFirstPageOnly = false;
};

class JobSettings {
public:
    // The type of a feature's values as the printer's data model has it; FeatureType::None for a
    // feature the model lacks.
    using FeatureTypes = std::function<FeatureType(const FeatureId& feature)>;

    // The largest settings file read, in bytes (1 MiB).
    static constexpr std::uintmax_t kLargestFile = 1024 * 1024;

    // The settings of the text, each value read as types says its feature's type is; without types,
    // and for a feature they answer FeatureType::None for, a value is an option value. A line that is
    // not "feature = value", names a feature or value that does not exist, a value of another feature
    // or of the wrong type, or a feature given before, throws HostError naming the source and the line.
    // The job entries are checked as well and, when entries is given, answered there; a watermark
    // sets FEAT_WATERMARK (a run-time value "1") unless the file gives that feature.
    static AttributeBytesIndexedList Parse(const std::string& text, const std::string& sourceName,
                                           const FeatureTypes& types = {}, JobEntries* entries = nullptr);
    // The text of a settings file, less a UTF-8 byte order mark. A path holding a NUL, a file that is
    // missing, not a regular file, larger than kLargestFile or unreadable throws HostError naming it.
    static std::string ReadFile(const std::string& path);
    // Parse of ReadFile(path).
    static AttributeBytesIndexedList ParseFile(const std::string& path, const FeatureTypes& types = {});
    // The feature types of the data model in a data-model file (POSIX path), read by the data-model
    // library (t2coreQK.dll, loaded from beside the platform and kept while the answer lives). A file
    // the library cannot read throws HostError with the library's message.
    static FeatureTypes DataModelTypes(const std::string& dataModelFile);

    // Stores the settings as the job's document settings in the plug-in's part of the DEVMODE in a
    // buffer of length bytes; throws HostError when the DEVMODE has no such part or they do not fit.
    static void Write(DEVMODEW* devmode, std::size_t length, const AttributeBytesIndexedList& settings);
    // The job's document settings as the plug-in reads them from the DEVMODE.
    static AttributeBytesIndexedList Read(DEVMODEW* devmode, std::size_t length);

    // The job's DEVMODE for the printer of a definition folder (installed into the current state
    // folder), built with the plug-in's DEVMODE requests, with the settings file written into it. The
    // settings are read against the definition's data model before the install commits, so a bad
    // settings file leaves nothing installed.
    static std::vector<std::uint8_t> BuildJobDevmode(IPrintOemPS2& plugin, const std::string& definitionFolder,
                                                     const std::string& settingsPath);

    // A printer installed for a job and the job's DEVMODE as the application hands it over.
    struct PreparedJob {
        std::u16string printerName;
        std::vector<std::uint8_t> devmode;
        std::size_t pluginPartOffset = 0;  // where the plug-in's part starts
        JobEntries entries;                // the settings file's job entries
    };
    // BuildJobDevmode, also answering the printer; an empty settings path writes no settings (the
    // plug-in's defaults).
    static PreparedJob PrepareJob(IPrintOemPS2& plugin, const std::string& definitionFolder,
                                  const std::string& settingsPath);
    // The DEVMODE the core driver works with: a fresh DEVMODE of the printer (DevMode size and
    // default) with the application's plug-in part merged into it (DevMode merge), and the public
    // and core parts the application gave.
    static std::vector<std::uint8_t> MergeJobDevmode(IPrintOemPS2& plugin, const CoreDevmode& core,
                                                     const PreparedJob& job);

    // The whole session renps-print plays for a job's settings: the driver set-up, the job's
    // DEVMODE (BuildJobDevmode), written to devmodeOut when that is not empty, and the tear-down.
    // Answers the DEVMODE; a failed step throws HostError, and so does a path holding a NUL.
    static std::vector<std::uint8_t> RunSession(DriverSession& session, const std::string& definitionFolder,
                                                const std::string& settingsPath, const std::string& devmodeOut);
};

}  // namespace host
