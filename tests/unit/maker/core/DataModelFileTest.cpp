#include "DataModelTestSupport.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"
#include "t2core/MediaHandler.h"
#include "t2core/PageSize.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

std::string FailureOf(const std::filesystem::path& file)
{
    try {
        coretest::Populated(file);
    } catch (const ExceptionInvalidData& e) {
        return e.GetMessage().ToUtf8();
    }
    return "no ExceptionInvalidData";
}

TEST(DataModelFile, TheSharedBaseFileAnswersTheFeaturesTheTicketReads)
{
    auto manager = coretest::Populated(coretest::BaseDataFile());
    DataModelFeatureServices& services = manager->GetFeatureServices();
    ListOfFeaturesRef root = services.GetRootListOfFeatures();

    EXPECT_EQ(root.GetOptionFeature(FEAT_JOB_TYPE).GetValue(), ValueId(VAL_JOB_TYPE_NORMAL));
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1);
    EXPECT_TRUE(root.GetBooleanFeature(FEAT_SEND_JOB_TICKET).GetValue());
    EXPECT_FALSE(root.GetBooleanFeature(FEAT_BOOKLET).GetValue());
    EXPECT_TRUE(root.GetBooleanFeature(FEAT_COLOR_CAPABLE).GetValue());
    EXPECT_EQ(root.GetOptionFeature(FeatureId(285)).GetDefaultValue(), ValueId(VAL_CONTROLLER_FAMILY_QUARNO));
    EXPECT_EQ(root.GetResolutionFeature(FEAT_RESOLUTION).GetDefaultValue(), Resolution(600, 600));
    for (const FeatureId paper : {FEAT_OUTPUT_PAPER, FEAT_DOCUMENT_PAPER}) {
        SCOPED_TRACE(paper.GetNumber());
        ListOfFeaturesRef media = root.GetListOfFeatures(FeatureIdWithContext{paper, FEAT_MEDIA});
        EXPECT_EQ(media.GetOptionFeature(FEAT_PAGE_SIZE).GetValue(), ValueId(VAL_PAGE_SIZE_LETTER));
        EXPECT_DOUBLE_EQ(media.GetDimensionFeature(FeatureIdWithContext{FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH})
                             .GetValue()
                             .GetValue(Dimension::TenthMillimeter),
                         2794.0);
        EXPECT_EQ(media.GetOptionFeature(FEAT_INPUT_TRAY).GetValue(), ValueId(VAL_TRAY_AUTO_SELECT));
    }
    EXPECT_TRUE(root.GetListOfValues(FEAT_FINISHING).GetAllowedValues().Contains(ValueId(VAL_BOOKLET_FOLD_STAPLE)));
    EXPECT_EQ(root.GetListOfValues(FeatureIdWithContext{FEAT_FAX, FEAT_FAX_RECIPIENTS}).GetItemType(),
              FeatureType::ListOfFeatures);
    const FeatureIdWithContext savedPasscode{FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE};
    EXPECT_TRUE(services.IsFeatureSupported(savedPasscode, true));
    EXPECT_EQ(root.GetBytesFeature(savedPasscode).GetStringCapabilities().GetMaxCharacters(), 20);
    EXPECT_EQ(root.GetBytesFeature(FEAT_SECURE_PRINT_PASSCODE).GetStringCapabilities().GetSupportedCharacters(),
              CXString(u"0123456789"));
    EXPECT_TRUE(services.IsFeatureSupported(FeatureIdWithContext{FEAT_DEVICE_SETTINGS, FEAT_INSTALLED_FINISHER}, true));
    EXPECT_EQ(root.GetDateTimeFeature(FeatureIdWithContext{FEAT_FAX, FEAT_PRINT_AFTER_TIME}).GetFeatureType(),
              FeatureType::DateTime);
}

TEST(DataModelFile, ThePrinterDefinitionsDataModelFilesLoadOverTheBase)
{
    // Installed, a product's file lies beside the base under the base's driver-file name.
    const auto printers = coretest::RepositoryFile("examples/printers");
    if (!std::filesystem::is_directory(printers)) {
        GTEST_SKIP() << "no printer definitions";
    }
    for (const auto& printer : std::filesystem::directory_iterator(printers)) {
        const auto file = printer.path() / "datamodel.json";
        if (!std::filesystem::is_regular_file(file)) {
            continue;
        }
        SCOPED_TRACE(file.string());
        testfiles::TempFolder driver;
        testfiles::CopyInto(file, driver.Path());
        std::filesystem::copy_file(coretest::BaseDataFile(), driver.Path() / "TALVO_DMBASE.json");
        EXPECT_NO_THROW(coretest::Populated(driver.Path() / "datamodel.json"));
    }
}

TEST(DataModelFile, AProductFileChangesAddsAndRemovesFeaturesOfItsBase)
{
    testfiles::TempFolder folder;
    coretest::WriteFile(folder.Path(), "base.json", coretest::TestModelJson());
    const auto product = coretest::WriteFile(folder.Path(), "product.json", R"({
      "dataModel": 1,
      "base": "base.json",
      "features": [
        {"feature": "FEAT_COPY_COUNT", "range": [1, 99], "comment": "a smaller printer"},
        {"feature": "FEAT_SAVED_JOB", "remove": true},
        {"feature": 9000, "type": "boolean", "default": true},
        {"feature": "FEAT_MEDIA", "features": [
          {"feature": "FEAT_MEDIA_TYPE", "values": ["VAL_MEDIA_TYPE_PLAIN", "VAL_MEDIA_TYPE_LABELS"],
           "default": "VAL_MEDIA_TYPE_LABELS"},
          {"feature": "FEAT_MEDIA_COLOR", "type": "option", "values": [6810, 6811], "default": 6810}]}
      ],
      "constraints": [{"name": "labels one-sided", "conditions": [
        {"feature": ["FEAT_MEDIA", "FEAT_MEDIA_TYPE"], "equals": "VAL_MEDIA_TYPE_LABELS"},
        {"feature": "FEAT_SIDES_IMAGED", "equals": "VAL_SIMPLEX"}]}]
    })");
    auto manager = coretest::Populated(product);
    DataModelFeatureServices& services = manager->GetFeatureServices();
    ListOfFeaturesRef root = services.GetRootListOfFeatures();

    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    ASSERT_TRUE(root.GetIntegerFeature(FEAT_COPY_COUNT).GetRange(minimum, maximum));
    EXPECT_EQ(maximum, 99);
    EXPECT_EQ(root.GetIntegerFeature(FEAT_COPY_COUNT).GetValue(), 1) << "the base's default stays";
    EXPECT_FALSE(services.IsFeatureSupported(FeatureIdWithContext(FEAT_SAVED_JOB), false));
    EXPECT_TRUE(root.GetBooleanFeature(FeatureId(9000)).GetValue());
    ListOfFeaturesRef media = root.GetListOfFeatures(FEAT_MEDIA);
    EXPECT_EQ(media.GetOptionFeature(FEAT_MEDIA_TYPE).GetAllowedValues().GetNumValues(), 2u);
    EXPECT_EQ(media.GetOptionFeature(FEAT_MEDIA_COLOR).GetValue(), ValueId(6810));
    EXPECT_EQ(media.GetOptionFeature(FEAT_PAGE_SIZE).GetAllowedValues().GetNumValues(), 3u) << "the rest of 210 stays";

    // The product's constraint holds: labels, chosen last, make the job one-sided.
    root.GetOptionFeature(FEAT_SIDES_IMAGED).SetValue(VAL_DUPLEX_LONG_EDGE);
    media.GetOptionFeature(FEAT_MEDIA_TYPE).SetValue(VAL_MEDIA_TYPE_LABELS);
    EXPECT_EQ(root.GetOptionFeature(FEAT_SIDES_IMAGED).GetValue(), ValueId(VAL_SIMPLEX));
}

TEST(DataModelFile, EveryPageSizeTheBaseOffersIsOneOfThePageSizeDatabase)
{
    auto manager = coretest::Populated(coretest::BaseDataFile());
    DataModelFeatureServices& services = manager->GetFeatureServices();
    MediaHandler& media = services.GetMediaHandler();  // no call-back object: the library's own sizes
    for (const FeatureIdWithContext& feature :
         {FeatureIdWithContext{FEAT_MEDIA, FEAT_PAGE_SIZE},
          FeatureIdWithContext{FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE},
          FeatureIdWithContext{FEAT_DOCUMENT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE}}) {
        const std::vector<ValueId> values =
            services.GetRootListOfFeatures().GetOptionFeature(feature).GetAllowedValues().GetValues();
        ASSERT_GT(values.size(), 2u) << feature.GetAsString().ToUtf8();
        for (const ValueId& value : values) {
            SCOPED_TRACE(feature.GetAsString().ToUtf8() + " value " + std::to_string(value.GetNumber()));
            if (value == ValueId(VAL_PAGE_SIZE_CUSTOM)) {
                continue;  // the custom size: its dimensions are the settings'
            }
            const PageSize size = media.GetPageSize(value);
            EXPECT_EQ(size.GetValueId(), value);
            EXPECT_GT(size.GetWidth().GetValue(Dimension::Millimeter), 0.0);
            EXPECT_GT(size.GetLength().GetValue(Dimension::Millimeter), 0.0);
        }
    }
}

TEST(DataModelFile, AFileThatCannotBeReadIsAnUnsupportedRequest)
{
    testfiles::TempFolder folder;
    EXPECT_THROW(coretest::Populated(folder.Path() / "absent.json"), ExceptionUnsupportedFeatureRequest);
    EXPECT_THROW(coretest::Populated(folder.Path()), ExceptionUnsupportedFeatureRequest) << "a folder";
    auto manager = coretest::Models().CreateDataModelManager(DataModelCodes::SETTINGS_SCOPE_DOCUMENT, CXString(),
                                                             nullptr, nullptr, false, true);
    EXPECT_THROW(manager->PopulateFromSourceData({}), ExceptionUnsupportedFeatureRequest);
    EXPECT_THROW(manager->GetFeatureServices(), ExceptionUnsupportedFeatureRequest);
    EXPECT_THROW(coretest::Models().CreateDataModelManager(3, CXString(u"x"), nullptr, nullptr, false, true),
                 ExceptionInvalidArgument);
}

TEST(DataModelFile, InvalidJsonNamesTheFileAndTheOffset)
{
    const struct {
        const char* name;
        const char* file;
        std::string json;
        const char* fault;  // what follows the file's path
    } cases[] = {
        {"syntax", "broken.json", "{\"dataModel\": 1,\n \"features\": [}",
         "(offset 31): not valid JSON: parse error at line 2, column 15: syntax error"},
        {"number overflow", "broken.json", R"({"dataModel": 1, "features": [{"feature": 43, "default": 1e309}]})",
         "(offset 61): not valid JSON: number overflow parsing '1e309'"},
        {"cut short", "broken.json", R"({"dataModel": 1)",
         "(offset 15): not valid JSON: parse error at line 1, column 16: syntax error while parsing object - "
         "unexpected end of input"},
        {"file name beyond ASCII", "mod\u00e8le.json", "{,}", "(offset 1): not valid JSON: parse error at line 1"},
    };
    testfiles::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = coretest::WriteFile(folder.Path(), c.file, c.json);
        const std::string message = FailureOf(file);
        EXPECT_EQ(message.rfind(file.string() + " " + c.fault, 0), 0u) << message;
    }
}

// File names are UTF-8 here; the messages that are no JSON fault name them as written too.
TEST(DataModelFile, FilesBeyondAsciiAreNamedAsWritten)
{
    testfiles::TempFolder folder;
    const auto missing = folder.Path() / "mod\u00e8le absent.json";
    std::string message;
    try {
        coretest::Populated(missing);
    } catch (const TalvoException& e) {
        message = e.GetMessage().ToUtf8();
    }
    EXPECT_EQ(message.rfind("data-model file " + missing.string() + " cannot be read", 0), 0u) << message;
    const auto child = coretest::WriteFile(folder.Path(), "child.json",
                                           R"({"dataModel": 1, "base": "base d\u00e9part.json", "features": []})");
    EXPECT_NE(FailureOf(child).find("base file " + (folder.Path() / "base d\u00e9part.json").string() + " does not exist"),
              std::string::npos)
        << FailureOf(child);
}

TEST(DataModelFile, InvalidContentsNameTheFileThePlaceAndTheFault)
{
    struct Case {
        const char* name;
        std::string json;
        const char* pointer;
        const char* fault;
    };
    const auto one = [](const std::string& entry) { return R"({"dataModel": 1, "features": [)" + entry + "]}"; };
    const std::string lists = R"({"feature": "FEAT_FINISHING", "type": "list", "items": "collection", "features": [
        {"feature": "FEAT_COPY_COUNT", "type": "integer"}], )";
    const Case cases[] = {
        {"not an object", "[]", "/", "a data-model file is a JSON object"},
        {"no version", R"({"features": []})", "/", "the member \"dataModel\" (the format version, 1) is missing"},
        {"later version", R"({"dataModel": 2})", "/dataModel", "this reader knows format version 1 only"},
        {"unknown member", R"({"dataModel": 1, "feature": []})", "/feature", "unknown member \"feature\""},
        {"features not an array", R"({"dataModel": 1, "features": {}})", "/features", "the features are a JSON array"},
        {"entry not an object", one("3"), "/features/0", "a feature entry is a JSON object"},
        {"no feature", one(R"({"type": "boolean"})"), "/features/0", "the member \"feature\" is missing"},
        {"unknown feature name", one(R"({"feature": "FEAT_NO_SUCH", "type": "boolean"})"), "/features/0/feature",
         "FEAT_NO_SUCH is not a feature name"},
        {"the root feature", one(R"({"feature": 2, "type": "boolean"})"), "/features/0/feature",
         "feature 2 is the root of the settings"},
        {"feature number not positive", one(R"({"feature": -4, "type": "boolean"})"), "/features/0/feature",
         "feature number -4 is not positive"},
        {"new feature without type", one(R"({"feature": 43})"), "/features/0",
         "feature 43 is new here, so it needs a \"type\""},
        {"unknown type", one(R"({"feature": 43, "type": "float"})"), "/features/0/type", "the type is one of"},
        {"member of another type", one(R"({"feature": 43, "type": "integer", "values": [5010]})"), "/features/0/values",
         "a feature of type integer has no member \"values\""},
        {"flag not a boolean", one(R"({"feature": 43, "type": "integer", "required": 1})"), "/features/0/required",
         "\"required\" is true or false"},
        {"unknown value name", one(R"({"feature": 36, "type": "option", "values": ["VAL_JOB_TYPE_FAX", "VAL_X"]})"),
         "/features/0/values/1", "VAL_X is not a value name"},
        {"value listed twice", one(R"({"feature": 36, "type": "option", "values": [7890, "VAL_JOB_TYPE_NORMAL"]})"),
         "/features/0/values/1", "value 7890 is listed twice"},
        {"run-time value number", one(R"({"feature": 36, "type": "option", "values": [11220]})"),
         "/features/0/values/0", "value number 11220 lies among the run-time values"},
        {"default not allowed",
         one(R"({"feature": 36, "type": "option", "values": ["VAL_JOB_TYPE_NORMAL"], "default": 7894})"),
         "/features/0/default", "the default 7894 is not one of the feature's values"},
        {"required without default", one(R"({"feature": 36, "type": "option", "required": true, "values": [7890]})"),
         "/features/0", "a required option feature needs a default other than VAL_UNSPECIFIED"},
        {"default outside the range", one(R"({"feature": 43, "type": "integer", "range": [1, 9], "default": 0})"),
         "/features/0/default", "the default 0 is outside the range 1 to 9"},
        {"empty range", one(R"({"feature": 43, "type": "integer", "range": [9, 1]})"), "/features/0/range",
         "the minimum 9 is above the maximum 1"},
        {"number beyond 32 bits", one(R"({"feature": 43, "type": "integer", "default": 4294967296})"),
         "/features/0/default", "does not fit 32 bits"},
        {"fraction for an integer", one(R"({"feature": 43, "type": "integer", "default": 1.5})"), "/features/0/default",
         "a default must be a whole number"},
        {"boolean as text", one(R"({"feature": 216, "type": "boolean", "default": "yes"})"), "/features/0/default",
         "a boolean value is true or false"},
        {"dimension unit", one(R"({"feature": 172, "type": "dimension", "default": {"value": 1, "unit": 7}})"),
         "/features/0/default/unit", "the unit is 0 (inches), 5 (mm)"},
        {"dimension without value", one(R"({"feature": 172, "type": "dimension", "default": {"unit": 6}})"),
         "/features/0/default/value", "a dimension needs a finite number"},
        {"date that does not exist", one(R"({"feature": 827, "type": "dateTime", "default": "2023-02-29T00:00:00Z"})"),
         "/features/0/default", "a date-time value is a UTC time"},
        {"local time", one(R"({"feature": 827, "type": "dateTime", "default": "2024-02-29T00:00:00"})"),
         "/features/0/default", "a date-time value is a UTC time"},
        {"blank before a date-time", one(R"({"feature": 827, "type": "dateTime", "default": " 2024-02-29T00:00:00Z"})"),
         "/features/0/default", "a date-time value is a UTC time"},
        {"milliseconds of two digits",
         one(R"({"feature": 827, "type": "dateTime", "default": "2024-02-29T00:00:00.25Z"})"), "/features/0/default",
         "a date-time value is a UTC time"},
        {"resolution of one number", one(R"({"feature": 94, "type": "resolution", "default": [600]})"),
         "/features/0/default", "a resolution value is [cross-feed dpi, feed dpi]"},
        {"resolutions not an array", one(R"({"feature": 94, "type": "resolution", "values": {"x": 600}})"),
         "/features/0/values", "the values of a resolution feature are a JSON array"},
        {"resolution value of three numbers",
         one(R"({"feature": 94, "type": "resolution", "values": [[600, 600], [1200, 1200, 3]]})"),
         "/features/0/values/1", "a resolution value is [cross-feed dpi, feed dpi]"},
        {"resolution listed twice",
         one(R"({"feature": 94, "type": "resolution", "values": [[600, 600], [1200, 600], [600, 600]]})"),
         "/features/0/values/2", "resolution 600 x 600 is listed twice"},
        {"resolution default not listed",
         one(R"({"feature": 94, "type": "resolution", "values": [[1200, 1200]], "default": [600, 600]})"),
         "/features/0/default", "the default 600 x 600 is not one of the feature's resolutions"},
        {"resolution default not listed, without a default given",
         one(R"({"feature": 94, "type": "resolution", "values": [[1200, 1200]]})"), "/features/0",
         "the default 600 x 600 is not one of the feature's resolutions"},
        {"default text too long", one(R"({"feature": 78, "type": "string", "maxCharacters": 3, "default": "abcd"})"),
         "/features/0/default", "the default has 4 characters; the feature takes 0 to 3"},
        {"default with a character not allowed",
         one(R"({"feature": 960, "type": "string", "supportedCharacters": "0123456789", "default": "12a"})"),
         "/features/0/default", "character 2 of the default is not a supported character"},
        {"characters the wrong way round",
         one(R"({"feature": 960, "type": "string", "minCharacters": 8, "maxCharacters": 4})"), "/features/0",
         "minCharacters 8 is above maxCharacters 4"},
        {"bytes beyond ASCII", one(R"({"feature": 638, "type": "bytes", "default": "\u00e9"})"), "/features/0/default",
         "a bytes value holds ASCII characters only"},
        {"feature defined twice",
         one(R"({"feature": 43, "type": "integer"}, {"feature": "FEAT_COPY_COUNT", "type": "integer"})"),
         "/features/1/feature", "feature 43 is defined twice in this collection (also at /features/0)"},
        {"fault inside a collection", one(R"({"feature": 210, "type": "collection", "features": [
               {"feature": 168, "type": "option", "default": "A4"}]})"),
         "/features/0/features/0/default", "A4 is not a value name"},
        {"page size the database lacks", one(R"({"feature": 210, "type": "collection", "features": [
               {"feature": 168, "type": "option", "values": ["VAL_PAGE_SIZE_LETTER", 6433, "VAL_PAGE_SIZE_CUSTOM"]}]})"),
         "/features/0/features/0/values/1", "page size 6433 is not in the page-size database"},
        {"page-size default the database lacks", one(R"({"feature": 168, "type": "option", "default": 6439})"),
         "/features/0/default", "page size 6439 is not in the page-size database"},
        {"page size the database lacks in a default item",
         one(R"({"feature": 192, "type": "list", "items": "collection", "features": [
               {"feature": 168, "type": "option"}], "default": [{"168": "VAL_PAGE_SIZE_A4"}, {"168": 6437}]})"),
         "/features/0/default/1/168", "page size 6437 is not in the page-size database"},
        {"list without items", one(R"({"feature": 144, "type": "list"})"), "/features/0",
         "a new list needs \"items\": \"option\" or \"collection\""},
        {"list of unknown items", one(R"({"feature": 144, "type": "list", "items": "integer"})"), "/features/0/items",
         "the items of a list are \"option\" or \"collection\""},
        {"values in a list of collections", one(lists + R"("values": [5010]})"), "/features/0/values",
         "a list of collections has no values"},
        {"default item with an unknown feature", one(lists + R"("default": [{"FEAT_JOB_NAME": "x"}]})"),
         "/features/0/default/0/FEAT_JOB_NAME", "the list's items have no feature 78"},
        {"default item out of range", one(R"({"feature": 144, "type": "list", "items": "collection", "features": [
               {"feature": 43, "type": "integer", "range": [1, 5], "default": 1}], "default": [{"43": 6}]})"),
         "/features/0/default/0/43", "6 is outside feature 43's range 1 to 5"},
        {"option item not allowed",
         one(R"({"feature": 144, "type": "list", "items": "option", "values": [6254], "default": [6270]})"),
         "/features/0/default", "default item 6270 is not one of the list's values"},
        {"remove from a file without base", one(R"({"feature": 43, "remove": true})"), "/features/0/feature",
         "feature 43 cannot be removed: the base does not define it"},
        {"remove with more", one(R"({"feature": 43, "remove": true, "type": "integer"})"), "/features/0/type",
         "unknown member \"type\""},
        {"constraint of one condition",
         R"({"dataModel": 1, "features": [{"feature": 216, "type": "boolean"}],
             "constraints": [{"conditions": [{"feature": 216, "equals": true}]}]})",
         "/constraints/0/conditions", "a constraint has \"conditions\": an array of at least two conditions"},
        {"condition on a missing feature",
         R"({"dataModel": 1, "features": [{"feature": 216, "type": "boolean"}],
             "constraints": [{"conditions": [{"feature": 216, "equals": true}, {"feature": 9999, "equals": true}]}]})",
         "/constraints/0/conditions/1/feature", "9999 is no feature of the model reached through collections only"},
        {"condition with both comparisons",
         R"({"dataModel": 1, "features": [{"feature": 216, "type": "boolean"}, {"feature": 46, "type": "boolean"}],
             "constraints": [{"conditions": [{"feature": 216, "equals": true, "notEquals": false},
                                             {"feature": 46, "equals": true}]}]})",
         "/constraints/0/conditions/0", "a condition has exactly one of \"equals\" and \"notEquals\""},
        {"condition value of another type",
         R"({"dataModel": 1, "features": [{"feature": 216, "type": "boolean"}, {"feature": 46, "type": "boolean"}],
             "constraints": [{"conditions": [{"feature": 216, "equals": 5010}, {"feature": 46, "equals": true}]}]})",
         "/constraints/0/conditions/0/equals", "a boolean value is true or false"},
        {"condition on a text",
         R"({"dataModel": 1, "features": [{"feature": 78, "type": "string"}, {"feature": 46, "type": "boolean"}],
             "constraints": [{"conditions": [{"feature": 78, "equals": "x"}, {"feature": 46, "equals": true}]}]})",
         "/constraints/0/conditions/0/feature", "conditions compare option, boolean or integer features"},
        {"base not a text", R"({"dataModel": 1, "base": 3})", "/base", "the base is the path of a data-model file"},
        {"base missing", R"({"dataModel": 1, "base": "nowhere.json"})", "/base", "nowhere.json does not exist"},
        {"base is itself", R"({"dataModel": 1, "base": "bad.json"})", "/base",
         "is already a base of this file: the bases form a loop"},
        {"override of another type", R"({"dataModel": 1, "base": "model.json",
             "features": [{"feature": "FEAT_COPY_COUNT", "type": "boolean"}]})",
         "/features/0/type", "the base defines feature 43 with type integer; remove it to change its type"},
        {"override narrowing away the base's default", R"({"dataModel": 1, "base": "model.json",
             "features": [{"feature": "FEAT_JOB_TYPE", "values": ["VAL_JOB_TYPE_SECURE"]}]})",
         "/features/0", "the default 7890 is not one of the feature's values"},
        {"override of items", R"({"dataModel": 1, "base": "model.json",
             "features": [{"feature": "FEAT_FINISHING", "items": "collection"}]})",
         "/features/0/items", "the base's list holds option items; remove it to change them"},
    };
    testfiles::TempFolder folder;
    coretest::WriteFile(folder.Path(), "model.json", coretest::TestModelJson());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = coretest::WriteFile(folder.Path(), "bad.json", c.json);
        const std::string message = FailureOf(file);
        const std::string expected = file.string() + " (" + c.pointer + "): ";
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST(DataModelFile, AFaultInABaseNamesTheBase)
{
    testfiles::TempFolder folder;
    const auto base =
        coretest::WriteFile(folder.Path(), "base.json", R"({"dataModel": 1, "features": [{"feature": 43}]})");
    const auto product = coretest::WriteFile(folder.Path(), "product.json", R"({"dataModel": 1, "base": "base.json"})");
    const std::string message = FailureOf(product);
    EXPECT_EQ(message.rfind(base.string() + " (/features/0): feature 43 is new here", 0), 0u) << message;

    // Two files that name each other.
    coretest::WriteFile(folder.Path(), "a.json", R"({"dataModel": 1, "base": "b.json"})");
    coretest::WriteFile(folder.Path(), "b.json", R"({"dataModel": 1, "base": "a.json"})");
    EXPECT_NE(FailureOf(folder.Path() / "a.json").find("the bases form a loop"), std::string::npos);
}

TEST(DataModelFile, CollectionsNestedTooDeepAreRefused)
{
    std::string json = R"({"feature": 43, "type": "integer"})";
    for (int depth = 0; depth < 20; ++depth) {
        json =
            R"({"feature": )" + std::to_string(3000 + depth) + R"(, "type": "collection", "features": [)" + json + "]}";
    }
    testfiles::TempFolder folder;
    const auto file =
        coretest::WriteFile(folder.Path(), "deep.json", R"({"dataModel": 1, "features": [)" + json + "]}");
    EXPECT_NE(FailureOf(file).find("collections are nested more than 16 deep"), std::string::npos);
}

}  // namespace
