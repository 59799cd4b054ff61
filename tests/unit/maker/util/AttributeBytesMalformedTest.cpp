// Hostile attribute bytes: every fault must be an ExceptionInvalidData that names where it lies.
#include "t2util/AttributeBytesIndexedList.h"

#include "AttributeBytesSamples.h"
#include "t2util/AttributeBytesList.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

namespace {

using samples::Bytes;

std::string MessageOf(const TalvoException& e)
{
    return e.what();
}

// One list holding one item.
Bytes ListOf(std::uint32_t feature, std::uint8_t tag, const Bytes& payload)
{
    return Bytes().Header("T2AL", 1).Item(feature, tag, payload);
}

Bytes DimensionPayload(std::uint8_t unit, double value)
{
    return Bytes().U8(unit).U64(std::bit_cast<std::uint64_t>(value));
}

// A collection payload nested levels deep, the innermost holding one integer.
Bytes NestedCollection(int levels)
{
    Bytes inner = Bytes().U32(1).Item(1, 4, Bytes().U32(7));
    for (int level = 1; level < levels; ++level) {
        inner = Bytes().U32(1).Item(2, 10, inner);
    }
    return inner;
}

TEST(AttributeBytesMalformed, ListFaultsNameTheirOffset)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;  // a part of the message
    };
    const Case cases[] = {
        {"empty", Bytes(), "(offset 0): list of 0 bytes is shorter than its header of 12"},
        {"bad magic", Bytes().Header("T2AX", 0), "(offset 0): list magic 0x58413254"},
        {"document magic for a list", Bytes().Header("T2AD", 0), "is not \"T2AL\""},
        {"version 2", Bytes().Ascii("T2AL").U16(2).U16(0).U32(0), "(offset 4): list version 2 is not supported"},
        {"flags set", Bytes().Ascii("T2AL").U16(1).U16(0x80).U32(0), "(offset 6): list flags 0x0080 are not zero"},
        {"count past the end", Bytes().Header("T2AL", 1), "(offset 8): list count 1 needs at least 9 bytes, 0 remain"},
        {"oversized count", Bytes().Header("T2AL", 0xFFFFFFFFu).Item(1, 4, Bytes().U32(1)),
         "list count 4294967295 needs at least 38654705655 bytes, 13 remain"},
        {"payload past the end", Bytes().Header("T2AL", 1).U32(5).U8(4).U32(400).U32(1),
         "(offset 17, feature 5): payload of 400 bytes runs past"},
        // The count fits the bytes left, but the first payload takes them.
        {"second header past the end", Bytes().Header("T2AL", 2).Item(1, 8, Bytes().U64(0)).U16(0),
         "(offset 29, feature 1): item 2 of 2: its header runs past the end at offset 31"},
        {"trailing garbage", ListOf(1, 4, Bytes().U32(1)).U8(0),
         "(offset 25): 1 bytes of trailing data after the last item"},
        {"unknown tag 0", ListOf(7, 0, Bytes()), "(offset 16, feature 7): unknown type tag 0"},
        {"unknown tag 12", ListOf(7, 12, Bytes().U32(0)), "unknown type tag 12"},
        {"out of order", Bytes().Header("T2AL", 2).Item(9, 4, Bytes().U32(0)).Item(3, 4, Bytes().U32(0)),
         "(offset 25, feature 9): feature 3 follows feature 9"},
        {"duplicate", Bytes().Header("T2AL", 2).Item(9, 4, Bytes().U32(0)).Item(9, 4, Bytes().U32(0)),
         "feature 9 occurs twice"},
        {"short option", ListOf(1, 1, Bytes().U16(1).U8(0)),
         "(offset 17, feature 1): option payload is 3 bytes, not 4"},
        {"long integer", ListOf(1, 4, Bytes().U64(0)), "integer payload is 8 bytes, not 4"},
        {"boolean 2", ListOf(1, 3, Bytes().U8(2)), "(offset 21, feature 1): boolean byte 0x02 is neither 0 nor 1"},
        {"odd string", ListOf(1, 5, Bytes().U16('a').U8(0)), "text of 3 bytes is not a whole number"},
        {"short new value id", ListOf(1, 2, Bytes().U16(1)), "new value id payload is 2 bytes, less than 4"},
        {"odd new value name", ListOf(1, 2, Bytes().U32(11220).U8('a')), "(offset 25, feature 1): text of 1 bytes"},
        {"unknown unit", ListOf(1, 6, DimensionPayload(7, 1.0)), "(offset 21, feature 1): dimension unit 7"},
        {"not a number", ListOf(1, 6, DimensionPayload(5, std::numeric_limits<double>::quiet_NaN())),
         "(offset 22, feature 1): dimension value 0x7FF8000000000000 is not a finite number"},
        {"infinite",
         ListOf(1, 9,
                Bytes()
                    .Append(DimensionPayload(5, 1.0))
                    .Append(DimensionPayload(5, -std::numeric_limits<double>::infinity()))),
         "(offset 31, feature 1): dimension value 0xFFF0000000000000"},
        {"negative zero", ListOf(1, 6, DimensionPayload(0, -0.0)), "dimension value is a negative zero"},
        {"short paper size", ListOf(1, 9, DimensionPayload(5, 1.0)), "paper size payload is 9 bytes, not 18"},
        {"30 February", ListOf(1, 7, Bytes().U16(2024).U8(2).U8(30).U8(0).U8(0).U8(0).U16(0)),
         "(offset 21, feature 1): date-time 2024-02-30 00:00:00.000 is not a valid time"},
        {"collection without its count", ListOf(1, 10, Bytes().U16(0)),
         "(offset 21, feature 1): collection count runs past"},
        {"collection count past its payload", ListOf(1, 10, Bytes().U32(1)),
         "(offset 21, feature 1): collection count 1 needs at least 9 bytes, 0 remain"},
        // The inner item claims more bytes than its collection holds, though the list has them.
        {"inner item overlaps its collection's end",
         Bytes().Header("T2AL", 2).Item(1, 10, Bytes().U32(1).U32(2).U8(4).U32(8).U32(0)).Item(3, 4, Bytes().U32(0)),
         "(offset 30, feature 2): payload of 8 bytes runs past the end of its enclosing data at offset 38"},
        {"bytes left over in a collection", ListOf(1, 10, Bytes().U32(0).U8(0)),
         "(offset 25, feature 1): 1 bytes left over after the last item of the collection"},
        {"inner items out of order", ListOf(1, 10, Bytes().U32(2).Item(5, 3, Bytes().U8(0)).Item(4, 3, Bytes().U8(0))),
         "(offset 35, feature 5): feature 4 follows feature 5"},
        {"indexed value past its payload", ListOf(1, 11, Bytes().U32(1).U8(4).U32(5).U32(0)),
         "(offset 26, feature 1): value 1 of 1: payload of 5 bytes runs past"},
        {"indexed count past its payload", ListOf(1, 11, Bytes().U32(3).U8(3).U32(1).U8(1)),
         "indexed collection count 3 needs at least 15 bytes, 6 remain"},
        {"bad value in an indexed collection", ListOf(1, 11, Bytes().U32(1).U8(3).U32(1).U8(9)),
         "(offset 30, feature 1): boolean byte 0x09"},
        {"bytes left over in an indexed collection", ListOf(1, 11, Bytes().U32(0).U16(0)),
         "2 bytes left over after the last value of the indexed collection"},
        {"collections 17 deep", ListOf(1, 10, NestedCollection(17)), "collections nest deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AttributeBytesIndexedList list(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "accepted";
        } catch (const ExceptionInvalidData& e) {
            EXPECT_NE(MessageOf(e).find(c.expected), std::string::npos) << MessageOf(e);
            EXPECT_NE(MessageOf(e).find("attribute bytes (offset "), std::string::npos) << MessageOf(e);
        }
        EXPECT_THROW(AttributeBytesList(c.bytes.data(), c.bytes.size()), ExceptionInvalidData);
    }
    // The limit itself is accepted.
    const Bytes sixteen = ListOf(1, 10, NestedCollection(16));
    EXPECT_NO_THROW(AttributeBytesIndexedList(sixteen.data(), sixteen.size()));
}

TEST(AttributeBytesMalformed, EveryTruncationOfAValidListOrDocumentIsRejected)
{
    const ByteBuffer list = samples::JobSettings().GetAttributeBytesIndexedListState();
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(),
                                               samples::JobSettings());
    AttributeBytesIndexedList blobs;
    blobs.SetDataBlobValue(AttributeBytesFeatureId(2u), ByteBuffer("\x01\x02\x03\x04\x05", 5));
    document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId(), blobs);
    const ByteBuffer documentBytes = document.GetPersistentAttributesState();

    // Copied into a buffer of exactly the shortened length, so that a read past it is caught by the
    // sanitizers as well as by the parser.
    for (std::size_t length = 0; length < list.size(); ++length) {
        const ByteBuffer cut(list.data(), length);
        SCOPED_TRACE(length);
        EXPECT_THROW(AttributeBytesIndexedList(cut.data(), cut.size()), ExceptionInvalidData);
    }
    for (std::size_t length = 1; length < documentBytes.size(); ++length) {
        const ByteBuffer cut(documentBytes.data(), length);
        SCOPED_TRACE(length);
        EXPECT_THROW(PersistentAttributes(cut.data(), cut.size()), ExceptionInvalidData);
    }
    EXPECT_NO_THROW(AttributeBytesIndexedList(list.data(), list.size()));
    EXPECT_EQ(PersistentAttributes(documentBytes).GetPersistentAttributesState(), documentBytes);
}

TEST(AttributeBytesMalformed, DocumentFaultsNameTheirOffsetAndNameSpace)
{
    const Bytes emptyList = Bytes().Header("T2AL", 0);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"short header", Bytes().Ascii("T2AD"), "(offset 0): document of 4 bytes is shorter than its header"},
        {"list magic for a document", Bytes().Header("T2AL", 0), "document magic"},
        {"version 0", Bytes().Ascii("T2AD").U16(0).U16(0).U32(0), "(offset 4): document version 0"},
        {"count past the end", Bytes().Header("T2AD", 5).U32(1).U32(12).Append(emptyList),
         "(offset 8): document count 5 needs at least 40 bytes, 20 remain"},
        {"second name space past the end", Bytes().Header("T2AD", 2).U32(1).U32(12).Append(emptyList),
         "(offset 32): name space 2 of 2: its header runs past the end at offset 32"},
        {"list length past the end", Bytes().Header("T2AD", 1).U32(1).U32(13).Append(emptyList),
         "(offset 16): name space 1: list of 13 bytes runs past the end at offset 32"},
        {"name spaces out of order",
         Bytes().Header("T2AD", 2).U32(2).U32(12).Append(emptyList).U32(1).U32(12).Append(emptyList),
         "(offset 32): name space 1 follows name space 2"},
        {"name space twice",
         Bytes().Header("T2AD", 2).U32(1).U32(12).Append(emptyList).U32(1).U32(12).Append(emptyList),
         "name space 1 occurs twice"},
        {"bad list inside", Bytes().Header("T2AD", 1).U32(2).U32(12).Header("T2AX", 0),
         "(offset 20, name space 2): list magic"},
        {"bad item inside", Bytes().Header("T2AD", 1).U32(1).U32(22).Append(ListOf(4, 3, Bytes().U8(5))),
         "(offset 41, name space 1, feature 4): boolean byte 0x05"},
        {"list shorter than its length says", Bytes().Header("T2AD", 1).U32(1).U32(14).Append(emptyList).U16(0),
         "(offset 32, name space 1): 2 bytes of trailing data after the last item"},
        {"trailing garbage", Bytes().Header("T2AD", 1).U32(1).U32(12).Append(emptyList).U8(0xEE),
         "(offset 32): 1 bytes of trailing data after the last name space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PersistentAttributes document(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "accepted";
        } catch (const ExceptionInvalidData& e) {
            EXPECT_NE(MessageOf(e).find(c.expected), std::string::npos) << MessageOf(e);
        }
        // Callers that prefer no settings to an exception get an empty document.
        EXPECT_TRUE(PersistentAttributes(c.bytes.data(), c.bytes.size(), true).IsEmpty());
    }
}

TEST(AttributeBytesMalformed, LimitsAndNullData)
{
    // One byte over the size limit is refused before anything is read.
    const ByteBuffer huge(std::vector<std::uint8_t>(16u * 1024u * 1024u + 1u, 0).data(), 16u * 1024u * 1024u + 1u);
    EXPECT_THROW(AttributeBytesIndexedList(huge.data(), huge.size()), ExceptionInvalidData);
    EXPECT_THROW(PersistentAttributes(huge.data(), huge.size()), ExceptionInvalidData);

    AttributeBytesIndexedList tooLong;
    tooLong.SetDataBlobValue(AttributeBytesFeatureId(1u), huge);
    EXPECT_THROW(tooLong.GetAttributeBytesIndexedListState(), ExceptionInvalidArgument);

    EXPECT_THROW(AttributeBytesIndexedList(nullptr, 4), ExceptionInvalidArgumentNullPointer);
    EXPECT_THROW(AttributeBytesIndexedList(nullptr, 0), ExceptionInvalidData);
    EXPECT_TRUE(PersistentAttributes(nullptr, 0).IsEmpty());
}

}  // namespace
