// The comment ticket: the job ticket as PostScript comment lines, for the printers whose
// configuration asks for it (FEAT_JOB_TICKET_FORMAT = VAL_TICKET_FORMAT_TLV_COMMENTS). A block from
// "%TLVbegin: 001.0300" to "%TLVend", each line "%TLV" keyword ": " value, ended by a line feed.
#pragma once

#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstdint>

class DataModelManager;

// Appends the block for the ticket's data model to ticket; true. The driver kind is not used.
bool WriteTlvTicketComments(DataModelManager& model, ByteBuffer& ticket, std::uint64_t driverKind);

// The one writer of a value into a comment-ticket line: the text in the ANSI code page
// (Windows-1252), a character it lacks as "?", and every control character (CR and LF among them)
// as a blank, so that no value can end its line or start another.
void AppendTlvValue(ByteBuffer& line, const CXString& value);
