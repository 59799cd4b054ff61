// OidChecker: what a printer of the OID-attribute family reads from a job stream's attribute lines.
// The printer scans the PostScript header for comment lines "%%OID_ATT_<NAME> <value>" and the PJL
// header for "@PJL COMMENT OID_ATT_<NAME> <value>"; a value is a keyword (OID_VAL_..., TRUE, FALSE)
// or one quoted text, an optional ";" may follow, and the line ends there (LF or CR LF).
//
// One call from a test: printer::ParseOidLines(stream) answers the attributes read and the faults
// of the lines (a line with no value, a second value or any other text after it, a quote inside a
// quoted text, a carriage return or another control inside the line); EXPECT_TRUE(
// printer::OidIsWellFormed(stream)) reports the faults.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

enum class OidForm {
    Comment,  // "%%OID_ATT_..."
    Pjl,      // "@PJL COMMENT OID_ATT_..."
};

// One attribute line as read.
struct OidAttribute {
    std::size_t offset = 0;  // of the line in the stream
    OidForm form = OidForm::Comment;
    std::string name;        // after "OID_ATT_": "JOB_NAME"
    std::string value;       // the keyword, or the quoted text without its quotes
    bool quoted = false;
    bool semicolon = false;  // the value is followed by ";"
};

struct OidLines {
    std::vector<OidAttribute> attributes;  // in stream order, the faulty lines left out
    std::vector<std::string> faults;
};

// Every attribute line of the stream.
OidLines ParseOidLines(std::string_view stream);

// The attributes of that name, in stream order.
std::vector<OidAttribute> OidAttributesNamed(const OidLines& lines, std::string_view name);

// The faults of the stream's attribute lines as a test assertion.
::testing::AssertionResult OidIsWellFormed(std::string_view stream);

}  // namespace printer
