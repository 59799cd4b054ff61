// JsonNode: one place in a JSON document being read, with the document's name and the JSON pointer
// of the place ("/commands/3/feature"), so that every fault names both. Faults throw
// ExceptionInvalidData in the form JsonFault gives: "<source> (<pointer>): <fault>"; a document that
// does not parse names the offset where parsing stopped.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class T2UTIL_API JsonNode {
public:
    // Parses text; the root node of the document named source.
    static JsonNode Parse(std::string_view text, const std::string& source);
    // Reads and parses a file (the source is its path); a file that cannot be read throws too.
    static JsonNode ParseFile(const std::string& posixPath);

    const std::string& Source() const;
    // The JSON pointer of this node; "" for the root.
    const std::string& Pointer() const;
    // The number of steps from the root down to this node (0 for the root).
    std::size_t Depth() const;

    // Throws ExceptionInvalidData naming source and pointer.
    [[noreturn]] void Fail(const std::string& fault) const;

    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;

    // A required member of an object (fails for a non-object or a missing member).
    JsonNode Member(const std::string& name) const;
    // An optional member; nullopt when absent (fails for a non-object).
    std::optional<JsonNode> OptionalMember(const std::string& name) const;
    // Fails when the object holds a member not in allowed (catches misspelt names).
    void AllowOnly(std::initializer_list<std::string_view> allowed) const;
    // The members of an object in the document's order, as (name, node).
    std::vector<std::pair<std::string, JsonNode>> Members() const;
    // The elements of an array.
    std::vector<JsonNode> Elements() const;

    // Typed values; each fails on another JSON type or a value out of range.
    std::string AsString() const;
    CXString AsText() const;  // the string as UTF-16
    bool AsBool() const;
    std::int64_t AsInteger() const;
    // An integer within [minimum, maximum].
    std::int64_t AsInteger(std::int64_t minimum, std::int64_t maximum) const;
    double AsNumber() const;

private:
    // The parsed value, the document that owns it, and where it is; the JSON library stays inside.
    struct Place;
    explicit JsonNode(std::shared_ptr<const Place> place);

    std::shared_ptr<const Place> place_;
};
