// Mutations of JSON text for the deterministic drivers of the file readers: byte changes, telling
// characters, deletions and repeats of a range, telling values and the format's own words put in,
// numbers replaced, and splices from other seeds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FuzzDriverMain.h"

namespace fuzzdriver {

// Words every JSON reader should meet: wrong types, extreme numbers, odd strings and escapes.
inline const std::vector<std::string>& JsonWords()
{
    // clang-format off
    static const std::vector<std::string> words = {
        "\"",     "{}",         "[]",     "null",          "true",          "false",     "0",
        "-1",     "1.5",        "1e999",  "-1e999",        "4294967296",    "2147483648", "-2147483649",
        "65536",  "9223372036854775807",  "9223372036854775808",            "18446744073709551616",
        "\"\"",   "\"\\u0000\"", "\"\\ud800\"", "\"\\u00e9\"", "\"\xc3\xa9\"", "\"\xff\"", "\"..\"",
        "\"/\"",  "\"\\\\\"",   "\"0x\"", "\"0xFFFFFFFFFFFFFFFFF\"",       "\"%s\"",     "\"%d\"",
        "\"%n\"", "\"%99999999d\"", "\"%S%S%S\"", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "{\"a\":{\"a\":{\"a\":{}}}}",
        ",",      ":",          "\n",     "/*",            "\xef\xbb\xbf",
    };
    // clang-format on
    return words;
}

// A mutator over JSON text that also puts in the given words (member names, keywords of the format).
inline Mutator JsonMutator(std::vector<std::string> formatWords)
{
    std::vector<std::string> words = JsonWords();
    for (std::string& word : formatWords)
        words.push_back("\"" + word + "\"");
    return [words = std::move(words)](Bytes& bytes, FuzzRandom& random, const std::vector<Bytes>& seeds) {
        static const char Telling[] = {'{', '}', '[', ']', '"', ':',  ',',  '\\',   '0',
                                       '9', '-', '.', 'e', ' ', '\n', '\0', '\x80', '\xff'};
        const auto at = [&](std::size_t extra) { return random.Below(bytes.size() + extra); };
        switch (random.Below(9)) {
            case 0:  // flip one bit
                if (!bytes.empty())
                    bytes[at(0)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
                break;
            case 1:  // one telling character in place of another
                if (!bytes.empty())
                    bytes[at(0)] = static_cast<std::uint8_t>(Telling[random.Below(std::size(Telling))]);
                break;
            case 2: {  // delete a range
                if (!bytes.empty()) {
                    const std::size_t from = at(0);
                    const std::size_t count = 1 + random.Below(std::min<std::size_t>(24, bytes.size() - from));
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
                }
                break;
            }
            case 3: {  // repeat a range
                if (!bytes.empty()) {
                    const std::size_t from = at(0);
                    const std::size_t count = 1 + random.Below(std::min<std::size_t>(64, bytes.size() - from));
                    const Bytes piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from + count), piece.begin(), piece.end());
                }
                break;
            }
            case 4:  // put a word in
            case 5: {
                const std::string& word = words[random.Below(words.size())];
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at(1)), word.begin(), word.end());
                break;
            }
            case 6: {  // a value (a number, a string, a literal) replaced by a word
                if (bytes.empty())
                    break;
                std::size_t from = at(0);
                while (from < bytes.size() && bytes[from] != ':' && bytes[from] != '[' && bytes[from] != ',')
                    ++from;
                if (from >= bytes.size())
                    break;
                ++from;
                while (from < bytes.size() && bytes[from] == ' ')
                    ++from;
                std::size_t to = from;
                if (to < bytes.size() && bytes[to] == '"') {
                    ++to;
                    while (to < bytes.size() && bytes[to] != '"')
                        to += bytes[to] == '\\' ? 2 : 1;
                    to = std::min(to + 1, bytes.size());
                } else {
                    while (to < bytes.size() &&
                           std::string(",]}\n ").find(static_cast<char>(bytes[to])) == std::string::npos)
                        ++to;
                }
                const std::string& word = words[random.Below(words.size())];
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                            bytes.begin() + static_cast<std::ptrdiff_t>(to));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from), word.begin(), word.end());
                break;
            }
            case 7:  // truncate
                bytes.resize(bytes.empty() ? 0 : at(0));
                break;
            default: {  // splice in a piece of another seed
                const Bytes& other = seeds[random.Below(seeds.size())];
                if (!other.empty()) {
                    const std::size_t from = random.Below(other.size());
                    const std::size_t count = 1 + random.Below(std::min<std::size_t>(256, other.size() - from));
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at(1)),
                                 other.begin() + static_cast<std::ptrdiff_t>(from),
                                 other.begin() + static_cast<std::ptrdiff_t>(from + count));
                }
                break;
            }
        }
    };
}

// The text of a file of the repository.
inline Bytes RepositoryFile(const std::string& relative)
{
    return ReadFileBytes(std::filesystem::path(RENPS_SOURCE_DIR) / relative);
}

// The folders inside a folder of the repository, in name order.
inline std::vector<std::filesystem::path> RepositoryFolders(const std::string& relative)
{
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(RENPS_SOURCE_DIR) / relative))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace fuzzdriver
