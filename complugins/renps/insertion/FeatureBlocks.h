// The free building blocks of the feature generators: the look-up of a row of an option table by
// the job's value, and the hexadecimal form of a text for PostScript hex strings. The building
// blocks that make insertions are members of TPSInsertionCode.
#pragma once

#include "renps/insertion/OptionTables.h"

#include "t2util/CXString.h"

#include <cstdint>
#include <string_view>

class MsFeatureManager;
class XDevmode;

// The first of the count rows whose value is the feature's current value: valueMode 0 reads it from
// the DEVMODE (the accessor), 1 from the job's settings, any other mode takes VAL_UNSPECIFIED. Null
// when no row has it. The last argument is not used.
const OptionTableRow* FindOptionTableRow(int valueMode, XDevmode& settings, MsFeatureManager& features,
                                         std::int32_t featureId, const OptionTableRow* rows, int count, int unused);

// The bytes of the text in the job's code page (0 or 65001), two lower-case hexadecimal digits a
// byte ("AB" gives "4142"); empty for an empty text. The bytes are the ones the rest of the job's
// text is sent as, so the printer decodes the same characters.
CXString HexEncodeText(const CXString& text, std::uint32_t codePage);
// The bytes, two lower-case hexadecimal digits each.
CXString HexEncodeBytes(std::string_view bytes);
// A keyword as a DSC comment line ("%%BeginFeature: *K O") may hold it: without control
// characters, which would end the comment and let the rest of the keyword run as code. The feature
// blocks apply it to both keywords; a generator writing such a line by itself applies it too.
CXString FeatureCommentKeyword(const CXString& keyword);
