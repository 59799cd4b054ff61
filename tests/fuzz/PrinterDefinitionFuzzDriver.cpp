// Runs the printer-definition fuzz target without libFuzzer: over the example printer definitions
// and a small one with forms and every kind of printer data, then over deterministic mutations of
// them. Usage: see FuzzDriverMain.h.
#include "JsonMutations.h"

namespace {

using fuzzdriver::Bytes;
using fuzzdriver::ToBytes;

// A definition as the target reads it: its files separated by zero bytes.
Bytes Definition(const std::vector<Bytes>& files)
{
    Bytes input;
    for (const Bytes& file : files) {
        if (!input.empty() || &file != &files.front())
            input.push_back(0);
        input.insert(input.end(), file.begin(), file.end());
    }
    return input;
}

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    for (const auto& folder : fuzzdriver::RepositoryFolders("examples/printers")) {
        std::vector<Bytes> files;
        for (const char* name : {"printer.json", "productdata.json", "devicesettings.json", "datamodel.json"})
            files.push_back(fuzzdriver::ReadFileBytes(folder / name));
        seeds.push_back(Definition(files));
    }
    const Bytes printer = ToBytes(R"json({"formatVersion": 1,
 "printer": {"name": "Fuzz", "port": "FILE:", "separatorFile": " ", "comment": "c", "location": "l"},
 "driver": {"name": "Fuzz PS", "driverPath": "PSCRIPT5.DLL", "dependentFiles": ["FZ_productdata.json", "FZ.ini"],
            "version": "65535.0.1.2", "capability": 2076608},
 "files": {"FZ_productdata.json": "productdata.json"},
 "printerData": [{"name": "A", "dword": "0xFFFFFFFF"}, {"name": "B", "qword": 18446744073709551},
                 {"key": "K", "name": "C", "string": ""}, {"name": "D", "multiString": ["x", "y"]},
                 {"name": "E", "binary": "00ff"}],
 "deviceSettings": "devicesettings.json",
 "forms": [{"name": "Banner", "width": 210000, "length": 900000},
           {"name": "Tab", "width": 225000, "length": 297000,
            "imageableArea": {"left": 4000, "top": 4000, "right": 221000, "bottom": 293000}}]})json");
    const Bytes product = ToBytes(R"json({"formatVersion": 1, "productId": "FZ01", "controllerFamily": 8430,
 "modelName": "Fuzz", "paths": {"16": "FZ.ini"}, "marginTables": {"PostScript": ["612 x 792 = 12 12 600 780"]}})json");
    const Bytes settings = ToBytes(R"json({"formatVersion": 1, "settings": {
 "FEAT_SECURE_PRINT_REQUEST": {"option": "VAL_SECURE_PRINT_REQUESTED"},
 "FEAT_DEVICE_SETTINGS": {"list": {"239": {"option": 7000}, "270": {"boolean": true}, "271": {"integer": -5},
   "272": {"string": "s"}, "273": {"dimension": {"value": 4.2, "unit": 5}}, "274": {"dataBlob": "0a0b"},
   "275": {"paperSize": {"width": {"value": 1, "unit": 0}, "length": {"value": 2, "unit": 9}}},
   "276": {"newValue": {"value": 20000, "name": "n"}}, "277": {"indexedList": [{"boolean": false}]}}}}})json");
    seeds.push_back(Definition({printer, product, settings}));
    return seeds;
}

// The format's member names and words, for the mutations to put in.
// clang-format off
const std::vector<std::string> kWords = {
    "formatVersion", "printer", "driver", "files", "printerData", "deviceSettings", "core", "forms", "name",
    "port", "separatorFile", "comment", "location", "driverPath", "dataFile", "configFile", "helpFile",
    "dependentFiles", "manufacturer", "provider", "version", "capability", "key", "dword", "qword", "string",
    "multiString", "binary", "width", "length", "imageableArea", "left", "top", "right", "bottom", "settings",
    "option", "list", "productdata.json", "devicesettings.json", "x_productdata.json", "FZ.ini", "omit",
    "features", "keyword", "options", "default",
};
// clang-format on

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "printer definition fuzz", Seeds(), 0x9121DEF5u, 3000,
                            fuzzdriver::JsonMutator(kWords));
}
