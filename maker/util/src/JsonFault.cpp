#include "t2util/JsonFault.h"

#include "t2util/TalvoException.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Reads a text through to its first fault and keeps nothing else: the parser hands every fault,
// number overflow included, to parse_error with the count of bytes it has read.
class FaultFinder : public Json::json_sax_t {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(Json::number_integer_t) override { return true; }
    bool number_unsigned(Json::number_unsigned_t) override { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) override { return true; }
    bool string(Json::string_t&) override { return true; }
    bool binary(Json::binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(Json::string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const Json::exception& failure) override
    {
        found_ = true;
        // The offending byte is the last one read.
        offset_ = position > 0 ? position - 1 : 0;
        what_ = failure.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the tag
        if (const auto tagEnd = what_.find("] "); what_.rfind("[json.exception", 0) == 0 && tagEnd != std::string::npos)
            what_ = what_.substr(tagEnd + 2);
        return false;
    }

    bool Found() const { return found_; }
    std::size_t Offset() const { return offset_; }
    const std::string& What() const { return what_; }

private:
    bool found_ = false;
    std::size_t offset_ = 0;
    std::string what_;
};

}  // namespace

std::string JsonFault::Member(const std::string& pointer, std::string_view name)
{
    std::string escaped = pointer + "/";
    for (char c : name) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

std::string JsonFault::Element(const std::string& pointer, std::size_t index)
{
    return pointer + "/" + std::to_string(index);
}

CXString JsonFault::Message(const std::string& file, const std::string& pointer, const CXString& fault)
{
    return CXString::Formatted(u"%s (%s): %s", CXString::FromMultiByte(file, 65001),
                               CXString::FromMultiByte(pointer.empty() ? std::string("/") : pointer, 65001), fault);
}

void JsonFault::Throw(const char16_t* method, const std::string& file, const std::string& pointer,
                      const CXString& fault)
{
    T2_THROW(InvalidData, method, u"%s", Message(file, pointer, fault));
}

void JsonFault::ThrowNotJson(const char16_t* method, const std::string& file, std::string_view text)
{
    FaultFinder finder;
    Json::sax_parse(text.begin(), text.end(), &finder);
    // The caller's parser refused the text, so the finder has its fault; were it not so, the end
    // of the text is the place to look.
    const std::size_t offset = finder.Found() ? finder.Offset() : text.size();
    const CXString what = finder.Found() ? CXString::FromMultiByte(finder.What(), 65001) : CXString(u"");
    T2_THROW(InvalidData, method, u"%s (offset %zu): not valid JSON%s%s", CXString::FromMultiByte(file, 65001), offset,
             what.IsEmpty() ? u"" : u": ", what);
}
