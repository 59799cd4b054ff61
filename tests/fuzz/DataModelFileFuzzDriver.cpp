// Runs the data-model file fuzz target without libFuzzer: over the example printers' data-model
// files (over the shared base), the shared base itself, and small files of every kind of feature
// and constraint, then over deterministic mutations of them. Usage: see FuzzDriverMain.h.
#include "JsonMutations.h"

namespace {

using fuzzdriver::Bytes;
using fuzzdriver::ToBytes;

// A small model of every kind of feature, with a list of collections and constraints.
const char kEveryKind[] = R"json({
  "dataModel": 1,
  "features": [
    {"feature": "FEAT_JOB_TYPE", "type": "option", "required": true, "default": "VAL_JOB_TYPE_NORMAL",
     "values": ["VAL_JOB_TYPE_NORMAL", "VAL_JOB_TYPE_SECURE", "VAL_JOB_TYPE_PROOF"]},
    {"feature": "FEAT_COPY_COUNT", "type": "integer", "range": [1, 999], "default": 1},
    {"feature": "FEAT_BOOKLET", "type": "boolean", "default": false, "available": false},
    {"feature": "FEAT_JOB_NAME", "type": "string", "maxCharacters": 32, "default": "untitled", "persistent": false},
    {"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 4, "maxCharacters": 8,
     "supportedCharacters": "0123456789"},
    {"feature": "FEAT_PRINT_AFTER_TIME", "type": "dateTime", "default": "2024-02-29T13:05:09.250Z"},
    {"feature": 94, "type": "resolution", "default": [600, 1200]},
    {"feature": "FEAT_X_IMAGE_SHIFT", "type": "dimension", "default": {"value": 2159, "unit": 6}},
    {"feature": "FEAT_MEDIA", "type": "collection", "features": [
      {"feature": "FEAT_MEDIA_TYPE", "type": "option", "values": ["VAL_MEDIA_TYPE_PLAIN"]},
      {"feature": "FEAT_MEDIA_SIZE", "type": "collection", "features": [
        {"feature": "FEAT_MEDIA_WIDTH", "type": "dimension"}, {"feature": "FEAT_MEDIA_LENGTH", "type": "dimension"}]}]},
    {"feature": "FEAT_FINISHING", "type": "list", "items": "option",
     "values": ["VAL_STAPLE_SINGLE_PORTRAIT", "VAL_PUNCH_2_HOLE"], "default": ["VAL_PUNCH_2_HOLE"]},
    {"feature": "FEAT_PAGE_EXCEPTIONS", "type": "list", "items": "collection",
     "features": [{"feature": 741, "type": "integer", "range": [1, 9999], "default": 1}],
     "default": [{"741": 3}]}
  ],
  "constraints": [
    {"name": "booklet versus copies", "conditions": [{"feature": "FEAT_BOOKLET", "equals": true},
                                                     {"feature": "FEAT_COPY_COUNT", "notEquals": 1}]},
    {"name": "media", "conditions": [{"feature": ["FEAT_MEDIA", "FEAT_MEDIA_TYPE"], "equals": "VAL_MEDIA_TYPE_PLAIN"},
                                     {"feature": "FEAT_JOB_TYPE", "equals": "VAL_JOB_TYPE_PROOF"}]}
  ]
})json";

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    for (const auto& folder : fuzzdriver::RepositoryFolders("examples/printers"))
        seeds.push_back(fuzzdriver::ReadFileBytes(folder / "datamodel.json"));
    seeds.push_back(fuzzdriver::RepositoryFile("examples/datamodels/base.json"));
    seeds.push_back(ToBytes(kEveryKind));
    // A file over a base of its own beside it, which changes, adds and removes.
    Bytes based = ToBytes(R"json({"dataModel": 1, "base": "other.json", "features": [
  {"feature": "FEAT_COPY_COUNT", "range": [1, 99]}, {"feature": "FEAT_BOOKLET", "remove": true},
  {"feature": "FEAT_MEDIA", "features": [{"feature": "FEAT_MEDIA_TYPE", "values": ["VAL_MEDIA_TYPE_PLAIN"]}]},
  {"feature": "FEAT_COLLATION", "type": "option", "values": ["VAL_COLLATED"], "default": "VAL_COLLATED"}]})json");
    based.push_back(0);
    const Bytes base = ToBytes(kEveryKind);
    based.insert(based.end(), base.begin(), base.end());
    seeds.push_back(based);
    return seeds;
}

// The format's member names and words, for the mutations to put in.
// clang-format off
const std::vector<std::string> kWords = {
    "dataModel", "base", "features", "constraints", "comment", "feature", "type", "required", "available",
    "persistent", "values", "range", "default", "minCharacters", "maxCharacters", "supportedCharacters", "items",
    "remove", "name", "conditions", "equals", "notEquals", "option", "boolean", "integer", "string", "bytes",
    "dimension", "dateTime", "resolution", "collection", "list", "other.json", "datamodel.json",
    "TALVO_DMBASE.json", "FEAT_MEDIA", "VAL_UNSPECIFIED", "unit", "value",
};
// clang-format on

}  // namespace

int main(int argc, char** argv)
{
    return fuzzdriver::Main(argc, argv, "data-model file fuzz", Seeds(), 0xDA7A0DE1u, 5000,
                            fuzzdriver::JsonMutator(kWords));
}
