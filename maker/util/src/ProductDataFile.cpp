#include "t2util/ProductDataFile.h"

#include "t2util/JsonNode.h"
#include "t2util/Number.h"
#include "t2util/PrintDriver.h"
#include "t2util/TalvoException.h"
#include "t2util/ValueId.h"

#include "platform/Kernel.h"

#include <filesystem>
#include <set>
#include <tuple>

namespace {

constexpr int kFormatVersion = 1;

// The support predicates by their names in the file.
constexpr std::string_view kPredicates[] = {
    "tcptSupported",
    "usesForeignApi",
    "supportsDeviceFonts",
    "driverCollationSupported",
    "sefOnly",
    "modelRequiresDriverCollation",
    "mediaTypeInTraysAllowed",
    "mediaLefOnly",
    "pcl4mmMargins",
    "pcl5CustomHalftoning",
};

// Whole numbers written as member names ("14": ...).
int NumberKey(const JsonNode& node, const std::string& name, int minimum, int maximum)
{
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        node.Fail("the member name \"" + name + "\" is not a whole number");
    const long value = std::stol(name);
    if (value < minimum || value > maximum)
        node.Fail("the number " + name + " is outside " + std::to_string(minimum) + " to " + std::to_string(maximum));
    return static_cast<int>(value);
}

// A data-model value by its VAL_ name or its number.
int ValueKey(const JsonNode& node, const std::string& name)
{
    if (name.rfind("VAL_", 0) == 0) {
        const std::optional<ValueId> known = ValueId::FromEnumName(CXString::FromMultiByte(name, 65001));
        if (!known)
            node.Fail("unknown value \"" + name + "\"");
        return known->GetNumber();
    }
    return NumberKey(node, name, 0, 0x7FFFFFFF);
}

// Command texts are bytes of the ANSI code page; a character outside it would be sent as '?'.
std::string CommandBytes(const JsonNode& node, const std::string& utf8)
{
    const CXString text = CXString::FromMultiByte(utf8, 65001);
    const std::string bytes = text.ToMultiByte(0);
    if (CXString::FromMultiByte(bytes, 0) != text)
        node.Fail("the text holds a character outside code page 1252");
    return bytes;
}

// A relative path of the product's own files; nothing may lead outside the file's folder.
std::string RelativePath(const JsonNode& node)
{
    const std::string path = node.AsString();
    if (path.empty())
        node.Fail("the path is empty");
    if (path.front() == '/' || path.front() == '\\' || path.find(':') != std::string::npos)
        node.Fail("the path \"" + path + "\" is not relative to the product data file");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            node.Fail("the path \"" + path + "\" leads out of the product data file's folder");
        start = end + 1;
    }
    return path;
}

}  // namespace

std::unique_ptr<ProductDataFile> ProductDataFile::LoadForPrinter(HANDLE printer)
{
    const CXString file = PrintDriver::FindDependentFile(printer, u"productdata.json");
    if (file.IsEmpty())
        T2_THROW(PrintDriverFailure, u"ProductDataFile::LoadForPrinter",
                 u"driver \"%s\" lists no product data file (a dependent file ending with \"productdata.json\")",
                 PrintDriver::GetDriverName(printer));
    return LoadFromFile(platform::PosixPath(file.ToUtf8()));
}

std::unique_ptr<ProductDataFile> ProductDataFile::LoadFromFile(const std::string& posixPath)
{
    const JsonNode root = JsonNode::ParseFile(posixPath);
    std::string folder = std::filesystem::path(posixPath).parent_path().string();
    if (folder.empty())
        folder = ".";
    return Read(root, folder);
}

std::unique_ptr<ProductDataFile> ProductDataFile::Parse(std::string_view json, const std::string& sourceName,
                                                        const std::string& baseFolder)
{
    return Read(JsonNode::Parse(json, sourceName), baseFolder);
}

std::unique_ptr<ProductDataFile> ProductDataFile::Read(const JsonNode& root, const std::string& baseFolder)
{
    root.AllowOnly({"formatVersion", "productId", "controllerFamily", "modelName", "platformVersion", "pdlType",
                    "predicates", "info", "infoTypes", "paths", "commands", "strings", "valueNames", "marginTables",
                    "finishers"});
    std::unique_ptr<ProductDataFile> product(new ProductDataFile);
    product->sourceName_ = root.Source();
    product->baseFolder_ = baseFolder;

    const JsonNode version = root.Member("formatVersion");
    if (version.AsInteger() != kFormatVersion)
        version.Fail("format version " + std::to_string(version.AsInteger()) + " is not " +
                     std::to_string(kFormatVersion));

    const JsonNode id = root.Member("productId");
    product->productId_ = id.AsText();
    const std::u16string& idText = product->productId_.str();
    bool plain = idText.size() == 4;
    for (char16_t c : idText)
        plain = plain && ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
    if (!plain)
        id.Fail("the product id \"" + id.AsString() + "\" is not four letters or digits");

    product->controllerFamily_ = static_cast<int>(root.Member("controllerFamily").AsInteger(1, 0x7FFFFFFF));
    product->modelName_ = root.Member("modelName").AsText();
    if (product->modelName_.IsEmpty())
        root.Member("modelName").Fail("the model name is empty");
    if (auto node = root.OptionalMember("platformVersion"))
        product->platformVersion_ = node->AsText();
    if (auto node = root.OptionalMember("pdlType"))
        product->pdlType_ = static_cast<int>(node->AsInteger(0, 0xFFFF));

    if (auto predicates = root.OptionalMember("predicates")) {
        for (const auto& [name, node] : predicates->Members()) {
            bool known = false;
            for (std::string_view predicate : kPredicates)
                known = known || predicate == name;
            if (!known)
                node.Fail("unknown predicate \"" + name + "\"");
            product->predicates_[name] = node.AsBool();
        }
    }
    if (auto info = root.OptionalMember("info"))
        for (const auto& [name, node] : info->Members())
            product->infoTexts_[CXString::FromMultiByte(name, 65001)] = node.AsText();
    if (auto infoTypes = root.OptionalMember("infoTypes"))
        for (const auto& [name, node] : infoTypes->Members())
            product->infoTypes_[NumberKey(node, name, 0, 0xFFFF)] = node.AsText();
    if (auto paths = root.OptionalMember("paths"))
        for (const auto& [name, node] : paths->Members())
            product->paths_[NumberKey(node, name, 0, 0xFFFF)] = RelativePath(node);

    if (auto commands = root.OptionalMember("commands")) {
        std::set<std::tuple<CXString, CXString, int, CXString>> seen;
        for (const JsonNode& node : commands->Elements()) {
            node.AllowOnly({"feature", "value", "pdlType", "key", "text", "lines"});
            Command command;
            command.feature = node.Member("feature").AsText();
            if (command.feature.IsEmpty())
                node.Member("feature").Fail("the feature keyword is empty");
            if (auto value = node.OptionalMember("value"))
                command.value = value->AsText();
            if (auto type = node.OptionalMember("pdlType"))
                command.pdlType = static_cast<int>(type->AsInteger(0, 0xFFFF));
            if (auto key = node.OptionalMember("key"))
                command.key = key->AsText();
            const auto text = node.OptionalMember("text");
            const auto lines = node.OptionalMember("lines");
            if (text.has_value() == lines.has_value())
                node.Fail("a command has either \"text\" or \"lines\"");
            if (text) {
                command.text = CommandBytes(*text, text->AsString());
            } else {
                // Each line ends with a newline, as PostScript is written.
                for (const JsonNode& line : lines->Elements())
                    command.text += CommandBytes(line, line.AsString()) + "\n";
            }
            if (!seen.emplace(command.feature, command.value, command.pdlType, command.key).second)
                node.Fail("a second command for feature \"" + command.feature.ToUtf8() + "\", value \"" +
                          command.value.ToUtf8() + "\", PDL type " + std::to_string(command.pdlType) + " and key \"" +
                          command.key.ToUtf8() + "\"");
            product->commands_.push_back(std::move(command));
        }
    }

    if (auto strings = root.OptionalMember("strings"))
        for (const auto& [name, node] : strings->Members())
            product->strings_[NumberKey(node, name, 0, 0xFFFF)] = node.AsText();
    if (auto names = root.OptionalMember("valueNames")) {
        for (const auto& [name, node] : names->Members())
            product->valueNames_[ValueKey(node, name)] = node.AsText();
    }
    if (auto finishers = root.OptionalMember("finishers")) {
        for (const auto& [name, node] : finishers->Members()) {
            std::vector<int> values;
            for (const JsonNode& value : node.Elements())
                values.push_back(value.IsString() ? ValueKey(value, value.AsString())
                                                  : static_cast<int>(value.AsInteger(1, 0x7FFFFFFF)));
            product->finishers_[ValueKey(node, name)] = std::move(values);
        }
    }
    if (auto tables = root.OptionalMember("marginTables")) {
        for (const auto& [section, node] : tables->Members()) {
            if (section.empty() || section.find_first_of("[]\r\n") != std::string::npos)
                node.Fail("the section name \"" + section + "\" cannot be an ini section");
            std::vector<std::string> lines;
            for (const JsonNode& line : node.Elements()) {
                const std::string text = line.AsString();
                if (text.find_first_of("\r\n") != std::string::npos)
                    line.Fail("a margin line holds a line break");
                lines.push_back(text);
            }
            product->marginTables_[section] = std::move(lines);
        }
    }
    return product;
}

int ProductDataFile::GetControllerFamily(bool) const
{
    return controllerFamily_;
}

CXString ProductDataFile::GetPrinterProductUniqueId() const
{
    return productId_;
}

bool ProductDataFile::GetPDLCommand(const CXString& featureKeyword, const CXString& valueKeyword, int pdlType,
                                    ByteBuffer& command, void*, const CXString& key, bool flag) const
{
    for (const Command& candidate : commands_) {
        if (candidate.pdlType == pdlType && candidate.feature == featureKeyword && candidate.value == valueKeyword &&
            candidate.key == key) {
            if (!flag)
                command.clear();
            command.append(candidate.text.data(), candidate.text.size());
            return true;
        }
    }
    return false;
}

CXString ProductDataFile::GetInfo(const CXString& key) const
{
    const auto found = infoTexts_.find(key);
    return found != infoTexts_.end() ? found->second : CXString();
}

CXString ProductDataFile::GetInfo(int infoType) const
{
    const auto found = infoTypes_.find(infoType);
    return found != infoTypes_.end() ? found->second : CXString();
}

std::string ProductDataFile::GetPathEntry(int pathType) const
{
    const auto found = paths_.find(pathType);
    return found != paths_.end() ? found->second : std::string();
}

CXString ProductDataFile::GetPath(int pathType) const
{
    std::string entry = GetPathEntry(pathType);
    if (entry.empty())
        return CXString();
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    const std::string full = (std::filesystem::absolute(baseFolder_) / entry).lexically_normal().string();
    return CXString::FromMultiByte(platform::WindowsPath(full), 65001);
}

CXString ProductDataFile::GetModelName() const
{
    return modelName_;
}

CXString ProductDataFile::GetPlatformVersion() const
{
    return platformVersion_;
}

int ProductDataFile::PdlType() const
{
    return pdlType_;
}

namespace {
bool Predicate(const std::map<std::string, bool>& predicates, const char* name)
{
    const auto found = predicates.find(name);
    return found != predicates.end() && found->second;
}
}  // namespace

bool ProductDataFile::IsTCPTSupported() const
{
    return Predicate(predicates_, "tcptSupported");
}

bool ProductDataFile::UsesForeignAPI() const
{
    return Predicate(predicates_, "usesForeignApi");
}

bool ProductDataFile::SupportsDeviceFonts() const
{
    return Predicate(predicates_, "supportsDeviceFonts");
}

bool ProductDataFile::IsDriverCollationSupported() const
{
    return Predicate(predicates_, "driverCollationSupported");
}

bool ProductDataFile::IsSEFOnlyProduct() const
{
    return Predicate(predicates_, "sefOnly");
}

bool ProductDataFile::IsModelRequireDriverCollation() const
{
    return Predicate(predicates_, "modelRequiresDriverCollation");
}

bool ProductDataFile::IsMediaTypeInTraysAllowed() const
{
    return Predicate(predicates_, "mediaTypeInTraysAllowed");
}

bool ProductDataFile::IsMediaLefOnly() const
{
    return Predicate(predicates_, "mediaLefOnly");
}

bool ProductDataFile::DoesPCLSupport4MMMargins() const
{
    return Predicate(predicates_, "pcl4mmMargins");
}

bool ProductDataFile::DoesDriverSupportPCL5CustomHalftoning() const
{
    return Predicate(predicates_, "pcl5CustomHalftoning");
}

bool ProductDataFile::IsAcceptableMinimumTCPTLevel(double level, bool flag) const
{
    const CXString text = GetInfo(CXString(u"TCPT_SUPPORT"));
    if (text.IsEmpty())
        return flag;
    return Number::GetDoubleValue(text) >= level;
}
