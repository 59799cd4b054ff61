// The printers of the bed are PostScript drivers: the settings accessor answers the orientation
// and mirroring of their jobs as data-model values, and the generators' orientation rules see
// them (the first page's orientation, the booklet's turn kept for its imposition).
#include "GeneratorTestBed.h"

#include "jobsettings/PageRotation.h"

#include "platform/DevMode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace DataModelIds;

namespace {

struct Printer {
    const char* name;
    std::function<void(GeneratorTestBed&)> install;
};

const Printer kPrinters[] = {
    {"the bed's own printer", [](GeneratorTestBed& bed) { bed.Install(GeneratorTestBed::Product{}); }},
    {"the bed's own basic printer",
     [](GeneratorTestBed& bed) {
         GeneratorTestBed::Product product;
         product.family = VAL_CONTROLLER_FAMILY_LOX;
         bed.Install(product);
     }},
    {"the example basic printer", [](GeneratorTestBed& bed) { bed.InstallExample("family-8432-basic"); }},
    {"the example generic-driver printer", [](GeneratorTestBed& bed) { bed.InstallExample("generic-driver-pm12"); }},
};

void SetOrientation(GeneratorTestBed& bed, short orientation)
{
    auto& devmode = *reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    devmode.dmOrientation = orientation;
    devmode.dmFields |= DM_ORIENTATION;
}

TEST(AccessorValues, OrientationAndMirroringAreValueEnums)
{
    struct Case {
        short dmOrientation;
        int orientation;
    };
    for (const Printer& printer : kPrinters) {
        for (const Case c : {Case{1, VAL_ORIENTATION_PORTRAIT}, Case{2, VAL_ORIENTATION_LANDSCAPE}}) {
            SCOPED_TRACE(std::string(printer.name) + ", dmOrientation " + std::to_string(c.dmOrientation));
            GeneratorTestBed bed;
            printer.install(bed);
            SetOrientation(bed, c.dmOrientation);
            bed.SetSettings(AttributeBytesIndexedList());
            const std::unique_ptr<XDevmode> reader = bed.Reader();
            const std::unique_ptr<MsFeatureManager> features = bed.Accessor(*reader);
            EXPECT_EQ(features->GetMsOptionFeatureValue(FEAT_MS_ORIENTATION), c.orientation);
            EXPECT_EQ(features->GetMsOptionFeatureValue(FEAT_MS_PS_MIRRORED_IMAGE), VAL_MIRROR_OFF);
            EXPECT_EQ(GetEffectiveOrientation(*reader, *features), c.orientation);
        }
    }
}

// Page 1 keeps its effective orientation as a data-model value: landscape 2-up prints portrait.
TEST(AccessorValues, FirstPageOrientationOfABasicJob)
{
    struct Case {
        short dmOrientation;
        int pagesPerSheet;
        int kept;
    };
    for (const Case c : {Case{1, VAL_NUP_1, VAL_ORIENTATION_PORTRAIT}, Case{2, VAL_NUP_1, VAL_ORIENTATION_LANDSCAPE},
                         Case{2, VAL_NUP_2, VAL_ORIENTATION_PORTRAIT}}) {
        SCOPED_TRACE(std::to_string(c.dmOrientation) + ", " + std::to_string(c.pagesPerSheet));
        GeneratorTestBed bed;
        bed.InstallExample("family-8432-basic");
        SetOrientation(bed, c.dmOrientation);
        AttributeBytesIndexedList settings;
        settings.SetOptionValue(FEAT_PAGES_PER_SHEET, static_cast<tagValueEnum>(c.pagesPerSheet));
        bed.SetSettings(settings);
        bed.Pdev().SetPageCount(1);
        bed.Generate(CXString(u"user"));
        std::int32_t orientation = 0;
        EXPECT_TRUE(bed.Pdev().GetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, orientation));
        EXPECT_EQ(orientation, c.kept);
    }
}

// A booklet turns the effective orientation: one printed from a landscape DEVMODE is portrait and,
// not mirrored, leaves its turn to the imposition (the job through Command keeps the answer for
// it); one from a portrait DEVMODE is landscape and keeps none.
TEST(AccessorValues, BasicBookletKeepsItsTurnForTheImposition)
{
    for (const short dmOrientation : {short{1}, short{2}}) {
        SCOPED_TRACE(dmOrientation);
        GeneratorTestBed bed;
        bed.InstallExample("family-8432-basic");
        SetOrientation(bed, dmOrientation);
        AttributeBytesIndexedList settings;
        settings.SetBooleanValue(FEAT_BOOKLET, true);
        bed.SetSettings(settings);
        const std::string stream = bed.Play();
        std::int32_t kept = -1;
        const bool present = bed.Pdev().GetDwordProperty(PDEVPROP_BOOKLET_ROTATE_PAGES, kept);
        if (dmOrientation == 2) {
            EXPECT_TRUE(present);
            EXPECT_TRUE(kept == 0 || kept == 1) << kept;
            EXPECT_EQ(stream.find("TlvRotate180 (ON)"), std::string::npos);
        } else {
            EXPECT_FALSE(present);
        }
    }
}

}  // namespace
