// The static option tables of the feature generators: runs of OptionTableRow, one run for one
// feature in one output form, and the runs of OidTextRow for the OID comment lines. Constant data,
// shared by every generator and never changed. A generator names a run; FindOptionTableRow and
// FindOidTextRow pick a row of it.
#pragma once

#include <cstdint>
#include <span>

// One row: the value that selects it, the feature and option keywords of its feature block, and
// its PostScript (or comment) text. The rows of no run (stored after some runs) have value 0 and
// no texts.
struct OptionTableRow {
    std::int32_t valueId;
    const char16_t* featureKeyword;
    const char16_t* optionKeyword;
    const char16_t* code;
};

// One row of an OID comment table: the value that selects it, the text's length in characters and
// the text.
struct OidTextRow {
    std::int32_t valueId;
    std::int32_t length;
    const char16_t* text;
};

namespace OptionTables {

// The OID-attribute generator's runs (the media colour run serves the virtual-colour-device
// generator as well).
extern const std::span<const OptionTableRow> kOidTlvInputSlotRows;
extern const std::span<const OptionTableRow> kOidResolutionRows;
extern const std::span<const OptionTableRow> kOidCollateRows;
extern const std::span<const OptionTableRow> kOidOutputBinRows;
extern const std::span<const OptionTableRow> kOidPageDeliveryRows;
extern const std::span<const OptionTableRow> kOidJobOffsetRows;
extern const std::span<const OptionTableRow> kOidDuplexRows;
extern const std::span<const OptionTableRow> kOidMediaTypeRows;
extern const std::span<const OptionTableRow> kOidMediaColorRows;
extern const std::span<const OptionTableRow> kOidRgbSourceRows;
extern const std::span<const OptionTableRow> kOidCmykSourceRows;
extern const std::span<const OptionTableRow> kOidOutputColorCorrectionCommentRows;
extern const std::span<const OptionTableRow> kOidOutputColorCorrectionRows;

// The virtual-colour-device generator's short forms: a bare dictionary entry or name it places itself.
extern const std::span<const OptionTableRow> kVcdCollateRows;
extern const std::span<const OptionTableRow> kVcdDuplexRows;
extern const std::span<const OptionTableRow> kVcdTlvInputSlotRows;
extern const std::span<const OptionTableRow> kVcdOutputBinRows;
extern const std::span<const OptionTableRow> kVcdMediaColorRows;
extern const std::span<const OptionTableRow> kVcdMediaTypeRows;
extern const std::span<const OptionTableRow> kVcdPageDeliveryRows;
extern const std::span<const OptionTableRow> kVcdJobOffsetRows;

// The page-device dictionary generator's print quality, each code four lines.
extern const std::span<const OptionTableRow> kPrnQualityColorRows;
extern const std::span<const OptionTableRow> kPrnQualityEnhancementOnRows;
extern const std::span<const OptionTableRow> kPrnQualityEnhancementOffRows;

// The custom-procset generator's dictionary forms.
extern const std::span<const OptionTableRow> kProcSetCollateRows;
extern const std::span<const OptionTableRow> kProcSetMediaColorRows;
extern const std::span<const OptionTableRow> kProcSetInputSlotRows;

// Every run above, in stored order, for those that look at all of them.
extern const std::span<const std::span<const OptionTableRow>> kAllRuns;

// The OID comment tables: the start sheet as a "%%" comment and as a PJL comment, grayscale
// graphics and anti-wrinkle.
extern const std::span<const OidTextRow> kStartSheetCommentRows;
extern const std::span<const OidTextRow> kStartSheetPjlRows;
extern const std::span<const OidTextRow> kGrayscaleGraphicsRows;
extern const std::span<const OidTextRow> kAntiWrinkleRows;

}  // namespace OptionTables

// The text of the first row of the run whose value is value, else of the run's first row; null for
// an empty run.
const char16_t* FindOidTextRow(std::span<const OidTextRow> rows, std::int32_t value);
