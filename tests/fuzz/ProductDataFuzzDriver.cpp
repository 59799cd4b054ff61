// Runs the product-data fuzz target without libFuzzer: over the example printers' product data
// files and a few small ones, then over deterministic mutations of them. Usage: see
// FuzzDriverMain.h.
#include "JsonMutations.h"

namespace {

using fuzzdriver::Bytes;
using fuzzdriver::ToBytes;

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    for (const auto& folder : fuzzdriver::RepositoryFolders("examples/printers"))
        seeds.push_back(fuzzdriver::ReadFileBytes(folder / "productdata.json"));
    seeds.push_back(
        ToBytes(R"({"formatVersion": 1, "productId": "AB12", "controllerFamily": 8432, "modelName": "M"})"));
    seeds.push_back(ToBytes(R"json({"formatVersion": 1, "productId": "AB12", "controllerFamily": 8432, "modelName": "M",
 "paths": {"16": "sub/EX_product.ini"}, "strings": {"1311": "Custom size (%s)", "2218": "Auto"},
 "valueNames": {"VAL_TRAY_AUTO_SELECT": "Automatic", "6436": "A4 paper"},
 "commands": [{"feature": "MEDIA_TYPE", "value": "MEDIA_TYPE_PLAIN", "key": "k", "pdlType": 3, "text": "a\u00e9"},
              {"feature": "BeginStream", "lines": ["%!", ""]}],
 "marginTables": {"PostScript": ["612 x 792 = 12 12 600 780"]}, "info": {"TCPT_SUPPORT": "1e3"}})json"));
    return seeds;
}

// The format's member names and words, for the mutations to put in.
// clang-format off
const std::vector<std::string> kWords = {
    "formatVersion", "productId", "controllerFamily", "modelName", "platformVersion", "pdlType", "predicates",
    "info", "infoTypes", "paths", "commands", "strings", "valueNames", "marginTables", "feature", "value", "key",
    "text", "lines", "tcptSupported", "sefOnly", "TCPT_SUPPORT", "1311", "16", "VAL_TRAY_AUTO_SELECT",
};
// clang-format on

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "product data fuzz", Seeds(), 0x9D0A7A11u, 20000,
                            fuzzdriver::JsonMutator(kWords));
}
