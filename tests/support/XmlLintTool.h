// xmllint as an outside check of the TPIF job ticket: a document is well formed and valid against
// docs/tpif-ticket.xsd. Tests skip (GTEST_SKIP) when the command is missing; scripts/install-deps
// installs it (libxml2-utils).
#pragma once

#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testfiles {

inline bool XmllintAvailable()
{
    static const bool available = std::system("xmllint --version >/dev/null 2>&1") == 0;
    return available;
}

#define SKIP_WITHOUT_XMLLINT()                                                                         \
    do {                                                                                               \
        if (!testfiles::XmllintAvailable())                                                            \
            GTEST_SKIP() << "the xmllint command is not installed (scripts/install-deps installs it)"; \
    } while (0)

// The schema of the ticket.
inline std::filesystem::path TpifSchema()
{
    return std::filesystem::path(RENPS_SOURCE_DIR) / "docs" / "tpif-ticket.xsd";
}

// What xmllint says of the document: empty when it is well formed and, with schema, valid.
inline std::string XmllintComplaints(const std::string& document, bool schema)
{
    const TempFolder folder("renps-xmllint");
    const std::filesystem::path file = folder.Path() / "ticket.xml";
    std::ofstream(file, std::ios::binary) << document;
    std::string command = "xmllint --noout ";
    if (schema)
        command += "--schema '" + TpifSchema().string() + "' ";
    command += "'" + file.string() + "' 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "xmllint cannot be run";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    const int status = pclose(pipe);
    if (status == 0)
        return std::string();
    return said.empty() ? std::string("xmllint failed") : said;
}

}  // namespace testfiles
