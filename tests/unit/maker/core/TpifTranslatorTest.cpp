// The TPIF translator: the ticket of a model's specified settings as XML, well formed and valid
// against docs/tpif-ticket.xsd whatever the texts hold, in both encodings, with the participating
// features of each kind of job and no passcode in clear.

#include "DataModelTestSupport.h"
#include "XmlLintTool.h"

#include "t2util/DataModelNames.h"
#include "t2util/TalvoException.h"

#include <pugixml.hpp>

#include <cctype>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace DataModelIds;

std::string Export(DataModelFeatureServices& services, int participating, int encoding, bool declaration = true)
{
    ByteBuffer buffer;
    services.GetTpifTranslator(participating)->ExportToBuffer(buffer, encoding, declaration);
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

pugi::xml_node Parsed(pugi::xml_document& document, const std::string& text)
{
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    EXPECT_TRUE(result) << result.description() << " in\n" << text;
    return document.child("tpif");
}

// The hostile texts a job name, a user name or a comment may hold, with what the ticket carries.
struct TextCase {
    const char* name;
    std::u16string text;
    std::string expected;  // UTF-8, as a parser gives it back
};

const TextCase kTexts[] = {
    {"markup", u"a <b> & \"c\" 'd' ]]>", "a <b> & \"c\" 'd' ]]>"},
    {"line ends", u"one\r\ntwo\nthree\rfour", ""},  // checked apart: XML parsers fold line ends
    {"controls",
     u"bell\x07nul\x01"
     u"esc\x1b",
     "bell\xEF\xBF\xBDnul\xEF\xBF\xBD"
     "esc\xEF\xBF\xBD"},
    {"latin", u"Z\u00fcrich na\u00efve caf\u00e9 \u20ac", "Z\xC3\xBCrich na\xC3\xAFve caf\xC3\xA9 \xE2\x82\xAC"},
    {"greek and cjk", u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u6f22\u5b57",
     "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\xBC\xA2\xE5\xAD\x97"},
    {"astral and lone surrogate", u"\U0001F600 \xD800x", "\xF0\x9F\x98\x80 \xEF\xBF\xBDx"},
};

TEST(TpifTranslator, HostileTextsGiveAWellFormedValidTicketInBothEncodings)
{
    SKIP_WITHOUT_XMLLINT();
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        coretest::TestModel model;
        model.Root().GetStringFeature(FeatureId(FEAT_JOB_NAME)).SetValue(CXString(c.text));
        for (const int encoding : {1, 2}) {
            SCOPED_TRACE(encoding);
            const std::string ticket = Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, encoding);
            EXPECT_EQ(testfiles::XmllintComplaints(ticket, true), "") << ticket;
            pugi::xml_document document;
            const std::string carried = Parsed(document, ticket).child("job-name").text().get();
            if (std::string(c.name) == "line ends") {
                // Every line survives, and nothing of it became markup.
                EXPECT_EQ(std::regex_replace(carried, std::regex("\r\n?|\n"), "|"), "one|two|three|four");
            } else if (encoding == 2 || std::string(c.name) != "latin") {
                EXPECT_EQ(carried, c.expected);
            }
        }
    }
}

TEST(TpifTranslator, TheAnsiEncodingKeepsEveryCharacterAsABytesOrAReference)
{
    coretest::TestModel model;
    model.Root().GetStringFeature(FeatureId(FEAT_JOB_NAME)).SetValue(CXString(u"Z\u00fcrich \u20ac \u03a9"));
    const std::string ticket = Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, 1);
    EXPECT_EQ(ticket.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", 0), 0u) << ticket;
    EXPECT_NE(ticket.find("Z\xFCrich \x80 &#937;"), std::string::npos) << ticket;
    const std::string utf8 = Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, 2);
    EXPECT_EQ(utf8.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << utf8;
    EXPECT_EQ(Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, 2, false).rfind("<tpif ", 0), 0u);
    ByteBuffer buffer;
    EXPECT_THROW(model.Services().GetTpifTranslator(DataModelCodes::TPIF_PRINT_JOB)->ExportToBuffer(buffer, 3, true),
                 ExceptionInvalidArgument);
}

TEST(TpifTranslator, EveryKindOfValueInItsSyntaxAndOnlyWhatIsSpecified)
{
    SKIP_WITHOUT_XMLLINT();
    coretest::TestModel model;
    const ListOfFeaturesRef root = model.Root();
    root.GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).SetValue(3);
    root.GetBooleanFeature(FeatureId(FEAT_BOOKLET)).SetValue(true);
    root.GetOptionFeature(FeatureId(FEAT_SIDES_IMAGED)).SetValue(ValueId(VAL_DUPLEX_SHORT_EDGE));
    root.GetOptionFeature(FeatureIdWithContext({FEAT_MEDIA, FEAT_MEDIA_TYPE})).SetValue(CXString(u"Heavy <gloss>"));
    root.GetDimensionFeature(FeatureIdWithContext({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH}))
        .SetValue(Dimension(2100, Dimension::TenthMillimeter));
    ByteBuffer bytes;
    bytes.appendAscii("\x01\x02\xff");
    root.GetBytesFeature(FeatureId(FEAT_SECURE_PRINT_PASSCODE)).SetValue(bytes);
    root.GetDateTimeFeature(FeatureId(FEAT_PRINT_AFTER_TIME)).SetValue(AttributeBytesDateTime(2025, 1, 2, 3, 4, 5, 6));
    root.GetResolutionFeature(FeatureId(FEAT_RESOLUTION)).SetValue(Resolution(1200, 1200, 3));
    const ListOfValuesRef finishing = root.GetListOfValues(FeatureId(FEAT_FINISHING));
    finishing.AppendOptionItem(ValueId(VAL_STAPLE_SINGLE_PORTRAIT));

    const std::string ticket = Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, 2);
    EXPECT_EQ(testfiles::XmllintComplaints(ticket, true), "") << ticket;
    pugi::xml_document document;
    const pugi::xml_node tpif = Parsed(document, ticket);
    EXPECT_STREQ(tpif.attribute("version").value(), "1.0");
    EXPECT_STREQ(tpif.attribute("job").value(), "print");
    const auto expect = [&](const char* element, const char* syntax, const char* text) {
        SCOPED_TRACE(element);
        const pugi::xml_node node = tpif.first_element_by_path(element);
        ASSERT_TRUE(node) << ticket;
        EXPECT_STREQ(node.attribute("syntax").value(), syntax);
        if (text != nullptr) {
            EXPECT_STREQ(node.text().get(), text);
        }
    };
    expect("copy-count", "integer", "3");
    expect("booklet", "boolean", "true");
    expect("sides-imaged", "keyword", "DUPLEX_SHORT_EDGE");
    expect("media", "collection", nullptr);
    expect("media/media-type", "name", "Heavy <gloss>");
    expect("media/media-size/media-width", "dimension", "2100");
    EXPECT_STREQ(tpif.first_element_by_path("media/media-size/media-width").attribute("unit").value(), "6");
    expect("print-after-time", "dateTime", "2025-01-02T03:04:05.006Z");
    expect("resolution", "resolution", "1200x1200");
    expect("finishing", "1setOf", nullptr);
    std::vector<std::string> items;
    for (const pugi::xml_node item : tpif.child("finishing").children("value"))
        items.push_back(item.text().get());
    EXPECT_EQ(items, (std::vector<std::string>{"PUNCH_2_HOLE", "STAPLE_SINGLE_PORTRAIT"}));
    // Defaults nobody chose stay out: the job name, the paper size, the job type.
    EXPECT_FALSE(tpif.child("job-name"));
    EXPECT_FALSE(tpif.first_element_by_path("media/page-size"));
    EXPECT_FALSE(tpif.child("job-type"));
    // The secure-print passcode goes only when its masking says it is encrypted (it has none here).
    EXPECT_FALSE(tpif.child("secure-print-passcode"));
}

TEST(TpifTranslator, OptionsNotSetAndFeaturesWithoutANameAreWrittenAsSuch)
{
    SKIP_WITHOUT_XMLLINT();
    coretest::TestModel model;
    const ListOfFeaturesRef root = model.Root();
    root.GetOptionFeature(FeatureIdWithContext({FEAT_MEDIA, FEAT_MEDIA_TYPE})).SetValue(ValueId(VAL_UNSPECIFIED));
    root.GetIntegerFeature(FeatureIdWithContext({FEAT_PAGE_EXCEPTIONS, FeatureId(741)})).SetValue(7);
    const std::string ticket = Export(model.Services(), DataModelCodes::TPIF_PRINT_JOB, 2);
    EXPECT_EQ(testfiles::XmllintComplaints(ticket, true), "") << ticket;
    pugi::xml_document document;
    const pugi::xml_node tpif = Parsed(document, ticket);
    EXPECT_FALSE(tpif.child("media")) << ticket;
    const pugi::xml_node numbered = tpif.first_element_by_path("page-exceptions/collection/feature");
    ASSERT_TRUE(numbered) << ticket;
    EXPECT_STREQ(numbered.attribute("number").value(), "741");
    EXPECT_STREQ(numbered.text().get(), "7");
}

// The participating features and the passcodes, over a model that has them.
const char* const kTicketModel = R"({
  "dataModel": 1,
  "features": [
    {"feature": "FEAT_JOB_NAME", "type": "string"},
    {"feature": "FEAT_JOB_PASSCODE", "type": "string"},
    {"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes"},
    {"feature": "FEAT_PASSCODE_ENCRYPTION", "type": "option", "values": ["VAL_ENCRYPTED"]},
    {"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
      {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "collection", "features": [
        {"feature": "FEAT_SAVED_JOB_PASSCODE", "type": "bytes"},
        {"feature": "FEAT_SAVED_JOB_PASSCODE_ENCRYPTION", "type": "option", "values": ["VAL_ENCRYPTED"]}]}]},
    {"feature": "FEAT_FAX", "type": "collection", "features": [
      {"feature": "FEAT_FAX_COVER_SHEET_NOTE", "type": "string"}]},
    {"feature": "FEAT_DEVICE_SETTINGS", "type": "collection", "features": [
      {"feature": "FEAT_HARD_DISK", "type": "option", "values": ["VAL_HARD_DISK_INSTALLED"]}]}
  ]
})";

TEST(TpifTranslator, AFaxTicketCarriesTheFaxAndNoTicketCarriesAPasscodeInClearOrThePrintersConfiguration)
{
    const testfiles::TempFolder folder("renps-tpif");
    auto manager = coretest::Populated(coretest::WriteFile(folder.Path(), "datamodel.json", kTicketModel));
    DataModelFeatureServices& services = manager->GetFeatureServices();
    const ListOfFeaturesRef root = services.GetRootListOfFeatures();
    root.GetStringFeature(FeatureId(FEAT_JOB_PASSCODE)).SetValue(CXString(u"4711"));
    ByteBuffer passcode;
    passcode.appendAscii("8642");
    root.GetBytesFeature(FeatureId(FEAT_SECURE_PRINT_PASSCODE)).SetValue(passcode);
    root.GetBytesFeature(FeatureIdWithContext({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE}))
        .SetValue(passcode);
    root.GetStringFeature(FeatureIdWithContext({FEAT_FAX, FEAT_FAX_COVER_SHEET_NOTE})).SetValue(CXString(u"note"));
    root.GetOptionFeature(FeatureIdWithContext({FEAT_DEVICE_SETTINGS, FEAT_HARD_DISK}))
        .SetValue(ValueId(VAL_HARD_DISK_INSTALLED));

    const std::string print = Export(services, DataModelCodes::TPIF_PRINT_JOB, 2);
    const std::string fax = Export(services, DataModelCodes::TPIF_FAX_JOB, 2);
    for (const std::string* ticket : {&print, &fax}) {
        EXPECT_EQ(ticket->find("4711"), std::string::npos) << *ticket;
        EXPECT_EQ(ticket->find("ODY0Mg=="), std::string::npos) << *ticket;  // "8642" in Base64
        EXPECT_EQ(ticket->find("hard-disk"), std::string::npos) << *ticket;
    }
    EXPECT_EQ(print.find("<fax "), std::string::npos) << print;
    EXPECT_NE(fax.find("<fax syntax=\"collection\">"), std::string::npos) << fax;
    EXPECT_NE(fax.find("<tpif version=\"1.0\" job=\"fax\">"), std::string::npos) << fax;

    // Masked passcodes go.
    root.GetOptionFeature(FeatureId(FEAT_PASSCODE_ENCRYPTION)).SetValue(ValueId(VAL_ENCRYPTED));
    root.GetOptionFeature(
            FeatureIdWithContext({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE_ENCRYPTION}))
        .SetValue(ValueId(VAL_ENCRYPTED));
    const std::string masked = Export(services, DataModelCodes::TPIF_PRINT_JOB, 2);
    EXPECT_NE(masked.find("<secure-print-passcode syntax=\"octetString\">ODY0Mg==</secure-print-passcode>"),
              std::string::npos)
        << masked;
    EXPECT_NE(masked.find("<saved-job-passcode syntax=\"octetString\">ODY0Mg==</saved-job-passcode>"),
              std::string::npos)
        << masked;
    EXPECT_EQ(masked.find("4711"), std::string::npos) << masked;
}

// The schema names every feature the identifier list names, so that every ticket validates.
TEST(TpifTranslator, TheSchemaDeclaresAnElementForEveryNamedFeature)
{
    pugi::xml_document schema;
    ASSERT_TRUE(schema.load_file(testfiles::TpifSchema().c_str()));
    std::set<std::string> declared;
    for (const pugi::xml_node element : schema.child("xs:schema").children("xs:element"))
        declared.insert(element.attribute("name").value());
    for (const DataModelNames::FeatureName& feature : DataModelNames::GetFeatureNames()) {
        std::string name = CXString(feature.keyword).ToUtf8();
        for (char& c : name)
            c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(declared.count(name) == 1)
            << name << " is not in " << testfiles::TpifSchema() << ": run scripts/make-tpif-schema";
    }
}

}  // namespace
