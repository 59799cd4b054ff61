// What every JSON reader built on JsonNode reports: the source, the JSON pointer of the node, the fault.
#include "t2util/JsonFault.h"
#include "t2util/JsonNode.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(JsonNode, FaultsNameTheSourceAndThePointer)
{
    const struct {
        const char* name;
        std::string json;
        std::function<void(const JsonNode&)> read;
        std::string message;
    } cases[] = {
        {"missing member", R"({"a": {}})", [](const JsonNode& root) { root.Member("a").Member("b"); },
         "doc.json (/a): the member \"b\" is missing"},
        {"not an object", R"({"a": [1]})", [](const JsonNode& root) { root.Member("a").Member("b"); },
         "doc.json (/a): expected an object, found array"},
        {"wrong type in an array", R"({"a": [true, "x"]})",
         [](const JsonNode& root) {
             for (const JsonNode& element : root.Member("a").Elements())
                 element.AsBool();
         },
         "doc.json (/a/1): expected true or false, found string"},
        {"unknown member points at it", R"({"a": {"ok": 1, "typo": 2}})",
         [](const JsonNode& root) { root.Member("a").AllowOnly({"ok"}); },
         "doc.json (/a/typo): unknown member \"typo\""},
        {"slash and tilde in names are escaped", R"({"a/b": {"c~d": "x"}})",
         [](const JsonNode& root) { root.Member("a/b").Member("c~d").AsInteger(); },
         "doc.json (/a~1b/c~0d): expected a whole number, found string"},
        {"the root is /", "[]", [](const JsonNode& root) { root.Member("a"); },
         "doc.json (/): expected an object, found array"},
        {"whole number beyond 64 bits", R"({"n": 18446744073709551615})",
         [](const JsonNode& root) { root.Member("n").AsInteger(); },
         "doc.json (/n): the number 18446744073709551615 is out of range"},
        {"number out of the asked range", R"({"n": [0, 7]})",
         [](const JsonNode& root) { root.Member("n").Elements().at(1).AsInteger(0, 5); },
         "doc.json (/n/1): the number 7 is outside 0 to 5"},
        {"syntax", "{\"a\": [1,]}", [](const JsonNode&) {},
         "doc.json (offset 9): not valid JSON: parse error at line 1, column 10: syntax error while parsing value - "
         "unexpected ']'; expected '[', '{', or a literal"},
        {"number overflow", R"({"a": 2e308})", [](const JsonNode&) {},
         "doc.json (offset 10): not valid JSON: number overflow parsing '2e308'"},
        {"trailing text", "{} x", [](const JsonNode&) {},
         "doc.json (offset 3): not valid JSON: parse error at line 1, column 4: syntax error while parsing value - "
         "invalid literal; last read: '{} x'; expected end of input"},
        {"empty", "", [](const JsonNode&) {},
         "doc.json (offset 0): not valid JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read(JsonNode::Parse(c.json, "doc.json"));
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionInvalidData& error) {
            EXPECT_EQ(error.GetMessage().ToUtf8(), c.message);
        }
    }
}

TEST(JsonNode, KnowsItsPointerAndDepth)
{
    const JsonNode root = JsonNode::Parse(R"({"a": {"b": [0, {"c": 1}]}})", "doc.json");
    const JsonNode c = root.Member("a").Member("b").Elements().at(1).Member("c");
    EXPECT_EQ(root.Pointer(), "");
    EXPECT_EQ(root.Depth(), 0u);
    EXPECT_EQ(c.Pointer(), "/a/b/1/c");
    EXPECT_EQ(c.Depth(), 4u);
    EXPECT_EQ(c.AsInteger(), 1);
    EXPECT_EQ(c.Source(), "doc.json");
}

TEST(JsonNode, AFileThatCannotBeOpenedNamesIt)
{
    try {
        JsonNode::ParseFile("/nonexistent/renps/doc.json");
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidData& error) {
        EXPECT_EQ(error.GetMessage().ToUtf8(), "/nonexistent/renps/doc.json: the file cannot be opened");
    }
}

TEST(JsonFault, MessagesKeepNamesBeyondAscii)
{
    EXPECT_EQ(
        JsonFault::Message("mod\u00e8le.json", JsonFault::Member("", "\u00e9t\u00e9"), CXString(u"fault")).ToUtf8(),
        "mod\u00e8le.json (/\u00e9t\u00e9): fault");
}

}  // namespace
