#include "host/PrinterInstaller.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/CXString.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/JsonAttributeBytes.h"
#include "t2util/JsonFault.h"
#include "t2util/JsonNode.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/ProductDataFile.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/State.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFormatVersion = 1;
constexpr const char16_t* kCapabilityValue = u"XDriverCapability";

std::u16string Utf16(const std::string& utf8)
{
    return CXString::FromMultiByte(utf8, 65001).str();
}

std::vector<BYTE> Bytes(const ByteBuffer& buffer)
{
    return std::vector<BYTE>(buffer.data(), buffer.data() + buffer.size());
}

std::vector<BYTE> Dword(std::uint32_t value)
{
    std::vector<BYTE> bytes(4);
    LittleEndian::WriteU32(bytes.data(), bytes.size(), 0, value);
    return bytes;
}

std::vector<BYTE> Qword(std::uint64_t value)
{
    std::vector<BYTE> bytes(8);
    LittleEndian::WriteU64(bytes.data(), bytes.size(), 0, value);
    return bytes;
}

std::string OptionalString(const JsonNode& object, const std::string& name)
{
    const auto member = object.OptionalMember(name);
    return member ? member->AsString() : std::string();
}

// A file name as the spooler keeps it: no folder, nothing that leads elsewhere, none of the
// characters Windows refuses in a file name (control characters among them, NUL the first).
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:|*?\"<>") != std::string::npos)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

std::string PlainFileName(const JsonNode& node, const std::string& name)
{
    if (!IsPlainFileName(name))
        node.Fail(Quoted(name) + " is not a plain file name");
    return name;
}

// A definition file: relative to the definition folder.
fs::path DefinitionFile(const JsonNode& node, const fs::path& folder)
{
    const std::string relative = node.AsString();
    if (relative.empty() || fs::path(relative).is_absolute() || relative.find('\0') != std::string::npos)
        node.Fail(Quoted(relative) + " is not a path relative to the definition folder");
    const fs::path file = (folder / relative).lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        node.Fail("the file " + Printable(file.string()) + " does not exist");
    return file;
}

std::uint64_t NumberOrHex(const JsonNode& node)
{
    if (!node.IsString())
        return static_cast<std::uint64_t>(node.AsInteger(0, std::numeric_limits<std::int64_t>::max()));
    const std::string text = node.AsString();
    if (text.size() < 3 || text.size() > 18 || text.compare(0, 2, "0x") != 0 ||
        text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        node.Fail(Quoted(text) + " is not a hexadecimal number such as \"0x807C0\"");
    return std::stoull(text.substr(2), nullptr, 16);
}

// "5.1.0.12": four parts of 16 bits, the first the most significant.
std::uint64_t DriverVersion(const JsonNode& node)
{
    const std::string text = node.AsString();
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('.', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::uint64_t version = 0;
    for (const std::string& part : parts) {
        if (parts.size() != 4 || part.empty() || part.size() > 5 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoul(part) > 0xFFFF)
            node.Fail(Quoted(text) + " is not a version of four numbers 0 to 65535 such as \"5.1.0.12\"");
        version = (version << 16) | std::stoul(part);
    }
    return version;
}

platform::PrinterDataValue ReadPrinterData(const JsonNode& node)
{
    node.AllowOnly({"key", "name", "dword", "qword", "string", "multiString", "binary"});
    platform::PrinterDataValue value;
    if (const auto key = node.OptionalMember("key"))
        value.key = Utf16(key->AsString());
    value.name = Utf16(node.Member("name").AsString());
    int kinds = 0;
    if (const auto dword = node.OptionalMember("dword")) {
        value.type = REG_DWORD;
        const std::uint64_t number = NumberOrHex(*dword);
        if (number > 0xFFFFFFFFu)
            dword->Fail("the number does not fit 32 bits");
        value.data = Dword(static_cast<std::uint32_t>(number));
        ++kinds;
    }
    if (const auto qword = node.OptionalMember("qword")) {
        value.type = REG_QWORD;
        value.data = Qword(NumberOrHex(*qword));
        ++kinds;
    }
    if (const auto text = node.OptionalMember("string")) {
        value.type = REG_SZ;
        value.data = Bytes(ByteBuffer::createFromStringValue(text->AsText()));
        ++kinds;
    }
    if (const auto texts = node.OptionalMember("multiString")) {
        value.type = REG_MULTI_SZ;
        for (const JsonNode& element : texts->Elements()) {
            const CXString text = element.AsText();
            if (text.IsEmpty())
                element.Fail("a text of a multi-string cannot be empty");
            const std::vector<BYTE> bytes = Bytes(ByteBuffer::createFromStringValue(text));
            value.data.insert(value.data.end(), bytes.begin(), bytes.end());
        }
        value.data.push_back(0);
        value.data.push_back(0);
        ++kinds;
    }
    if (const auto binary = node.OptionalMember("binary")) {
        value.type = REG_BINARY;
        const std::string hex = binary->AsString();
        if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            binary->Fail("binary data is two hexadecimal digits per byte");
        for (std::size_t i = 0; i < hex.size(); i += 2)
            value.data.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        ++kinds;
    }
    if (kinds != 1)
        node.Fail("printer data has exactly one of \"dword\", \"qword\", \"string\", \"multiString\", \"binary\"");
    return value;
}

// The product's ini file: its id and its margin tables.
std::string ProductIni(const ProductDataFile& product)
{
    std::string text = "[Product]\r\nUniqueId=" + product.GetPrinterProductUniqueId().ToUtf8() + "\r\n";
    for (const auto& [section, lines] : product.GetMarginTables()) {
        text += "\r\n[" + section + "]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
    }
    return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (suffix.size() > text.size())
        return false;
    return CXString::FromMultiByte(text.substr(text.size() - suffix.size()), 65001)
               .CompareNoCase(CXString::FromMultiByte(suffix, 65001)) == 0;
}

// The spooler's driver folder (its "3" is where driver files lie), made when missing.
fs::path DriverDirectory()
{
    char folder[MAX_PATH * 4] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        throw HostError("the spooler's driver folder " + Quoted(platform::StateDirectory() + "/spool/drivers/x64") +
                        " cannot be made (error " + std::to_string(GetLastError()) + ")");
    return platform::PosixPath(folder);
}

// A form the definition adds to the spooler's forms database; sizes in thousandths of a millimetre.
struct FormDefinition {
    std::u16string name;
    LONG width = 0;
    LONG length = 0;
    RECTL area = {};
};

FormDefinition ReadForm(const JsonNode& node)
{
    node.AllowOnly({"name", "width", "length", "imageableArea"});
    constexpr std::int64_t kLargest = std::numeric_limits<LONG>::max();
    FormDefinition form;
    const JsonNode name = node.Member("name");
    form.name = name.AsText().str();
    if (form.name.empty())
        name.Fail("a form's name cannot be empty");
    // The spooler takes names as Windows strings, which a NUL would end early.
    if (form.name.find(u'\0') != std::u16string::npos)
        name.Fail("a form's name cannot hold a NUL");
    form.width = static_cast<LONG>(node.Member("width").AsInteger(1, kLargest));
    form.length = static_cast<LONG>(node.Member("length").AsInteger(1, kLargest));
    form.area = {0, 0, form.width, form.length};
    if (const auto area = node.OptionalMember("imageableArea")) {
        area->AllowOnly({"left", "top", "right", "bottom"});
        form.area.left = static_cast<LONG>(area->Member("left").AsInteger(0, kLargest));
        form.area.top = static_cast<LONG>(area->Member("top").AsInteger(0, kLargest));
        form.area.right = static_cast<LONG>(area->Member("right").AsInteger(0, kLargest));
        form.area.bottom = static_cast<LONG>(area->Member("bottom").AsInteger(0, kLargest));
        if (form.area.left >= form.area.right || form.area.top >= form.area.bottom || form.area.right > form.width ||
            form.area.bottom > form.length)
            area->Fail("the imageable area " + std::to_string(form.area.left) + ", " + std::to_string(form.area.top) +
                       ", " + std::to_string(form.area.right) + ", " + std::to_string(form.area.bottom) +
                       " is empty or does not lie inside the form of " + std::to_string(form.width) + " x " +
                       std::to_string(form.length));
    }
    return form;
}

// Everything a definition says, read and checked.
struct Definition {
    platform::PrinterDriverInstallation driver;
    platform::PrinterInstallation printer;
    std::vector<std::pair<std::string, fs::path>> files;         // installed name, source
    std::vector<std::pair<std::string, std::string>> generated;  // installed name, contents
    std::optional<std::uint64_t> capability;
    std::optional<AttributeBytesIndexedList> deviceSettings;
    std::vector<FormDefinition> forms;
    std::string dataModelFile;  // installed name; empty when the definition supplies none
};

Definition Read(const fs::path& folder)
{
    const JsonNode root = JsonNode::ParseFile((folder / PrinterInstaller::kPrinterFile).string());
    root.AllowOnly({"formatVersion", "printer", "driver", "files", "printerData", "deviceSettings", "core", "forms"});
    const JsonNode version = root.Member("formatVersion");
    if (version.AsInteger() != kFormatVersion)
        version.Fail("format version " + std::to_string(version.AsInteger()) + " is not 1");

    Definition definition;
    const JsonNode printer = root.Member("printer");
    printer.AllowOnly({"name", "port", "separatorFile", "comment", "location"});
    definition.printer.name = Utf16(printer.Member("name").AsString());
    definition.printer.port = Utf16(printer.Member("port").AsString());
    definition.printer.separatorFile = Utf16(OptionalString(printer, "separatorFile"));
    definition.printer.comment = Utf16(OptionalString(printer, "comment"));
    definition.printer.location = Utf16(OptionalString(printer, "location"));

    const JsonNode driver = root.Member("driver");
    driver.AllowOnly({"name", "driverPath", "dataFile", "configFile", "helpFile", "dependentFiles", "manufacturer",
                      "provider", "version", "capability"});
    definition.driver.name = Utf16(driver.Member("name").AsString());
    definition.printer.driverName = definition.driver.name;
    definition.driver.driverPath =
        Utf16(PlainFileName(driver.Member("driverPath"), driver.Member("driverPath").AsString()));
    std::vector<std::string> driverFiles = {driver.Member("driverPath").AsString()};
    using Member = std::u16string platform::PrinterDriverInstallation::*;
    const std::pair<const char*, Member> optionalFiles[] = {
        {"dataFile", &platform::PrinterDriverInstallation::dataFile},
        {"configFile", &platform::PrinterDriverInstallation::configFile},
        {"helpFile", &platform::PrinterDriverInstallation::helpFile},
    };
    for (const auto& [member, target] : optionalFiles) {
        if (const auto node = driver.OptionalMember(member)) {
            driverFiles.push_back(PlainFileName(*node, node->AsString()));
            definition.driver.*target = Utf16(driverFiles.back());
        }
    }
    std::vector<std::string> dependent;
    if (const auto list = driver.OptionalMember("dependentFiles")) {
        for (const JsonNode& element : list->Elements()) {
            dependent.push_back(PlainFileName(element, element.AsString()));
            definition.driver.dependentFiles.push_back(Utf16(dependent.back()));
        }
    }
    driverFiles.insert(driverFiles.end(), dependent.begin(), dependent.end());
    definition.driver.manufacturer = Utf16(OptionalString(driver, "manufacturer"));
    definition.driver.provider = Utf16(OptionalString(driver, "provider"));
    if (const auto node = driver.OptionalMember("version"))
        definition.driver.driverVersion = DriverVersion(*node);
    if (const auto node = driver.OptionalMember("capability"))
        definition.capability = NumberOrHex(*node);

    // The files the definition supplies, each one of the driver's files, compared without regard to
    // case as Windows compares file names. Each is installed under every spelling the driver's lists
    // give it: those lists are what find it, and this driver folder, unlike a Windows one, tells
    // spellings apart.
    auto driverSpellings = [&](const std::string& name) {
        std::vector<std::string> spellings;
        for (const std::string& file : driverFiles)
            if (CXString::FromMultiByte(file, 65001).CompareNoCase(CXString::FromMultiByte(name, 65001)) == 0 &&
                std::find(spellings.begin(), spellings.end(), file) == spellings.end())
                spellings.push_back(file);
        return spellings;
    };
    std::optional<fs::path> productDataSource;
    std::string productDataName;
    if (const auto files = root.OptionalMember("files")) {
        for (const auto& [name, node] : files->Members()) {
            PlainFileName(node, name);
            const std::vector<std::string> spellings = driverSpellings(name);
            if (spellings.empty())
                node.Fail(Quoted(name) + " is not one of the driver's files");
            const fs::path source = DefinitionFile(node, folder);
            for (const std::string& spelling : spellings)
                definition.files.emplace_back(spelling, source);
            if (EndsWithNoCase(name, "productdata.json")) {
                if (productDataSource)
                    node.Fail("a second product data file; the first is " + Quoted(productDataName));
                productDataSource = source;
                productDataName = name;
            }
        }
    }
    bool productDataListed = false;
    for (const std::string& name : dependent)
        productDataListed = productDataListed || EndsWithNoCase(name, "productdata.json");
    if (!productDataSource || !productDataListed)
        root.Fail(
            "the driver needs a product data file: a dependent file ending with \"productdata.json\", "
            "supplied under \"files\"");
    // The one the system reads: the first dependent file ending so (PrintDriver's rule).
    for (const std::string& name : dependent) {
        if (!EndsWithNoCase(name, "datamodel.json"))
            continue;
        for (const auto& file : definition.files)
            if (file.first == name)
                definition.dataModelFile = name;
        break;
    }

    // The product data is read now so that a bad one installs nothing; its ini file is made from it.
    try {
        const std::unique_ptr<ProductDataFile> product = ProductDataFile::LoadFromFile(productDataSource->string());
        const std::string ini = product->GetPathEntry(ProductDataFile::PATH_TYPE_PRODUCT_INI);
        if (!ini.empty()) {
            if (!IsPlainFileName(ini)) {
                const std::string where =
                    JsonFault::Member("/paths", std::to_string(ProductDataFile::PATH_TYPE_PRODUCT_INI));
                const std::string fault = "the product ini file " + Quoted(ini) + " is not a plain file name";
                throw HostError(
                    JsonFault::Message(productDataSource->string(), where, CXString::FromMultiByte(fault, 65001))
                        .ToUtf8());
            }
            bool listed = false;
            for (const std::string& name : dependent)
                listed = listed || name == ini;
            if (!listed)
                root.Fail("the product ini file " + Quoted(ini) + " of " + productDataSource->string() +
                          " is not among the driver's dependent files");
            for (const auto& file : definition.files)
                if (file.first == ini)
                    root.Fail("the product ini file " + Quoted(ini) +
                              " is made from the product data; \"files\" cannot supply it too");
            definition.generated.emplace_back(ini, ProductIni(*product));
        }
    } catch (const ExceptionInvalidData& fault) {
        throw HostError(fault.GetMessage().ToUtf8());
    }

    if (const auto data = root.OptionalMember("printerData"))
        for (const JsonNode& node : data->Elements())
            definition.printer.printerData.push_back(ReadPrinterData(node));
    if (const auto settings = root.OptionalMember("deviceSettings")) {
        const JsonNode file = JsonNode::ParseFile(DefinitionFile(*settings, folder).string());
        file.AllowOnly({"formatVersion", "settings"});
        const JsonNode fileVersion = file.Member("formatVersion");
        if (fileVersion.AsInteger() != kFormatVersion)
            fileVersion.Fail("format version " + std::to_string(fileVersion.AsInteger()) + " is not 1");
        definition.deviceSettings = JsonAttributeBytes::ReadList(file.Member("settings"));
        // Encoded now: a list the format refuses (nested too deep) is found before anything is installed.
        const ByteBuffer state = definition.deviceSettings->GetAttributeBytesIndexedListState();
        definition.printer.printerData.push_back(
            {u"PrinterDriverData", DeviceSettingsManager::kPrinterDataName, REG_BINARY, Bytes(state)});
    }
    if (const auto forms = root.OptionalMember("forms")) {
        for (const JsonNode& node : forms->Elements()) {
            FormDefinition form = ReadForm(node);
            for (const FormDefinition& earlier : definition.forms)
                if (CXString(earlier.name).CompareNoCase(CXString(form.name)) == 0)
                    node.Fail("the form " + Quoted(CXString(form.name).ToUtf8()) + " is given twice");
            definition.forms.push_back(std::move(form));
        }
    }
    if (definition.capability)
        definition.printer.printerData.push_back(
            {u"PrinterDriverData", kCapabilityValue, REG_QWORD, Qword(*definition.capability)});
    return definition;
}

// Adds the definition's forms through the printer; a name the database already holds keeps its form.
std::vector<std::u16string> AddForms(const std::u16string& printerName, const std::vector<FormDefinition>& forms)
{
    std::vector<std::u16string> added;
    if (forms.empty())
        return added;
    std::u16string name = printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw HostError("cannot open the installed printer to add its forms (error " + std::to_string(GetLastError()) +
                        ")");
    for (const FormDefinition& form : forms) {
        std::u16string formName = form.name;
        FORM_INFO_1W info = {};
        info.Flags = FORM_PRINTER;
        info.pName = formName.data();
        info.Size = {form.width, form.length};
        info.ImageableArea = form.area;
        if (AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&info))) {
            added.push_back(form.name);
            continue;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS)
            continue;
        ClosePrinter(printer);
        throw HostError("cannot add the form " + Quoted(CXString(form.name).ToUtf8()) + " (error " +
                        std::to_string(error) + ")");
    }
    ClosePrinter(printer);
    return added;
}

void WriteFile(const fs::path& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    out.close();
    if (!out)
        throw HostError("cannot write " + Printable(path.string()));
}

// The folders an install makes on its way; unless kept, those it made are removed again (when empty).
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders()
    {
        std::error_code ignored;
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
            fs::remove(*folder, ignored);
    }

    // Notes which of the folders, outermost first, are missing, before something makes them.
    void NoteMissing(const std::vector<fs::path>& folders)
    {
        std::error_code ignored;
        for (const fs::path& folder : folders)
            if (!fs::exists(folder, ignored))
                made_.push_back(folder);
    }
    // Makes the folder when missing.
    void Make(const fs::path& folder)
    {
        std::error_code error;
        if (fs::is_directory(folder, error))
            return;
        if (!fs::create_directory(folder, error) || error)
            throw HostError("cannot make the folder " + Quoted(folder.string()) + ": " + error.message());
        made_.push_back(folder);
    }
    void Keep() { made_.clear(); }

private:
    std::vector<fs::path> made_;
};

// The definition's files, staged in a folder of their own beside the driver folder (on the same file
// system, so that each moves into place in one step), then moved in; the files they replace are kept
// aside until the install is committed, and put back when it is not. Whatever is not kept is undone
// when this ends: the staged files and the folder go, replaced files come back.
class StagedFiles {
public:
    explicit StagedFiles(const fs::path& beside)
    {
        std::string pattern = (beside / "3.install-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw HostError("cannot make a staging folder in " + Quoted(beside.string()) + ": " +
                            std::error_code(errno, std::generic_category()).message());
        folder_ = pattern;
        std::error_code error;
        fs::create_directory(folder_ / "new", error);
        if (!error)
            fs::create_directory(folder_ / "old", error);
        if (error) {
            Remove();
            throw HostError("cannot make a staging folder in " + Quoted(folder_.string()) + ": " + error.message());
        }
    }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles()
    {
        if (!kept_)
            Undo();
        Remove();
    }

    fs::path Folder() const { return folder_ / "new"; }
    const std::vector<std::string>& Names() const { return names_; }

    void Copy(const std::string& name, const fs::path& source)
    {
        std::error_code error;
        fs::copy_file(source, Folder() / name, error);
        if (error)
            throw HostError("cannot copy " + Quoted(source.string()) + " to the staging folder " +
                            Quoted(Folder().string()) + ": " + error.message());
        names_.push_back(name);
    }
    void Write(const std::string& name, const std::string& contents)
    {
        WriteFile(Folder() / name, contents);
        names_.push_back(name);
    }

    // Moves every staged file into target, a file of the same name going aside first. A folder (or
    // anything else that is not a file) in a file's place stops it; what was moved is then undone.
    void Place(const fs::path& target)
    {
        for (const std::string& name : names_) {
            const fs::path placed = target / name;
            std::error_code error;
            const fs::file_status status = fs::symlink_status(placed, error);
            const bool replaces = fs::exists(status);
            if (replaces && !fs::is_regular_file(status) && !fs::is_symlink(status))
                throw HostError("cannot install " + Quoted(name) + ": " + Quoted(placed.string()) +
                                " is in the way and is not a file");
            if (replaces) {
                fs::rename(placed, folder_ / "old" / name, error);
                if (error)
                    throw HostError("cannot move " + Quoted(placed.string()) + " aside: " + error.message());
            }
            fs::rename(Folder() / name, placed, error);
            if (error) {
                std::error_code ignored;
                if (replaces)
                    fs::rename(folder_ / "old" / name, placed, ignored);
                throw HostError("cannot move " + Quoted(name) + " into " + Quoted(target.string()) + ": " +
                                error.message());
            }
            placed_.push_back({placed, replaces});
        }
    }
    // The install is committed: the replaced files are dropped with the staging folder.
    void Keep() { kept_ = true; }

private:
    struct Placed {
        fs::path file;
        bool replaced;
    };

    void Undo()
    {
        std::error_code ignored;
        for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
            const fs::path name = placed->file.filename();
            fs::rename(placed->file, Folder() / name, ignored);
            if (placed->replaced)
                fs::rename(folder_ / "old" / name, placed->file, ignored);
        }
        placed_.clear();
    }
    void Remove()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::vector<std::string> names_;
    std::vector<Placed> placed_;
    bool kept_ = false;
};

}  // namespace

PrinterInstaller::Installed PrinterInstaller::Install(const std::string& folder,
                                                      const std::optional<std::u16string>& printerName,
                                                      const Check& beforeCommit)
{
    RequireFolder(folder, "the printer definition folder");
    Definition definition;
    try {
        definition = Read(fs::path(folder));
        if (printerName)
            definition.printer.name = *printerName;
        // The spooler's own checks, made now so that it refuses nothing once the install has begun.
        platform::CheckPrinterDriverInstallation(definition.driver);
        platform::CheckPrinterInstallation(definition.printer);
    } catch (const TalvoException& fault) {
        throw InputError("printer definition " + folder + ": " + fault.GetMessage().ToUtf8());
    } catch (const HostError& fault) {
        throw InputError("printer definition " + folder + ": " + fault.what());
    } catch (const std::invalid_argument& fault) {
        throw InputError("printer definition " + folder + ": " + Printable(fault.what()));
    }

    // Nothing of the state has been touched so far; from here on, what is not kept is undone.
    MadeFolders made;
    const fs::path spool = fs::path(platform::StateDirectory()) / "spool";
    made.NoteMissing({spool, spool / "drivers", spool / "drivers" / "x64"});
    const fs::path driverDirectory = DriverDirectory();
    StagedFiles staged(driverDirectory);
    for (const auto& [name, source] : definition.files)
        staged.Copy(name, source);
    for (const auto& [name, contents] : definition.generated)
        staged.Write(name, contents);

    Installed installed;
    installed.printerName = definition.printer.name;
    installed.driverName = definition.driver.name;
    installed.driverFolder = (driverDirectory / "3").string();
    installed.filesCopied = staged.Names();
    if (beforeCommit)
        beforeCommit(Staged{staged.Folder().string(), staged.Names(), definition.dataModelFile});

    try {
        platform::StateChange change;
        platform::InstallPrinterDriver(definition.driver);
        platform::InstallPrinter(definition.printer);
        installed.formsAdded = AddForms(definition.printer.name, definition.forms);
        made.Make(installed.driverFolder);
        staged.Place(installed.driverFolder);
        change.Commit();
    } catch (const std::exception& fault) {
        throw HostError("printer definition " + folder + ": " + fault.what());
    }
    staged.Keep();
    made.Keep();
    return installed;
}

}  // namespace host
