// Pieces of the job-attribute header ("@PJL SET JOBATTR=") that stand on their own: the host's
// address attribute and the accounting attributes.
#pragma once

#include "t2util/CXString.h"

#include <cstdint>

// "@PJL SET JOBATTR=\"@HOAD=I...\"\n" for a dotted IPv4 address: its four parts as two upper-case
// hexadecimal digits each ("192.168.0.1" gives "@HOAD=IC0A80001"). Empty for anything but four
// decimal parts of 0 to 255.
CXString FormatHostAddressAttribute(const CXString& dottedAddress);

// The job's accounting data, its two passwords already in clear.
struct JobAccountingTexts {
    std::int32_t mode = 0;  // VAL_ACCOUNTING_USER ... VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE
    CXString userId;
    CXString accountId;
    CXString accountCode;
    CXString userPassword;  // the printer gets it scrambled and Base64-encoded
    CXString codePassword;  // the same for the account code
};

// The accounting attributes (@JOAU, @JOEP, @DAID and, for the modes with an account code, @ACID and
// @ACEP), each a line, the values cleaned for PJL. The mode decides which values stand in: an
// empty user id becomes the job's user name or "UnknownUser", and the values the mode does not
// use become empty.
CXString FormatAccountingAttributes(const JobAccountingTexts& accounting, const CXString& userName);
