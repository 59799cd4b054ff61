// What the DEVMODE access and the value mapper say when they refuse: the exception's class and a
// message that names the feature, value, offset or size refused.
#include "DevmodeTestSupport.h"
#include "Refusal.h"

#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsDevmodeUsingIPrintCoreHelper.h"
#include "msdevmode/MsDevmodeUsingReverseEngineering.h"
#include "msdevmode/MsDevmodeValueMapper.h"

#include "t2util/DataModelIds.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace DataModelIds;

namespace {

class MsDevmodeRefusalsTest : public ::testing::Test {
protected:
    MsDevmodeUsingReverseEngineering ByOffsets(std::uint64_t word, DevmodeImage& dm)
    {
        return MsDevmodeUsingReverseEngineering(printers_.Printer(word), dm.Get(), dm.Size(), 3);
    }

    DevmodeTestPrinters printers_;
    DevmodeImage ps_ = PostScriptCoreDevmode(144, 144);
    DevmodeImage uni_ = UnidrvCoreDevmode(64, 64);
    // A PostScript core part that says it is 130 bytes long: the pages-per-sheet word at 136 lies outside.
    DevmodeImage shortPs_ = PostScriptCoreDevmode(144, 130);
};

TEST_F(MsDevmodeRefusalsTest, EachRefusalNamesWhatItRefused)
{
    struct Case {
        const char* name;
        std::function<void()> refused;
        const char* exception;
        std::string message;
    };
    const Case cases[] = {
        {"a value without row",
         [&] { ByOffsets(capability::kPsColor, ps_).SetMsFeatureValue(FEAT_MS_COLOR_MODE, 5999, 1); },
         "ExceptionMicrosoftDevmodeValueMappingFailed",
         "feature 9 (FEAT_MS_COLOR_MODE): value 5999 is in no row of the feature's value table"},
        {"the default of an integer feature",
         [&] {
             bool found = false;
             ByOffsets(capability::kPsColor, ps_).GetMsOptionFeatureDefaultValue(FEAT_MS_COPIES, 1, found);
         },
         "ExceptionMicrosoftFeatureNotFound",
         "feature 5 (FEAT_MS_COPIES) has no value table, so no default row"},
        {"a PostScript keyword from a Unidrv core",
         [&] {
             ByOffsets(capability::kPcl5Color, uni_)
                 .GetFeatureValueFromIPrintCoreHelperValue_Helper(FEAT_MS_RESOLUTION, "1800x1800dpi", 1);
         },
         "ExceptionMicrosoftDevmodeValueMappingFailed",
         "feature 8 (FEAT_MS_RESOLUTION): core option keyword \"1800x1800dpi\" is in no row of the feature's value "
         "table"},
        {"a value whose rows have no keyword",
         [&] {
             ByOffsets(capability::kPsColor, ps_)
                 .GetIPrintCoreHelperValueFromFeatureValue_Helper(FEAT_MS_COLOR_MODE, 2, 0);
         },
         "ExceptionMicrosoftDevmodeValueMappingFailed",
         "feature 9 (FEAT_MS_COLOR_MODE): DEVMODE value 2 is in no row of the feature's value table that has a core "
         "option keyword"},
        {"a read-only paper field",
         [&] {
             ByOffsets(capability::kPsColor, ps_).SetPublicDmFeatureValue_Helper(FEAT_MS_INTERNAL_PAPER_SIZE, 9, 0);
         },
         "ExceptionMicrosoftFeatureNotFound",
         "public DEVMODE (offset 78): feature 12 (FEAT_MS_INTERNAL_PAPER_SIZE) is read only"},
        {"a type without public field",
         [&] { ByOffsets(capability::kPsColor, ps_).SetPublicDmFeatureValue_Helper(999, 1, 0); },
         "ExceptionMicrosoftFeatureNotFound", "public DEVMODE: feature 999 has no public field"},
        {"a Unidrv setting on a PostScript core",
         [&] { ByOffsets(capability::kPsColor, ps_).GetMsFeatureValue(FEAT_MS_INTERNAL_UNI_QUALITY_MACRO, 0); },
         "ExceptionMicrosoftFeatureNotFound",
         "core driver's private part: only the Unidrv core keeps feature 22 (FEAT_MS_INTERNAL_UNI_QUALITY_MACRO), "
         "and this is the PostScript core"},
        {"a PostScript setting on a Unidrv core",
         [&] { ByOffsets(capability::kPcl5Color, uni_).SetMsFeatureValue(FEAT_MS_PS_MIRRORED_IMAGE, 1, 0); },
         "ExceptionMicrosoftFeatureNotFound",
         "core driver's private part: only the PostScript core keeps feature 27 (FEAT_MS_PS_MIRRORED_IMAGE), and "
         "this is the Unidrv core"},
        {"a word the Unidrv core does not keep",
         [&] { ByOffsets(capability::kPcl5Color, uni_).GetMsFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT, 0); },
         "ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds",
         "core driver's private part (64 bytes): the Unidrv core keeps no word for this feature"},
        {"a word past the declared part",
         [&] { ByOffsets(capability::kPsColor, shortPs_).SetMsFeatureValue(FEAT_MS_INTERNAL_NUP, 1, 0); },
         "ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds",
         "core driver's private part (offset 136): a 2-byte word runs past the 130 bytes the PostScript core part "
         "holds"},
        {"no helper to ask",
         [&] {
             MsDevmodeUsingIPrintCoreHelper access(printers_.Printer(capability::kPsColor), nullptr, ps_.Get(),
                                                   ps_.Get(), ps_.Size(), 0);
             access.GetMsFeatureValue(FEAT_MS_PAGE_ORDER, 1);
         },
         "ExceptionInvalidArgumentNullPointer",
         "feature 23 (FEAT_MS_ADV_PRINTING_FEATURES), core keyword \"%MetafileSpooling\": no IPrintCoreHelper was "
         "given to ask"},
        {"a paper size without dimensions",
         [&] {
             MsDevmodeUsingReverseEngineering access = ByOffsets(capability::kPsColor, ps_);
             MsDevmodeValueMapper(&access, nullptr, nullptr)
                 .SetMsPaperSizeFeaturesCurrentValues(0, 0, 2100, 0, CXString(), true);
         },
         "ExceptionInvalidPaperSizeData",
         "DEVMODE paper: paper size 0 with width 2100 and length 0; paper size 0 needs both dimensions, another size "
         "both or neither"},
        {"a form name too long for dmFormName",
         [&] {
             MsDevmodeUsingReverseEngineering access = ByOffsets(capability::kPsColor, ps_);
             MsDevmodeValueMapper(&access, nullptr, nullptr)
                 .SetMsPaperSizeFeaturesCurrentValues(0, 9, 0, 0, CXString(u"Envelope C5 as the print shop named it"),
                                                      true);
         },
         "ExceptionInvalidFormName",
         "DEVMODE paper: form name \"Envelope C5 as the print shop named it\" has 38 characters, more than the 31 "
         "dmFormName holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::ExpectRefusal(c.refused, c.exception, c.message);
    }
}

}  // namespace
