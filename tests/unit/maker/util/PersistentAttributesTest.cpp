#include "t2util/PersistentAttributes.h"

#include "AttributeBytesSamples.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Hash32.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;

const AttributeBytesNameSpacesId DocProp = PersistentAttributes::GetDataModelDocPropNameSpaceId();
const AttributeBytesNameSpacesId DeviceCaps = PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId();

AttributeBytesIndexedList Capabilities()
{
    AttributeBytesIndexedList blobs;
    for (std::uint32_t id : {2u, 6u, 35u, 65514u}) {
        blobs.SetDataBlobValue(AttributeBytesFeatureId(id), ByteBuffer::createFromLongValue(static_cast<int>(id)));
    }
    return blobs;
}

TEST(PersistentAttributes, NameSpaceIdsAreTheDocumentedOnes)
{
    EXPECT_EQ(DocProp.GetNameSpaceId(), 1);
    EXPECT_EQ(DeviceCaps.GetNameSpaceId(), 2);
    EXPECT_EQ(AttributeBytesNameSpacesId().GetNameSpaceId(), DocProp.GetNameSpaceId());
}

TEST(PersistentAttributes, NameSpacesRoundTripAndStayApart)
{
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(DeviceCaps, Capabilities());
    document.SetAttributeBytesListForNameSpace(DocProp, samples::JobSettings());
    document.SetAttributeBytesListForNameSpace(AttributeBytesNameSpacesId(-7), AttributeBytesIndexedList());

    const ByteBuffer state = document.GetPersistentAttributesState();
    const PersistentAttributes parsed(state, false);
    EXPECT_EQ(parsed, document);
    EXPECT_EQ(parsed.GetPersistentAttributesState(), state);
    ASSERT_EQ(parsed.GetNameSpaceIds().size(), 3u);
    EXPECT_EQ(parsed.GetNameSpaceIds().front().GetNameSpaceId(), -7);

    AttributeBytesIndexedList settings;
    settings.ImportFromRawList(parsed.GetAttributeBytesListForNameSpace(DocProp));
    EXPECT_EQ(settings, samples::JobSettings());
    AttributeBytesIndexedList caps;
    caps.ImportFromRawList(parsed.GetAttributeBytesListForNameSpace(DeviceCaps));
    EXPECT_EQ(caps.GetDataBlobValue(AttributeBytesFeatureId(35u)), ByteBuffer::createFromLongValue(35));
    EXPECT_FALSE(settings.Contains(AttributeBytesFeatureId(35u)));

    // An absent name space reads as the empty list.
    EXPECT_FALSE(parsed.HasNameSpace(AttributeBytesNameSpacesId(3)));
    EXPECT_TRUE(parsed.GetAttributeBytesListForNameSpace(AttributeBytesNameSpacesId(3)).IsEmpty());
}

TEST(PersistentAttributes, ReplacingOneNameSpaceLeavesTheOthersByteForByte)
{
    PersistentAttributes document;
    document.SetAttributeBytesListForNameSpace(DocProp, samples::JobSettings());
    document.SetAttributeBytesListForNameSpace(DeviceCaps, Capabilities());
    const PersistentAttributes before(document.GetPersistentAttributesState());

    PersistentAttributes changed(document.GetPersistentAttributesState());
    AttributeBytesIndexedList settings;
    settings.ImportFromRawList(changed.GetAttributeBytesListForNameSpace(DocProp));
    settings.SetIntegerValue(FEAT_COPY_COUNT, 12);
    changed.SetAttributeBytesListForNameSpace(DocProp, settings);

    const PersistentAttributes reread(changed.GetPersistentAttributesState());
    EXPECT_EQ(reread.GetAttributeBytesListForNameSpace(DeviceCaps),
              before.GetAttributeBytesListForNameSpace(DeviceCaps));
    AttributeBytesIndexedList readBack;
    readBack.ImportFromRawList(reread.GetAttributeBytesListForNameSpace(DocProp));
    EXPECT_EQ(readBack.GetIntegerValue(FEAT_COPY_COUNT), 12);

    // The hash of a name space's raw list follows its settings and nothing else.
    const auto hashOf = [](const PersistentAttributes& d) {
        return Hash32::GetHash32(d.GetAttributeBytesListForNameSpace(DocProp).GetAttributeBytesListState());
    };
    EXPECT_NE(hashOf(reread), hashOf(before));
    PersistentAttributes capsChanged = before;
    capsChanged.SetAttributeBytesListForNameSpace(DeviceCaps, AttributeBytesIndexedList());
    EXPECT_EQ(hashOf(capsChanged), hashOf(before));

    EXPECT_TRUE(changed.RemoveNameSpace(DeviceCaps));
    EXPECT_FALSE(changed.RemoveNameSpace(DeviceCaps));
    EXPECT_EQ(PersistentAttributes(changed.GetPersistentAttributesState()).GetNameSpaceIds().size(), 1u);
}

TEST(PersistentAttributes, EmptyAndInvalidBytes)
{
    EXPECT_TRUE(PersistentAttributes(ByteBuffer()).IsEmpty());
    const ByteBuffer emptyState = PersistentAttributes().GetPersistentAttributesState();
    EXPECT_EQ(emptyState.size(), 12u);
    EXPECT_TRUE(PersistentAttributes(emptyState).IsEmpty());

    const ByteBuffer garbage("not attribute bytes", 19);
    EXPECT_THROW(PersistentAttributes(garbage, false), ExceptionInvalidData);
    EXPECT_TRUE(PersistentAttributes(garbage, true).IsEmpty());
    // A list is not a document.
    EXPECT_THROW(PersistentAttributes(samples::JobSettings().GetAttributeBytesIndexedListState()),
                 ExceptionInvalidData);
}

}  // namespace
