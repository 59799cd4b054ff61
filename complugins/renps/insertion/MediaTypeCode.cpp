// The media-type code of the custom-procset printers: the paper type as a /MediaClass page-device
// request, from the product data's command or the built-in MediaClass table.
#include "renps/insertion/TPSInsertionCode.h"

#include "renps/insertion/PjlValue.h"
#include "renps/insertion/PostScriptString.h"
#include "renps/queue/InsertionQueue.h"

#include "t2util/ByteBuffer.h"
#include "t2util/ValueId.h"

using namespace DataModelIds;

namespace {

constexpr int kPdlPostScript = 3;

struct MediaClassRow {
    std::int32_t value;
    const char16_t* optionKeyword;
    const char16_t* code;
};

// The spacing of a few rows differs from the others; the printers have always been sent it so.
constexpr MediaClassRow kMediaClassRows[] = {
    {VAL_MEDIA_TYPE_PLAIN, u"Plain", u"1 dict dup /MediaClass(stationary) put setpagedevice"},
    {VAL_MEDIA_TYPE_TRANSPARENCY, u"Transparency", u"1 dict dup /MediaClass(transparency) put setpagedevice"},
    {VAL_MEDIA_TYPE_PRECUT_TABS, u"Tab", u"1 dict dup /MediaClass(tabbed thick1) put setpagedevice"},
    {VAL_MEDIA_TYPE_LABELS, u"Labels", u"1 dict dup /MediaClass(label) put setpagedevice"},
    {VAL_MEDIA_TYPE_ENVELOPE, u"Envelope",
     u"2 dict dup /ManualFeed true put dup /MediaClass(envelope) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT, u"Heavyweight", u"1 dict dup /MediaClass(thick1) put setpagedevice"},
    {VAL_MEDIA_TYPE_CARDSTOCK, u"Heavyweight", u"1 dict dup /MediaClass(thick1) put setpagedevice"},
    {VAL_MEDIA_TYPE_BOND, u"Bond", u"1 dict dup /MediaClass(fine) put setpagedevice"},
    {VAL_MEDIA_TYPE_OTHER, u"Other", u"1 dict dup /MediaClass(other) put setpagedevice"},
    {VAL_MEDIA_TYPE_TACK_FILM, u"TackFilm", u"1 dict dup /MediaClass(tack film) put setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS_COATING_A, u"Gloss Coating A", u"1 dict dup /MediaClass(coating1[A])put setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS_COATING_B, u"Gloss Coating B", u"1 dict dup /MediaClass(coating1[B])put setpagedevice"},
    {VAL_MEDIA_TYPE_PLAIN_S1, u"Plain S1", u"1 dict dup /MediaClass(stationary[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_PLAIN_RELOADED_S1, u"Plain Reloaded S1", u"1 dict dup /MediaClass(used[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_S1, u"Heavyweight S1", u"1 dict dup /MediaClass(thick1[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"HeavyweightGloss", u"1 dict dup /MediaClass(coating2) put setpagedevice"},
    {VAL_MEDIA_TYPE_LETTERHEAD, u"Letterhead", u"1 dict dup /MediaClass(letterhead) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"ExtraHeavyweight", u"1 dict dup /MediaClass(thick2) put setpagedevice"},
    {VAL_MEDIA_TYPE_COLORED, u"Colored Paper", u"1 dict dup /MediaClass(colored) put setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHTWEIGHT, u"Lightweight", u"1 dict dup /MediaClass(thin) put setpagedevice"},
    {VAL_MEDIA_TYPE_PUNCHED, u"Punched", u"1 dict dup /MediaClass(holed) put setpagedevice"},
    {VAL_MEDIA_TYPE_PREPRINTED, u"Preprinted", u"1 dict dup /MediaClass(preprinted) put setpagedevice"},
    {VAL_MEDIA_TYPE_PLAIN_RELOADED, u"PlainReloaded", u"1 dict dup/MediaClass(used) put setpagedevice"},
    {VAL_MEDIA_TYPE_RECYCLED, u"Recycled", u"1 dict dup /MediaClass(recycled) put setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_1, u"Custom1", u"1 dict dup /MediaClass(user1) put setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_2, u"Custom2", u"1 dict dup /MediaClass(user2) put setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_3, u"Custom3", u"1 dict dup /MediaClass(user3) put setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_4, u"Custom4", u"1 dict dup /MediaClass(user4) put setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_5, u"Custom5", u"1 dict dup /MediaClass(user5) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_RELOADED, u"ExtraHeavyweightReloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(thick2 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_RELOADED, u"ExtraHeavyweightPlusReloaded",
     u"1 dict dup /MediaClass(thick3 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS, u"Gloss", u"1 dict dup /MediaClass(coating1)put setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS_RELOADED, u"Gloss Reloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(coating1 side2)put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS_RELOADED, u"HeavyweightGlossReloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(coating2 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS, u"ExtraHeavyweightGloss",
     u"1 dict dup /MediaClass(coating2) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS_RELOADED, u"ExtraHeavyweightGlossReloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(coating2 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_CARDSTOCK_SIDE_2, u"HeavyweightReloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(thick1 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_POSTCARD, u"Postcard", u"1 dict dup /MediaClass(hagaki) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_2, u"ExtraHeavyweightPlus2",
     u"1 dict dup /MediaClass(thick4) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"ExtraHeavyweightPlus",
     u"1 dict dup /MediaClass(thick3) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_TAB, u"HeavyweightTab", u"1 dict dup /MediaClass(tabbed thick2) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_TAB, u"ExtraHeavyweightTab",
     u"1 dict dup /MediaClass(tabbed thick3) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_TAB, u"ExtraHeavyweightPlusTab",
     u"1 dict dup /MediaClass(tabbed thick4) put setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHTWEIGHT_PREPRINTED, u"Lightweight Preprinted",
     u"1 dict dup /MediaClass(preprinted thin) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_PREPRINTED, u"Heavyweight Preprinted",
     u"1 dict dup /MediaClass(preprinted thick1) put setpagedevice"},
    {VAL_MEDIA_TYPE_LABELS_HEAVYWEIGHT, u"Heavyweight Labels", u"1 dict dup /MediaClass(label2) put setpagedevice"},
    {VAL_MEDIA_TYPE_LABELS_EXTRA_HEAVYWEIGHT, u"ExtraHeavyweight Labels",
     u"1 dict dup /MediaClass(label3) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_2_RELOADED, u"ExtraHeavyweightPlus2Reloaded",
     u"1 dict dup /MediaClass(thick4 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_HOLE_PUNCHED_HEAVYWEIGHT_3, u"HolePunchedHeavyweight3",
     u"1 dict dup /MediaClass(holed thick3) put setpagedevice"},
    {VAL_MEDIA_TYPE_HOLE_PUNCHED_HEAVYWEIGHT_1, u"HolePunchedHeavyweight1",
     u"1 dict dup /MediaClass(holed thick1) put setpagedevice"},
    {VAL_MEDIA_TYPE_HOLE_PUNCHED_HEAVYWEIGHT_2, u"HolePunchedHeavyweight2",
     u"1 dict dup /MediaClass(holed thick2) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_RELOADED, u"HeavyweightReloaded",
     u"2 dict dup /ManualFeed true put dup /MediaClass(thick1 side2) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PREPRINTED, u"Extra Heavyweight Preprinted",
     u"1 dict dup /MediaClass(preprinted thick2) put setpagedevice"},
    {VAL_MEDIA_TYPE_HOLE_PUNCHED_HEAVYWEIGHT_4, u"HolePunchedHeavyweight4",
     u"1 dict dup /MediaClass(holed thick4) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_S1, u"Extra Heavyweight S1",
     u"1 dict dup /MediaClass(thick2[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_RECYCLED_S1, u"Recycled S1", u"1 dict dup /MediaClass(recycled[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_PREPRINTED_S1, u"Pre-printed S1", u"1 dict dup /MediaClass(preprinted[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_PREPRINTED_S1, u"Heavyweight Pre-printed S1",
     u"1 dict dup /MediaClass(preprinted thick1[s1]) put setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PREPRINTED_S1, u"Extra Heavyweight Pre-printed S1",
     u"1 dict dup /MediaClass(preprinted thick2[s1]) put setpagedevice"},
};

constexpr const char16_t* kMonochromeBondCode = u"1 dict dup /MediaClass(fine thick2) put setpagedevice";
constexpr const char16_t* kUnspecifiedMediaType =
    u"%%BeginFeature: *MediaType Unspecified - No command generated %%EndFeature\n";

// A user-defined media type: its data-model text is the class the printer knows it by. The text
// is the user's, so it goes into the string through the PostScript-string writer and into the
// comment line without what would end the line.
CXString UserMediaTypeBlock(std::int32_t mediaType)
{
    const CXString text = ValueId(mediaType).GetAsCpssString();
    if (text.IsEmpty())
        return {};
    ByteBuffer escaped;
    AppendPostScriptString(escaped, text, 0);
    const CXString mediaClass =
        CXString::FromMultiByte(std::string_view(reinterpret_cast<const char*>(escaped.data()), escaped.size()), 0);
    return TPSInsertionCode::MakeFeatureBlock(
        CXString(u"MediaType"), SanitizePjlValue(text),
        CXString(u"1 dict dup /MediaClass(") + mediaClass + CXString(u") put setpagedevice"));
}

}  // namespace

bool TPSInsertionCode::AddMediaTypeCode(PdlInsertion& record, InsertionQueue& queue, std::int32_t mediaType)
{
    CXString text;
    ByteBuffer command;
    if (GetProductPdlCommand(0, FEAT_MEDIA_TYPE, mediaType, CXString(), kPdlPostScript, command)) {
        text = command.getAsStringValueFromAnsiBuffer();
    } else if (mediaType == VAL_UNSPECIFIED) {
        text = CXString(kUnspecifiedMediaType);
    } else if (mediaType >= VAL_MEDIA_TYPE_USER_FIRST && mediaType <= VAL_MEDIA_TYPE_USER_LAST) {
        text = UserMediaTypeBlock(mediaType);
    } else {
        for (const MediaClassRow& row : kMediaClassRows) {
            if (row.value != mediaType)
                continue;
            const bool monochromeBond = mediaType == VAL_MEDIA_TYPE_BOND && !job_.colorDevice;
            text = MakeFeatureBlock(CXString(u"MediaType"), CXString(row.optionKeyword),
                                    CXString(monochromeBond ? kMonochromeBondCode : row.code));
            break;
        }
    }
    if (text.IsEmpty())
        return false;
    if (!MakeInsertionFromText(record, FEAT_MEDIA_TYPE, text, FeatureCodePoint, REPEAT_ONCE_PER_CHANGE, 0))
        return false;
    queue.AddOrReplaceInsertion(record);
    return true;
}
