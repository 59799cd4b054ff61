// The PostScript PDEV object: what it holds from its construction, the core driver's entries it
// keeps, and how a PDEVOBJ finds it.
#include "features/FinishingVerticalFeature.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"
#include "renps/frame/XOemPdevPs.h"

#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(XOemPdevPsTest, NewPdevObjectStartsEmptyWithItsFeatureObjects)
{
    const XOemPdevPs pdev;
    EXPECT_EQ(pdev.GetDriverKind(), 0x200u);
    EXPECT_EQ(pdev.GetDriverKindLow(), 0x200u);
    EXPECT_EQ(pdev.GetDriverKindHigh(), 0u);
    EXPECT_EQ(pdev.GetControllerFamily(), DataModelIds::VAL_UNSPECIFIED);
    EXPECT_FALSE(pdev.IsRaw());
    EXPECT_FALSE(pdev.IsResetDc());
    EXPECT_FALSE(pdev.IsEscapeSuppressed());
    EXPECT_EQ(pdev.GetCoreHelper(), nullptr);
    EXPECT_EQ(pdev.GetDriverInterface(), nullptr);
    EXPECT_EQ(pdev.GetProductData(), nullptr);
    EXPECT_EQ(pdev.GetTrailingBlankPages(), 0);
    EXPECT_EQ(pdev.GetPageCount(), 0);
    EXPECT_TRUE(pdev.GetPropertyMap().empty());
    for (std::size_t row = 0; row < kHookCount; ++row) {
        EXPECT_EQ(pdev.GetCoreEntry(static_cast<HookRow>(row)), nullptr) << "row " << row;
    }

    EXPECT_NE(pdev.GetWatermark(), nullptr);
    EXPECT_NE(pdev.GetLanFax(), nullptr);
    EXPECT_NE(pdev.GetFinishing(), nullptr);

    const XOemPdev::LastPagePaper& paper = pdev.GetLastPagePaper();
    EXPECT_FALSE(paper.customSize);
    EXPECT_EQ(paper.paperSize, -1);
    EXPECT_EQ(paper.paperLength, -1);
    EXPECT_EQ(paper.paperWidth, -1);

    const XOemPdev::PageRotationState& rotation = pdev.GetPageRotationState();
    for (const std::int32_t field :
         {rotation.bindingEdge, rotation.firstFeedEdge, rotation.previousFeedEdge, rotation.mediaType,
          rotation.previousMediaType, rotation.tray, rotation.previousTray}) {
        EXPECT_EQ(field, DataModelIds::VAL_UNSPECIFIED);
    }
    EXPECT_FALSE(rotation.backSideToggle);
    EXPECT_EQ(rotation.previousPageCount, 0);

    EXPECT_FALSE(pdev.IsPdlEncryptionOn());
    EXPECT_FALSE(pdev.AreEncryptionSettingsRead());
    EXPECT_TRUE(pdev.GetPassPhrase().IsEmpty());
    EXPECT_FALSE(pdev.GetPageSequenceState().IsInEffect());
    EXPECT_EQ(pdev.GetPageSequenceState().GetCopies(), 1);
}

BOOL CoreStartDoc(SURFOBJ*, LPWSTR, DWORD)
{
    return TRUE;
}

TEST(XOemPdevPsTest, CoreEntriesAreKeptByRowAndHandedBackTyped)
{
    XOemPdevPs pdev;
    pdev.SetCoreEntry(HookRow::StartDoc, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&CoreStartDoc)));
    EXPECT_EQ(pdev.GetCoreStartDoc(), &CoreStartDoc);
    EXPECT_EQ(pdev.GetCoreStartDoc()(nullptr, nullptr, 0), TRUE);
    EXPECT_EQ(pdev.GetCoreEndDoc(), nullptr);
    EXPECT_EQ(pdev.GetCoreGradientFill(), nullptr);
}

TEST(XOemPdevPsTest, CopiesAndCollationReachThePageSequenceState)
{
    XOemPdevPs pdev;
    pdev.GetPageSequenceState().SetCollationSupport(
        DataModelIds::VAL_UNSPECIFIED, DataModelIds::VAL_DRIVER_COLLATION_SUPPORTED, DataModelIds::VAL_UNSPECIFIED);
    pdev.SetCopiesAndCollate(5, DataModelIds::VAL_COLLATED);
    EXPECT_TRUE(pdev.GetPageSequenceState().IsInEffect());
    EXPECT_EQ(pdev.GetPageSequenceState().GetCopies(), 5);
    pdev.SetCopiesAndCollate(5, DataModelIds::VAL_UNCOLLATED);
    EXPECT_FALSE(pdev.GetPageSequenceState().IsInEffect());
}

TEST(XOemPdevPsTest, PdevObjectIsFoundFromItsPdevobj)
{
    EXPECT_EQ(GetOemPdev(nullptr), nullptr);
    DEVOBJ devobj{};
    EXPECT_EQ(GetOemPdev(&devobj), nullptr);
    XOemPdevPs pdev;
    devobj.pdevOEM = AsPdevOem(&pdev);
    EXPECT_EQ(GetOemPdev(&devobj), &pdev);
}

}  // namespace
