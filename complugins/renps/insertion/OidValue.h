// The one writer of outside text into an OID attribute line ("%%OID_ATT_JOB_OWNER \"%s\"",
// "%%OID_ATT_JOB_NAME \"%s\"", the accounting "TLV_USERID,%s" value ...), for every family that
// sends them. A document name any application sets, a directory user name or a client's property
// could otherwise end the comment line, so that the rest runs as PostScript or reads as PJL, or end
// the quoted value early.
#pragma once

#include "t2util/CXString.h"

// The value with every C0 control (U+0000 to U+001F: carriage return, line feed, tab, escape ...),
// DEL (U+007F) and unpaired UTF-16 surrogate dropped, and each quotation mark (U+0022) turned into
// an apostrophe, so the value keeps its length in words. An ordinary value comes out unchanged.
CXString SanitizeOidValue(const CXString& value);
