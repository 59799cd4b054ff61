// The openssl command as an outside check of what the system encrypts: "openssl enc" with
// AES-256-CBC and PBKDF2, the pass phrase passed in a file so that it shows in no process list.
// Tests skip (GTEST_SKIP) when the command is missing; scripts/install-deps installs it.
#pragma once

#include "TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace testfiles {

// Whether the openssl command runs here.
inline bool OpensslAvailable()
{
    static const bool available = std::system("openssl version >/dev/null 2>&1") == 0;
    return available;
}

#define SKIP_WITHOUT_OPENSSL()                                                                         \
    do {                                                                                               \
        if (!testfiles::OpensslAvailable())                                                            \
            GTEST_SKIP() << "the openssl command is not installed (scripts/install-deps installs it)"; \
    } while (0)

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0xF]);
    }
    return text;
}

// Runs "openssl enc <direction> -aes-256-cbc -pbkdf2" on input under passPhrase (with the salt given
// in hexadecimal and further options, when not empty); the output, or nullopt when the command fails.
inline std::optional<std::string> OpensslEnc(const std::string& direction, const std::string& input,
                                             const std::string& passPhrase, const std::string& saltHex = "",
                                             const std::string& options = "")
{
    const TempFolder folder("renps-openssl");
    const auto in = folder.Path() / "in";
    const auto out = folder.Path() / "out";
    const auto pass = folder.Path() / "pass";
    WriteWholeFile(in, input);
    WriteWholeFile(pass, passPhrase + "\n");
    std::ostringstream command;
    command << "openssl enc " << direction << " -aes-256-cbc -pbkdf2 -iter 10000 -md sha256 -pass file:'"
            << pass.string() << "' -in '" << in.string() << "' -out '" << out.string() << "'";
    if (!saltHex.empty())
        command << " -S " << saltHex;
    if (!options.empty())
        command << " " << options;
    command << " 2>/dev/null";
    if (std::system(command.str().c_str()) != 0)
        return std::nullopt;
    return ReadWholeFile(out);
}

inline std::optional<std::string> OpensslDecrypt(const std::string& cipherText, const std::string& passPhrase,
                                                 const std::string& saltHex = "")
{
    return OpensslEnc("-d", cipherText, passPhrase, saltHex);
}

inline std::optional<std::string> OpensslEncrypt(const std::string& plain, const std::string& passPhrase,
                                                 const std::string& saltHex)
{
    return OpensslEnc("-e", plain, passPhrase, saltHex);
}

}  // namespace testfiles
