#include "host/JobSettings.h"

#include "host/CoreFeatures.h"
#include "host/FaxClient.h"
#include "host/JobDevmode.h"
#include "host/OutsideInput.h"
#include "host/PluginModule.h"
#include "host/PrinterInstaller.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"

#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/DataModelServices.h"
#include "t2util/DataModelIds.h"
#include "t2util/FeatureId.h"
#include "t2util/FeatureIdWithContext.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"
#include "t2util/ValueId.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// The job entries of a settings file: what the application hands the job, beside its settings.
constexpr std::string_view kClientJobData = "CLIENT_JOB_DATA";
constexpr std::string_view kWatermark = "WATERMARK";
constexpr std::string_view kWatermarkPages = "WATERMARK_PAGES";

const AttributeBytesFeatureId FEAT_PAGES_PER_SHEET_ID{FeatureId(DataModelIds::FEAT_PAGES_PER_SHEET)};

// The core's "%PagePerSheet" option for the plug-in's pages per sheet; null for one page (or none given).
const char* CorePagesPerSheet(DataModelIds::tagValueEnum value)
{
    switch (value) {
        case DataModelIds::VAL_NUP_2:
            return "2";
        case DataModelIds::VAL_NUP_4:
            return "4";
        case DataModelIds::VAL_NUP_6:
            return "6";
        case DataModelIds::VAL_NUP_9:
            return "9";
        case DataModelIds::VAL_NUP_16:
            return "16";
        default:
            return nullptr;
    }
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<int> Number(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A whole number of 32 bits, with an optional sign.
std::optional<std::int32_t> WholeNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<FeatureId> FeatureOf(std::string_view text)
{
    if (const auto number = Number(text)) {
        const FeatureId feature(*number);
        return feature.DoesFeatureIdExist() ? std::optional<FeatureId>(feature) : std::nullopt;
    }
    return FeatureId::FromEnumName(CXString::FromAscii(text));
}

std::optional<ValueId> ValueOf(std::string_view text)
{
    if (const auto number = Number(text)) {
        const ValueId value(*number);
        return value.DoesValueIdExist() ? std::optional<ValueId>(value) : std::nullopt;
    }
    return ValueId::FromEnumName(CXString::FromAscii(text));
}

std::string NameOf(const FeatureId& feature)
{
    const CXString name = feature.GetEnumName();
    return name.IsEmpty() ? std::to_string(feature.GetNumber()) : name.ToUtf8();
}

// A text setting: to the end of the line, or in double quotes (to keep blanks at its ends, or to be
// empty), where \" and \\ stand for themselves.
std::string TextOf(std::string_view text, const std::string& where)
{
    if (text.empty() || text.front() != '"')
        return std::string(text);
    if (text.size() < 2 || text.back() != '"')
        throw InputError(where + "the text's closing '\"' is missing");
    std::string unquoted;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"')
            throw InputError(where + "a '\"' inside quotes is written \\\"");
        if (inner[i] != '\\') {
            unquoted += inner[i];
            continue;
        }
        if (i + 1 == inner.size() || (inner[i + 1] != '"' && inner[i + 1] != '\\'))
            throw InputError(where + "in quotes only \\\" and \\\\ are escapes");
        unquoted += inner[++i];
    }
    return unquoted;
}

// Reads the value as the feature's type asks and stores it.
void SetValue(AttributeBytesIndexedList& settings, const FeatureId& feature, FeatureType type,
              std::string_view valueText, const std::string& where)
{
    const AttributeBytesFeatureId id(feature);
    const std::string name = NameOf(feature);
    switch (type) {
        case FeatureType::None:  // a feature the data model lacks: an option value, as it always was
        case FeatureType::Option: {
            const auto value = ValueOf(valueText);
            if (!value)
                throw InputError(where + "unknown value " + Quoted(valueText));
            const FeatureId owner = value->GetFeature();
            if (owner != FeatureId() && owner != feature)
                throw InputError(where + "the value " + value->GetEnumName().ToUtf8() + " belongs to " + NameOf(owner) +
                                ", not to " + name);
            settings.SetOptionValue(id, value->GetValueEnum());
            return;
        }
        case FeatureType::Integer: {
            const auto number = WholeNumber(valueText);
            if (!number)
                throw InputError(where + name + " takes a whole number from -2147483648 to 2147483647, not " +
                                Quoted(valueText));
            settings.SetIntegerValue(id, *number);
            return;
        }
        case FeatureType::Boolean:
            if (valueText != "true" && valueText != "false")
                throw InputError(where + name + " takes true or false, not " + Quoted(valueText));
            settings.SetBooleanValue(id, valueText == "true");
            return;
        case FeatureType::String:
        case FeatureType::Bytes: {
            const std::string text = TextOf(valueText, where + name + ": ");
            if (!IsUtf8(text))
                throw InputError(where + name + ": the text " + Quoted(text) + " is not UTF-8");
            if (type == FeatureType::String) {
                settings.SetStringValue(id, CXString::FromMultiByte(text, 65001));
                return;
            }
            for (const char c : text)
                if (static_cast<unsigned char>(c) > 0x7F)
                    throw InputError(where + name + " takes ASCII characters only, not " + Quoted(text));
            settings.SetDataBlobValue(id, ByteBuffer(text.data(), text.size()));
            return;
        }
        case FeatureType::ListOfValues: {
            // A list of option values, separated by commas.
            std::vector<AttributeBytesValue> items;
            std::string_view rest = valueText;
            while (true) {
                const std::size_t comma = rest.find(',');
                const std::string_view itemText = Trim(rest.substr(0, comma));
                const auto value = ValueOf(itemText);
                if (!value)
                    throw InputError(where + name + " takes option values separated by commas; unknown value " +
                                     Quoted(itemText));
                const FeatureId owner = value->GetFeature();
                if (owner != FeatureId() && owner != feature)
                    throw InputError(where + "the value " + value->GetEnumName().ToUtf8() + " belongs to " +
                                     NameOf(owner) + ", not to " + name);
                items.push_back(AttributeBytesValue::FromOption(value->GetValueEnum()));
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
            settings.SetIndexedCollection(id, std::move(items));
            return;
        }
        default:
            throw InputError(where + name + " is a " + CXString(GetFeatureTypeName(type)).ToUtf8() +
                            " feature; a settings file gives option values, lists of them, whole numbers, true or "
                            "false, and texts");
    }
}

// The data-model library and one model read from a file, kept for the feature types it answers.
class LoadedDataModel {
public:
    explicit LoadedDataModel(const std::string& file)
    {
        library_ = LoadLibraryA(kDataModelLibraryFile);
        if (library_ == nullptr)
            throw HostError(std::string("cannot load the data-model library ") + kDataModelLibraryFile + ": " +
                            platform::LastLoaderError());
        try {
            const auto entry =
                reinterpret_cast<PFN_GetDataModelLibrary>(GetProcAddress(library_, kDataModelLibraryEntry));
            if (entry == nullptr || entry()->GetInterfaceVersion() != kDataModelLibraryVersion)
                throw HostError(std::string("the data-model library ") + kDataModelLibraryFile +
                                " does not serve this host");
            model_ = entry()->Models().CreateDataModelManager(
                DataModelCodes::SETTINGS_SCOPE_DOCUMENT, CXString::FromMultiByte(platform::WindowsPath(file), 65001),
                nullptr, nullptr, false, false);
            model_->PopulateFromSourceData({});
        } catch (const TalvoException& fault) {
            Release();
            throw InputError("the data model " + Quoted(file) + " cannot be read: " + fault.GetMessage().ToUtf8());
        } catch (...) {
            Release();
            throw;
        }
    }
    ~LoadedDataModel() { Release(); }
    LoadedDataModel(const LoadedDataModel&) = delete;
    LoadedDataModel& operator=(const LoadedDataModel&) = delete;

    FeatureType TypeOf(const FeatureId& feature) const
    {
        return model_->GetFeatureServices().GetCapabilitiesNode(FeatureIdWithContext(feature)).GetFeatureType();
    }

private:
    void Release()
    {
        model_.reset();  // the model's code lies in the library
        if (library_ != nullptr)
            FreeLibrary(library_);
        library_ = nullptr;
    }

    HMODULE library_ = nullptr;
    std::unique_ptr<DataModelManager> model_;
};

}  // namespace

AttributeBytesIndexedList JobSettings::Parse(const std::string& text, const std::string& sourceName,
                                             const FeatureTypes& types, JobEntries* entries)
{
    JobEntries job;
    std::map<std::string, int> entryLine;  // job entry to the line that gave it
    AttributeBytesIndexedList settings;
    std::map<int, int> lineOf;  // feature number to the line that gave it
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string where = Printable(sourceName) + ":" + std::to_string(number) + ": ";
        const std::string_view content = Trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        for (const char c : content)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                throw InputError(where + "the line holds the control byte " + Printable(std::string_view(&c, 1)));
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            throw InputError(where + "expected \"FEATURE = VALUE\", found " + Quoted(content));
        const std::string_view featureText = Trim(content.substr(0, equals));
        const std::string_view valueText = Trim(content.substr(equals + 1));
        // The fax client's lines are no settings of the job's DEVMODE (FaxClient reads them).
        if (FaxClient::IsFaxSetting(featureText))
            continue;
        if (featureText == kClientJobData || featureText == kWatermark || featureText == kWatermarkPages) {
            const auto [first, isNew] = entryLine.emplace(std::string(featureText), number);
            if (!isNew)
                throw InputError(where + std::string(featureText) + " is given twice; first on line " +
                                std::to_string(first->second));
            if (featureText == kWatermarkPages) {
                if (valueText != "every" && valueText != "first")
                    throw InputError(where + std::string(kWatermarkPages) + " takes every or first, not " +
                                    Quoted(valueText));
                job.watermarkFirstPageOnly = valueText == "first";
                continue;
            }
            const std::string value = TextOf(valueText, where + std::string(featureText) + ": ");
            if (!IsUtf8(value))
                throw InputError(where + std::string(featureText) + ": the text " + Quoted(value) + " is not UTF-8");
            const CXString converted = CXString::FromMultiByte(value, 65001);
            const std::u16string utf16(converted.c_str(), static_cast<std::size_t>(converted.GetLength()));
            if (featureText == kClientJobData) {
                job.clientJobData = utf16;
            } else {
                if (utf16.empty())
                    throw InputError(where + std::string(kWatermark) + " takes a text that is not empty");
                job.watermark = utf16;
            }
            continue;
        }
        const auto feature = FeatureOf(featureText);
        if (!feature)
            throw InputError(where + "unknown feature " + Quoted(featureText));
        const auto [first, isNew] = lineOf.emplace(feature->GetNumber(), number);
        if (!isNew)
            throw InputError(where + NameOf(*feature) + " is given twice; first on line " +
                            std::to_string(first->second));
        SetValue(settings, *feature, types ? types(*feature) : FeatureType::None, valueText, where);
    }
    if (job.watermarkFirstPageOnly && !job.watermark)
        throw InputError(Printable(sourceName) + ":" + std::to_string(entryLine[std::string(kWatermarkPages)]) + ": " +
                         std::string(kWatermarkPages) + " without a " + std::string(kWatermark));
    // A chosen watermark is recorded in the job's settings, as the user interface records it.
    if (job.watermark && lineOf.count(DataModelIds::FEAT_WATERMARK) == 0)
        settings.SetNewValueId(AttributeBytesFeatureId(FeatureId(DataModelIds::FEAT_WATERMARK)),
                               static_cast<DataModelIds::tagValueEnum>(1), CXString(u"1"));
    if (entries != nullptr)
        *entries = job;
    return settings;
}

std::string JobSettings::ReadFile(const std::string& path)
{
    RefuseNul(path, "the settings file");
    const std::string named = "the settings file " + Quoted(path);
    // Not blocking on open: a pipe or a device is found out by its type below instead of waited for.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw InputError(named + (error == ENOENT ? std::string(" does not exist")
                                                 : " cannot be opened: " + std::string(std::strerror(error))));
    }
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw InputError(named + " is not a file");
    const auto tooLarge = [&](std::uintmax_t size) {
        return InputError(named + " holds " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(kLargestFile) + " (1 MiB) allowed");
    };
    if (static_cast<std::uintmax_t>(status.st_size) > kLargestFile)
        throw tooLarge(static_cast<std::uintmax_t>(status.st_size));
    // Read to the end rather than to the size: the file may grow meanwhile, and then the cap holds.
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw InputError("cannot read " + named + ": " + std::strerror(errno));
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kLargestFile)
            throw tooLarge(text.size());
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        text.erase(0, kByteOrderMark.size());
    return text;
}

AttributeBytesIndexedList JobSettings::ParseFile(const std::string& path, const FeatureTypes& types)
{
    return Parse(ReadFile(path), path, types);
}

JobSettings::FeatureTypes JobSettings::DataModelTypes(const std::string& dataModelFile)
{
    RefuseNul(dataModelFile, "the data-model file");
    const auto model = std::make_shared<const LoadedDataModel>(dataModelFile);
    return [model](const FeatureId& feature) { return model->TypeOf(feature); };
}

void JobSettings::Write(DEVMODEW* devmode, std::size_t length, const AttributeBytesIndexedList& settings)
{
    PersistentAttributes attributes;
    attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(),
                                                 settings.ExportToRawList());
    XDevmode writer(devmode, length, false);
    if (writer.GetOemDevmode() == nullptr)
        throw InputError("the DEVMODE has no private part of the plug-in to hold the settings");
    if (!writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, attributes.GetPersistentAttributesState()))
        throw InputError("the settings do not fit the plug-in's private DEVMODE part");
}

AttributeBytesIndexedList JobSettings::Read(DEVMODEW* devmode, std::size_t length)
{
    XDevmode reader(devmode, length, false);
    return reader.GetDocPropAttributeBytesIndexedList();
}

JobSettings::PreparedJob JobSettings::PrepareJob(IPrintOemPS2& plugin, const std::string& definitionFolder,
                                                 const std::string& settingsPath)
{
    // The file first; its settings are read against the staged data model before the install
    // commits, so a bad file leaves nothing installed.
    const std::optional<std::string> text =
        settingsPath.empty() ? std::nullopt : std::optional<std::string>(ReadFile(settingsPath));
    const CoreDevmode core(CoreFeaturesOfDefinition(definitionFolder));
    AttributeBytesIndexedList settings;
    JobEntries entries;
    const auto readSettings = [&](const PrinterInstaller::Staged& staged) {
        if (!text)
            return;
        FeatureTypes types;
        if (!staged.dataModelFile.empty()) {
            try {
                types = DataModelTypes((std::filesystem::path(staged.folder) / staged.dataModelFile).string());
            } catch (const HostError& fault) {
                throw InputError("printer definition " + definitionFolder + ": its data-model file " +
                                 Quoted(staged.dataModelFile) + ": " + fault.what());
            }
        }
        settings = Parse(*text, settingsPath, types, &entries);
    };
    const PrinterInstaller::Installed installed = PrinterInstaller::Install(definitionFolder, {}, readSettings);
    std::u16string name = installed.printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw HostError("the installed printer " + Quoted(CXString(installed.printerName).ToUtf8()) +
                        " cannot be opened (error " + std::to_string(GetLastError()) + ")");
    try {
        JobDevmode job(plugin, printer, core, name);
        // The printer's user interface keeps the job's settings in the DEVMODE: the file's, or, without
        // one, none beyond the data model's defaults (when the plug-in has a part to hold them).
        if (text || XDevmode(job.Devmode(), job.Bytes().size(), false).GetOemDevmode() != nullptr)
            Write(job.Devmode(), job.Bytes().size(), settings);
        // The user interface keeps the core's pages per sheet with the plug-in's.
        if (const char* option = CorePagesPerSheet(settings.GetOptionValue(FEAT_PAGES_PER_SHEET_ID))) {
            if (core.SetOption(job.Bytes().data(), job.Bytes().size(), "%PagePerSheet", option) != S_OK)
                throw InputError(Printable(settingsPath) + ": " + option + " pages per sheet: the printer's core " +
                                 "lays out no such \"%PagePerSheet\" (printer definition " + definitionFolder + ")");
        }
        ClosePrinter(printer);
        return {installed.printerName, job.Bytes(), job.PluginPartOffset(), entries};
    } catch (...) {
        ClosePrinter(printer);
        throw;
    }
}

std::vector<std::uint8_t> JobSettings::BuildJobDevmode(IPrintOemPS2& plugin, const std::string& definitionFolder,
                                                       const std::string& settingsPath)
{
    return PrepareJob(plugin, definitionFolder, settingsPath).devmode;
}

std::vector<std::uint8_t> JobSettings::MergeJobDevmode(IPrintOemPS2& plugin, const CoreDevmode& core,
                                                       const PreparedJob& job)
{
    HANDLE printer = nullptr;
    std::u16string name = job.printerName;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw HostError("the printer " + Quoted(CXString(job.printerName).ToUtf8()) + " cannot be opened (error " +
                        std::to_string(GetLastError()) + ")");
    try {
        JobDevmode merged(plugin, printer, core, name, job.devmode.data() + job.pluginPartOffset,
                          job.devmode.size() - job.pluginPartOffset);
        ClosePrinter(printer);
        printer = nullptr;
        if (merged.Bytes().size() != job.devmode.size() || merged.PluginPartOffset() != job.pluginPartOffset)
            throw HostError("the plug-in's DEVMODE part changed its size between two DevMode requests");
        // The public part and the core's as the application gave them; the plug-in's as merged.
        std::vector<std::uint8_t> devmode = merged.Bytes();
        std::copy(job.devmode.begin(), job.devmode.begin() + static_cast<std::ptrdiff_t>(job.pluginPartOffset),
                  devmode.begin());
        return devmode;
    } catch (...) {
        if (printer != nullptr)
            ClosePrinter(printer);
        throw;
    }
}

std::vector<std::uint8_t> JobSettings::RunSession(DriverSession& session, const std::string& definitionFolder,
                                                  const std::string& settingsPath, const std::string& devmodeOut)
{
    RefuseNul(devmodeOut, "the DEVMODE file");
    session.Load();
    session.CreatePlugin();
    session.QueryInfo();
    session.PublishInterfaces();
    session.EnableDriver();
    std::vector<std::uint8_t> devmode = BuildJobDevmode(*session.Plugin(), definitionFolder, settingsPath);
    if (!devmodeOut.empty()) {
        std::ofstream out(devmodeOut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
        if (!out)
            throw InputError("cannot write the DEVMODE to " + Quoted(devmodeOut));
    }
    session.DisableDriver();
    session.ReleasePlugin();
    session.Unload();
    return devmode;
}

}  // namespace host
