// The one writer of outside text into PJL: every value substituted into a PJL line (names of the
// job, its owner and host, saved-job names, passcodes, job-attribute texts) goes through
// SanitizePjlValue, and so do the names inside the driver's comment lines. Outside text (a document
// name any application sets, a directory user name, a client's property) could otherwise end the
// line or the quoted value and let PJL of its own follow: a quote, a carriage return or line feed,
// or an escape that starts a universal exit.
//
// The clean-up only drops characters; an ordinary value comes out unchanged, character for
// character, so the bytes the printer receives for it are the same as before.
#pragma once

#include "t2util/CXString.h"

// Where the value stands in its line.
enum class PjlValueForm {
    // Inside a quoted string ("@PJL SET USERNAME=\"%s\"", "@PJL SET JOBATTR=\"@ACNA=%s\"",
    // "@PJL COMMENT OID_ATT_JOB_NAME \"%s\"") or in a comment line's words: drops the quotation mark
    // (U+0022), every C0 control (U+0000 to U+001F: tab, carriage return, line feed, escape ...), DEL
    // (U+007F) and unpaired UTF-16 surrogates, which no code page can carry.
    String,
    // An unquoted alphanumeric value ("@PJL JOB MODE=%s"): keeps only the ASCII letters and digits,
    // and drops digits in front of the first letter, as the PJL grammar wants the value to begin
    // with a letter. May come out empty.
    Alphanumeric,
};

// The value with what its form cannot carry dropped.
CXString SanitizePjlValue(const CXString& value, PjlValueForm form = PjlValueForm::String);

// The fields of a LAN-fax client's data in the fax attribute lines ("@PJL SET JOBATTR=\"@FAEN=%s...\"",
// "%%OID_ATT_FAX_DESTINATION_PHONE \"%s\";"): each keeps only the characters it needs, so no value
// can end its line, its quotes or the "{...}" parts that follow it. Texts without a form of their
// own (the account, the e-mail addresses) take SanitizePjlValue's String form.
enum class FaxValueForm {
    // A fax number or a dialling prefix: the digits, the blank and the dialling characters
    // '+', '-', ',' (a pause), '*', '#', '(' and ')'.
    Number,
    // A mailbox: the digits.
    Mailbox,
    // The send time: the digits, the blank and the separators ':', '-', '/' and '.'.
    SendTime,
};

// The value with every character its field does not allow dropped, and blanks at its ends; may
// come out empty.
CXString SanitizeFaxValue(const CXString& value, FaxValueForm form);
