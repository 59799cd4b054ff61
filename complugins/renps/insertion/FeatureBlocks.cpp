#include "renps/insertion/FeatureBlocks.h"

#include "renps/insertion/TPSInsertionCode.h"

#include "devmode/XDevmode.h"
#include "msdevmode/MsFeatureManager.h"
#include "renps/queue/InsertionQueue.h"

#include "t2util/FeatureId.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <string>

using namespace DataModelIds;

namespace {

// The PDL type of PostScript commands in the product data.
constexpr int kPdlPostScript = 3;

enum WrapMode { kWrapFeatureBlock = 0, kWrapNone = 1 };

}  // namespace

const OptionTableRow* FindOptionTableRow(int valueMode, XDevmode& settings, MsFeatureManager& features,
                                         std::int32_t featureId, const OptionTableRow* rows, int count, int)
{
    std::int32_t value = VAL_UNSPECIFIED;
    if (valueMode == 0)
        value = features.GetMsOptionFeatureValue(featureId);
    else if (valueMode == 1)
        value = settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(featureId));
    for (int i = 0; rows != nullptr && i < count; ++i) {
        if (rows[i].valueId == value)
            return &rows[i];
    }
    return nullptr;
}

CXString HexEncodeText(const CXString& text, std::uint32_t codePage)
{
    return HexEncodeBytes(text.ToMultiByte(codePage));
}

CXString HexEncodeBytes(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::u16string hex;
    hex.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex += static_cast<char16_t>(kDigits[value >> 4]);
        hex += static_cast<char16_t>(kDigits[value & 0x0F]);
    }
    return CXString(std::move(hex));
}

CXString FeatureCommentKeyword(const CXString& keyword)
{
    std::u16string kept;
    kept.reserve(keyword.GetLength());
    for (const char16_t c : keyword.str()) {
        // C0 and C1 controls and DEL.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            continue;
        kept += c;
    }
    return CXString(std::move(kept));
}

bool TPSInsertionCode::MakeInsertionFromText(PdlInsertion& record, std::int32_t featureId, const CXString& text,
                                             std::int32_t section, std::int32_t repeatType, std::uint32_t codePage)
{
    if (text.IsEmpty())
        return false;
    const ByteBuffer converted = text.GetAsMultiByte(codePage);
    if (converted.size() <= 1)
        return false;
    record.featureId = featureId;
    record.bytes = ByteBuffer(converted.data(), converted.size() - 1);
    record.section = section;
    record.repeatType = repeatType;
    record.emitted = false;
    record.lastPage = 0;
    return true;
}

CXString TPSInsertionCode::MakeFeatureBlock(const CXString& featureKeyword, const CXString& optionKeyword,
                                            const CXString& code)
{
    return CXString::Formatted(u"\nfeaturebegin{\n%%%%BeginFeature: *%s %s\n\t%s\n%%%%EndFeature\n}featurecleanup\n",
                               FeatureCommentKeyword(featureKeyword), FeatureCommentKeyword(optionKeyword), code);
}

CXString TPSInsertionCode::MakeNonPpdFeatureBlock(const CXString& featureKeyword, const CXString& optionKeyword,
                                                  const CXString& code)
{
    return CXString::Formatted(
        u"\nfeaturebegin{\n%%%%BeginNonPPDFeature: *%s %s\n%s %s\n%%%%EndNonPPDFeature\n}featurecleanup\n",
        FeatureCommentKeyword(featureKeyword), FeatureCommentKeyword(optionKeyword), optionKeyword, code);
}

bool TPSInsertionCode::GetProductPdlCommand(int, std::int32_t featureId, std::int32_t valueId, const CXString& key,
                                            int pdlType, ByteBuffer& command)
{
    return Product().GetPDLCommand(FeatureId(featureId).GetFeatureName(), ValueId(valueId).GetValueName(), pdlType,
                                   command, nullptr, key, true);
}

void TPSInsertionCode::AddProductDataFeatureCode(HANDLE, bool lookUp, int valueMode, int wrapMode, XDevmode& settings,
                                                 MsFeatureManager& features, std::int32_t featureId,
                                                 const OptionTableRow* rows, int rowCount, int unused,
                                                 InsertionQueue& queue, std::int32_t section, std::int32_t repeatType)
{
    const OptionTableRow* row = FindOptionTableRow(valueMode, settings, features, featureId, rows, rowCount, unused);

    // A product's command is PostScript for the set-up: in the unwrapped (comment) form it would
    // stand in the header, ahead of the prolog that defines its feature-block procedures.
    if (lookUp && wrapMode != kWrapNone) {
        const CXString feature = FeatureId(featureId).GetFeatureName();
        const std::int32_t value = settings.GetOptionValueFromAttributeBytes(AttributeBytesFeatureId(featureId));
        const CXString valueName = ValueId(value).GetValueName();
        const ProductData& product = Product();
        // Both blocks of the feature go out as one insertion, so that a later generation, which
        // merges by feature and section, finds one record for them.
        CXString blocks;
        ByteBuffer command;
        if (!valueName.IsEmpty() &&
            product.GetPDLCommand(feature, CXString(), kPdlPostScript, command, nullptr, CXString(), true))
            blocks += MakeFeatureBlock(feature, CXString(), command.getAsStringValueFromAnsiBuffer());
        command.clear();
        if (product.GetPDLCommand(feature, valueName, kPdlPostScript, command, nullptr, CXString(), true))
            blocks += MakeFeatureBlock(feature, valueName, command.getAsStringValueFromAnsiBuffer());
        if (!blocks.IsEmpty()) {
            PdlInsertion record;
            if (MakeInsertionFromText(record, featureId, blocks, section, repeatType, 0))
                queue.AddOrReplaceInsertion(record);
            return;
        }
    }

    if (row == nullptr)
        return;
    CXString text;
    if (wrapMode == kWrapFeatureBlock)
        text = MakeFeatureBlock(CXString(row->featureKeyword), CXString(row->optionKeyword), CXString(row->code));
    else if (wrapMode == kWrapNone)
        text = CXString(row->code);
    std::u16string cleaned;
    for (char16_t c : text.str()) {
        if (c != u'"')
            cleaned += c;
    }
    text = CXString(std::move(cleaned));
    text.Replace(CXString(u"\\n"), CXString(u"\n"));
    PdlInsertion record;
    if (MakeInsertionFromText(record, featureId, text, section, repeatType, 0))
        queue.AddOrReplaceInsertion(record);
}
