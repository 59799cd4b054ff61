#include "t2util/FeatureIdWithContext.h"

#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <compare>
#include <vector>

namespace {

using namespace DataModelIds;

FeatureIdWithContext Path(std::vector<int> numbers)
{
    FeatureIdWithContext path;
    for (int number : numbers) {
        path.PushFeature(FeatureId(number));
    }
    return path;
}

TEST(FeatureIdWithContext, PushFeatureBuildsThePathOutermostFirst)
{
    FeatureIdWithContext path(FEAT_SAVED_JOB);
    path.PushFeature(FEAT_SAVED_JOB_SETTINGS).PushFeature(FEAT_SAVED_JOB_PASSCODE);

    EXPECT_EQ(path.GetAsString(), CXString(u"202 > 203 > 640"));
    EXPECT_EQ(path.GetDepth(), 3u);
    EXPECT_EQ(path.GetFeatureId(), FeatureId(FEAT_SAVED_JOB_PASSCODE));
    EXPECT_EQ(path.GetFeatureAt(0), FeatureId(FEAT_SAVED_JOB));
    EXPECT_EQ(path.GetFeatureAt(1), FeatureId(FEAT_SAVED_JOB_SETTINGS));
    EXPECT_EQ(path.GetContext().GetAsString(), CXString(u"202 > 203"));
    EXPECT_EQ(path.GetContext().GetContext().GetContext().GetAsString(), CXString());
}

TEST(FeatureIdWithContext, EveryWayOfBuildingGivesTheSamePath)
{
    const FeatureIdWithContext pushed = Path({477, 210, 164});
    const FeatureIdWithContext listed{FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE};
    const FeatureIdWithContext inContext(FeatureIdWithContext{FEAT_OUTPUT_PAPER, FEAT_MEDIA}, FEAT_MEDIA_SIZE);
    EXPECT_EQ(pushed, listed);
    EXPECT_EQ(pushed, inContext);
    EXPECT_EQ(pushed.GetAsString(), CXString(u"477 > 210 > 164"));
}

TEST(FeatureIdWithContext, EmptyPath)
{
    const FeatureIdWithContext empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetDepth(), 0u);
    EXPECT_EQ(empty.GetFeatureId(), FeatureId());
    EXPECT_TRUE(empty.GetContext().IsEmpty());
    EXPECT_TRUE(empty.GetAsString().IsEmpty());
    EXPECT_THROW(empty.GetFeatureAt(0), ExceptionInvalidArgument);
}

TEST(FeatureIdWithContext, IndexPastTheEndThrowsNamingThePath)
{
    const FeatureIdWithContext path = Path({210, 193});
    try {
        path.GetFeatureAt(2);
        FAIL() << "no exception";
    } catch (const ExceptionInvalidArgument& e) {
        const std::string message = e.GetMessage().ToUtf8();
        EXPECT_NE(message.find("210 > 193"), std::string::npos) << message;
        EXPECT_NE(message.find("index 2"), std::string::npos) << message;
    }
}

TEST(FeatureIdWithContext, ComparesStepByStep)
{
    struct Case {
        const char* name;
        std::vector<int> a;
        std::vector<int> b;
        std::strong_ordering expected;
    };
    const Case cases[] = {
        {"same path", {202, 203, 640}, {202, 203, 640}, std::strong_ordering::equal},
        {"prefix first", {202, 203}, {202, 203, 640}, std::strong_ordering::less},
        {"empty first", {}, {2}, std::strong_ordering::less},
        {"first step decides", {477, 210}, {478, 1}, std::strong_ordering::less},
        {"later step decides", {477, 210, 175}, {477, 210, 168}, std::strong_ordering::greater},
        {"same features, other order", {210, 477}, {477, 210}, std::strong_ordering::less},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeatureIdWithContext a = Path(c.a);
        const FeatureIdWithContext b = Path(c.b);
        EXPECT_EQ(a <=> b, c.expected);
        EXPECT_EQ(b <=> a, 0 <=> (a <=> b));
        EXPECT_EQ(a == b, c.expected == std::strong_ordering::equal);
    }
}

}  // namespace
