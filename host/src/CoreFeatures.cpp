#include "host/CoreFeatures.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"

#include "t2util/JsonFault.h"
#include "t2util/JsonNode.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <filesystem>

namespace host {

CoreFeatureTable CoreFeaturesOfDefinition(const std::string& folder)
{
    RequireFolder(folder, "the printer definition folder");
    const std::string file = (std::filesystem::path(folder) / "printer.json").string();
    try {
        CoreFeatureTable table = CoreDevmode::PostScriptCoreFeatures();
        const JsonNode root = JsonNode::ParseFile(file);
        const std::optional<JsonNode> core = root.OptionalMember("core");
        if (core) {
            core->AllowOnly({"omit", "features"});
            if (const auto omit = core->OptionalMember("omit")) {
                for (const JsonNode& keyword : omit->Elements()) {
                    const std::string name = keyword.AsString();
                    auto found = std::find_if(table.features.begin(), table.features.end(),
                                              [&](const CoreFeature& f) { return f.keyword == name; });
                    if (found == table.features.end())
                        keyword.Fail("the core has no feature " + Quoted(name) + " to omit");
                    table.features.erase(found);
                }
            }
            if (const auto features = core->OptionalMember("features")) {
                for (const JsonNode& node : features->Elements()) {
                    node.AllowOnly({"keyword", "options", "default"});
                    CoreFeature feature;
                    feature.keyword = node.Member("keyword").AsString();
                    for (const JsonNode& option : node.Member("options").Elements())
                        feature.options.push_back(option.AsString());
                    if (feature.options.empty())
                        node.Member("options").Fail("a feature needs at least one option");
                    if (const auto fallback = node.OptionalMember("default"))
                        feature.defaultOption = fallback->AsString();
                    table.features.push_back(std::move(feature));
                }
            }
        }
        CoreDevmode check(table);  // refuses a table the core cannot keep
        return table;
    } catch (const TalvoException& e) {
        throw InputError(e.GetMessage().ToUtf8());
    } catch (const HostError& e) {
        throw InputError(JsonFault::Message(file, "/core", CXString::FromMultiByte(e.what(), 65001)).ToUtf8());
    }
}

}  // namespace host
