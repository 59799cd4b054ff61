// The finishing, output-bin, rotation and slip-sheet steps of the custom-procset generator: the
// staple, punch, booklet-fold and fold requests placed by the paper's geometry, the output bin by
// the printer's OutputAttributes, the page turn (left to a booklet's imposition), and slip sheets.
#include "renps/insertion/CustomProcSetSteps.h"

#include "renps/queue/InsertionQueue.h"

#include "capabilities/MSDeviceCapabilities.h"
#include "devmode/XDevmode.h"
#include "jobsettings/PageRotation.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"
#include "renbase/TicketValueRules.h"

#include "platform/DevMode.h"
#include "platform/PrintOemDeviceCapabilities.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/Number.h"
#include "t2util/ValueId.h"

using namespace DataModelIds;

namespace {

// The paper the finishing is placed on, in tenths of a millimetre.
struct FinishingGeometry {
    long width = 0;
    long length = 0;
    bool longSheet = false;
    int orientation = VAL_UNSPECIFIED;
    int bindingEdge = VAL_UNSPECIFIED;
};

FinishingGeometry ReadGeometry(procset::StepContext& step)
{
    FinishingGeometry geometry;
    AttributeBytesIndexedList outputPaper;
    AttributeBytesIndexedList media;
    AttributeBytesIndexedList size;
    step.docProps.GetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    outputPaper.GetCollection(FEAT_MEDIA, media);
    media.GetCollection(FEAT_MEDIA_SIZE, size);
    const std::int32_t pageSize = media.GetOptionValueOrNewId(FEAT_PAGE_SIZE);
    geometry.width =
        Number::GetIntValue(size.GetDimensionValue(FEAT_MEDIA_WIDTH).GetValue(Dimension::TenthMillimeter), 0.499999);
    geometry.length =
        Number::GetIntValue(size.GetDimensionValue(FEAT_MEDIA_LENGTH).GetValue(Dimension::TenthMillimeter), 0.499999);

    if (pageSize == VAL_PAGE_SIZE_LEGAL || pageSize == VAL_PAGE_SIZE_TABLOID || pageSize == VAL_PAGE_SIZE_A3 ||
        pageSize == VAL_PAGE_SIZE_B4) {
        geometry.longSheet = true;
    } else if (pageSize != VAL_PAGE_SIZE_A4) {
        // A query that answers nothing leaves 0, so that any length counts as long.
        MSDeviceCapabilities capabilities;
        DWORD maxExtent = 0;
        capabilities.GetCachedDeviceCapabilities(step.printer, DC_MAXEXTENT, nullptr, &step.settings, 0, &maxExtent);
        geometry.longSheet = geometry.length >= static_cast<std::int16_t>(maxExtent & 0xFFFF);
    }

    Dimension width(0, Dimension::TenthMillimeter);
    Dimension length(0, Dimension::TenthMillimeter);
    const bool sized = media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length);
    const DEVMODEW* devmode = step.settings.GetDevmode();
    if ((step.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE) != VAL_OUTPUT_SIZE_OVERRIDE || !sized) &&
        devmode != nullptr) {
        geometry.width = devmode->dmPaperWidth;
        geometry.length = devmode->dmPaperLength;
    }
    geometry.orientation = GetEffectiveOrientation(step.settings, step.features);
    geometry.bindingEdge = step.settings.GetOptionValueFromAttributeBytes(FEAT_BINDING_EDGE);
    return geometry;
}

CXString StapleText(procset::StepContext& step, std::int32_t staple, const FinishingGeometry& geometry,
                    const CXString& current)
{
    if (staple != VAL_STAPLE_SINGLE_PORTRAIT && staple != VAL_STAPLE_DUAL_LANDSCAPE && staple != VAL_STAPLE_QUAD &&
        staple != VAL_STAPLE_MULTIPLE)
        return current;
    CXString keyword;
    GetStaplePositionKeyword(keyword, staple, geometry.width, geometry.length, geometry.orientation,
                             geometry.bindingEdge, step.duplex, false);
    const procset::StaplePlacement placement = procset::StaplePlacementOf(keyword);
    CXString command;
    if (procset::ProductCommand(step, FEAT_FINISHING, staple, CXString(placement.key), command))
        return command;

    const bool portrait = geometry.orientation == VAL_ORIENTATION_PORTRAIT;
    if (staple == VAL_STAPLE_SINGLE_PORTRAIT)
        return TPSInsertionCode::MakeFeatureBlock(
            CXString(u"Stapling"), CXString(portrait ? u"Single-Portrait" : u"Single-Landscape"),
            CXString::Formatted(u"4 dict begin /Custom /ProcSet findresource /engineoptions get exec /Finisher 2 copy "
                                u"known { get exec (A) eq { currentpagedevice /Staple get 0 eq {/LeadingEdge %d def} "
                                u"if } if }{ pop pop } ifelse /Staple 3 def /Collate true def 2 dict begin /Type 7 "
                                u"def /Location %d def currentdict end /StapleDetails exch def currentdict end "
                                u"setpagedevice",
                                placement.leadingEdge, placement.location));
    const char16_t* option = u"Multiple";
    if (staple == VAL_STAPLE_DUAL_LANDSCAPE)
        option = !geometry.longSheet ? u"Dual" : portrait ? u"Dual-Portrait" : u"Dual-Landscape";
    else if (staple == VAL_STAPLE_QUAD)
        option = u"4 Staple";
    return TPSInsertionCode::MakeFeatureBlock(
        CXString(u"Stapling"), CXString(option),
        CXString::Formatted(u"4 dict begin /Staple 3 def /Collate true def currentpagedevice /Staple get 0 eq "
                            u"{/LeadingEdge %d def} if 2 dict begin /Type 7 def /Location %d def currentdict end "
                            u"/StapleDetails exch def currentdict end setpagedevice",
                            placement.leadingEdge, placement.location));
}

CXString PunchText(procset::StepContext& step, std::int32_t punch, const FinishingGeometry& geometry,
                   const CXString& current)
{
    int holes = 0;
    if (punch == VAL_PUNCH_2_HOLE)
        holes = 2;
    else if (punch == VAL_PUNCH_3_HOLE)
        holes = 3;
    else if (punch == VAL_PUNCH_4_HOLE)
        holes = 4;
    else
        return current;
    CXString keyword;
    GetEdgePositionKeyword(keyword, punch, geometry.width, geometry.length, geometry.orientation, geometry.bindingEdge,
                           step.duplex);
    CXString key;
    CXString position = keyword;
    const auto edge = [](int leadingEdge, int where) {
        return CXString::Formatted(
            u" 4 dict begin /Punch 3 def currentpagedevice /Punch get 0 eq {/LeadingEdge %d "
            u"def} if 2 dict begin /Type 5 def /Position %d def currentdict end /PunchDetails "
            u"exch def currentdict end setpagedevice",
            leadingEdge, where);
    };
    if (keyword.Compare(CXString(u"LEFT")) == 0) {
        key = CXString(u"left");
        position = edge(1, 2);
    } else if (keyword.Compare(CXString(u"TOP")) == 0) {
        key = CXString(u"top");
        position = edge(0, 0);
    } else if (keyword.Compare(CXString(u"BOTTOM")) == 0) {
        key = CXString(u"bottom");
        position = edge(0, 1);
    }
    CXString command;
    if (procset::ProductCommand(step, FEAT_FINISHING, punch, key, command))
        return command;
    return TPSInsertionCode::MakeFeatureBlock(
        CXString(u"Punching"), CXString::Formatted(u"%d-Hole", holes),
        CXString::Formatted(u"1 dict dup /PunchDetails 1 dict dup /NumHoles %d put put setpagedevice", holes) +
            position);
}

// The booklet fold of a booklet-fold item.
CXString BookletFoldText(procset::StepContext& step, std::int32_t item)
{
    CXString command;
    if (item == VAL_BOOKLET_FOLD_STAPLE) {
        if (procset::ProductCommand(step, FEAT_FINISHING, item, command))
            return command;
        return TPSInsertionCode::MakeFeatureBlock(
            CXString(u"BookletFold"), CXString(u"FoldStaple"),
            CXString(u"<</Collate true /LeadingEdge 0 /Booklet true /OutputType (BOOKLET TRAY) /BookletDetails << "
                     u"/Type 3 /StapleType 1 /PrintInside true >> >> setpagedevice"));
    }
    if (item == VAL_BOOKLET_FOLD_NO_STAPLE) {
        bool found = false;
        const bool booklet = step.settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET, &found) && found;
        if (procset::ProductCommand(step, FEAT_FINISHING, booklet ? item : VAL_FOLD_NO_STAPLE_NON_BOOKLET, command))
            return command;
        return TPSInsertionCode::MakeFeatureBlock(
            CXString(u"BookletFold"), CXString(u"Fold-NoStaple"),
            CXString(u"<</Collate true /LeadingEdge 0 /Booklet true /OutputType (BOOKLET TRAY) /BookletDetails << "
                     u"/Type 3 /StapleType 0 /PrintInside true /PageSet true>> >> setpagedevice"));
    }
    return {};
}

CXString FoldText(procset::StepContext& step, std::int32_t fold, const CXString& current)
{
    const auto folder = [](int type, bool inside) {
        return CXString::Formatted(
            u"4 dict dup /Fold 4 put dup /OutputType (FOLDER TRAY) put dup /LeadingEdge 0 put "
            u"dup /FoldDetails 3 dict dup /Type 6 put dup /FoldType %d put dup /PrintInside %s "
            u"put put setpagedevice",
            type, CXString(inside ? u"true" : u"false"));
    };
    const auto halfSheet = [](int rotation) {
        return CXString::Formatted(
            u"2 dict dup /Fold 4 put dup /FoldDetails 3 dict dup /Type 6 put dup /FoldType 0 "
            u"put dup /ImageRotation %d put put setpagedevice",
            rotation);
    };
    const char16_t* option = nullptr;
    CXString code;
    bool lookUp = false;
    switch (fold) {
        case VAL_FOLD_Z_HALFSHEET_LEFT:
            option = u"ZFoldLeft", code = halfSheet(1), lookUp = true;
            break;
        case VAL_FOLD_Z_HALFSHEET:
            option = u"ZFoldRight", code = halfSheet(0), lookUp = true;
            break;
        case VAL_FOLD_C:
            option = u"CLFoldInside", code = folder(2, true);
            break;
        case VAL_FOLD_Z:
            option = u"ZLFoldInside", code = folder(1, true);
            break;
        case VAL_FOLD_C_OUTSIDE:
            option = u"CLFoldOutside", code = folder(2, false);
            break;
        case VAL_FOLD_Z_OUTSIDE:
            option = u"ZLFoldOutside", code = folder(1, false);
            break;
        default:
            return current;
    }
    CXString command;
    if (lookUp && procset::ProductCommand(
                      step, FEAT_FINISHING, fold,
                      ValueId(step.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN)).GetValueName(), command))
        return command;
    return TPSInsertionCode::MakeFeatureBlock(CXString(u"Fold"), CXString(option), code);
}

// The bin's OutputAttributes entry and the block's option; false for a bin without one.
bool OutputBinEntry(std::int32_t bin, CXString& option, int& entry)
{
    static constexpr struct {
        std::int32_t bin;
        const char16_t* option;
        int entry;
    } kBins[] = {
        {VAL_OUTPUT_BIN_TOP, u"TopTray", 0},
        {VAL_OUTPUT_BIN_CENTER, u"CenterTray", 0},
        {VAL_OUTPUT_BIN_RIGHT_TOP, u"RightTopTray", 31},
        {VAL_OUTPUT_BIN_STACKER, u"StackerTray", 30},
        {VAL_OUTPUT_BIN_MAIN, u"MainTray", 1},
        {VAL_OUTPUT_BIN_BOOKLET_MAKER, u"BookletMakerBin", 50},
        {VAL_OUTPUT_BIN_FINISHER, u"FinisherTray", 30},
        {VAL_OUTPUT_BIN_STACKER_2, u"FolderTray", 40},
        {VAL_OUTPUT_BIN_SIDE, u"SideTray", 2},
        {VAL_OUTPUT_BIN_CENTER_TOP, u"CenterTopTray", 1},
        {VAL_OUTPUT_BIN_CENTER_BOTTOM, u"CenterBottomTray", 0},
        {VAL_OUTPUT_BIN_HCS_TOP, u"HCS-TopTray", 60},
        {VAL_OUTPUT_BIN_HCS_STACKER, u"HCS-StackerTray", 70},
    };
    if (bin >= VAL_OUTPUT_BIN_MAILBOX_1 && bin <= VAL_OUTPUT_BIN_MAILBOX_10) {
        const int mailbox = bin - VAL_OUTPUT_BIN_MAILBOX_1 + 1;
        option = CXString::Formatted(u"MailboxBin%d", mailbox);
        entry = 9 + mailbox;
        return true;
    }
    for (const auto& row : kBins) {
        if (row.bin == bin) {
            option = CXString(row.option);
            entry = row.entry;
            return true;
        }
    }
    return false;
}

// The slip sheet's tray as the printer numbers it (SheetTray), with the block's option; false for a
// tray without one.
bool SlipSheetTray(std::int32_t tray, const char16_t*& option, int& sheetTray)
{
    switch (tray) {
        case VAL_TRAY_1:
            option = u"Tray1", sheetTray = 0;
            return true;
        case VAL_TRAY_2:
            option = u"Tray2", sheetTray = 1;
            return true;
        case VAL_TRAY_3:
            option = u"Tray3", sheetTray = 2;
            return true;
        case VAL_TRAY_4:
            option = u"Tray4", sheetTray = 3;
            return true;
        case VAL_TRAY_BYPASS:
        case VAL_TRAY_5:
            option = u"Tray5", sheetTray = 100;
            return true;
        case VAL_TRAY_6:
            option = u"Tray6", sheetTray = 4;
            return true;
        case VAL_TRAY_7:
            option = u"Tray7", sheetTray = 5;
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace procset {

StaplePlacement StaplePlacementOf(const CXString& keyword)
{
    static constexpr struct {
        const char16_t* keyword;
        StaplePlacement placement;
    } kPlacements[] = {
        {u"BOTTOMLEFT", {0, 1, u"bottom-left"}}, {u"TOPLEFT", {1, 0, u"top-left"}}, {u"LEFTDUAL", {1, 6, u"left"}},
        {u"BOTTOMDUAL", {0, 5, u"bottom"}},      {u"TOPDUAL", {0, 4, u"top"}},      {u"LEFTQUAD", {1, 10, u"left"}},
    };
    for (const auto& row : kPlacements) {
        if (keyword.Compare(CXString(row.keyword)) == 0)
            return row.placement;
    }
    return {0, 0, u""};
}

void AddFinishing(StepContext& step)
{
    const FinishingGeometry geometry = ReadGeometry(step);
    CXString staple = TPSInsertionCode::MakeFeatureBlock(CXString(u"Stapling"), CXString(u"None"),
                                                         CXString(u"1 dict dup /Staple 0 put setpagedevice"));
    CXString punch = TPSInsertionCode::MakeFeatureBlock(CXString(u"Punching"), CXString(u"None"),
                                                        CXString(u"1 dict dup /Punch 0 put setpagedevice"));
    CXString bookletFold;
    bool bookletChosen = false;
    CXString fold;
    const std::size_t count = step.docProps.GetIndexedCollectionCount(FEAT_FINISHING);
    for (std::size_t i = 0; i < count; ++i) {
        const AttributeBytesValue* value = step.docProps.FindValueByIndex(FEAT_FINISHING, i);
        if (value == nullptr || value->GetType() != AttributeBytesValue::Type::Option)
            continue;
        const std::int32_t item = value->GetOptionValue();
        staple = StapleText(step, item, geometry, staple);
        punch = PunchText(step, item, geometry, punch);
        // A booklet fold the user chose stays, whatever finishing follows it in the list; only a
        // list without one asks for no booklet fold.
        if (item == VAL_BOOKLET_FOLD_STAPLE || item == VAL_BOOKLET_FOLD_NO_STAPLE) {
            bookletFold = BookletFoldText(step, item);
            bookletChosen = true;
        } else if (!bookletChosen) {
            bookletFold = TPSInsertionCode::MakeFeatureBlock(CXString(u"BookletFold"), CXString(u"None"),
                                                             CXString(u"2 dict dup /Fold 0 put setpagedevice"));
        }
        fold = FoldText(step, item, fold);
    }
    QueueAtSetup(step, staple);
    QueueAtSetup(step, punch);
    QueueAtSetup(step, bookletFold);
    QueueAtSetup(step, fold);
}

void AddOutputBin(StepContext& step)
{
    const std::int32_t bin = step.settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_BIN);
    CXString command;
    if (ProductCommand(step, FEAT_OUTPUT_BIN, bin, command)) {
        QueueBlock(step, CXString(u"OutputBin"), ValueId(bin).GetValueName(), command);
        return;
    }
    CXString option;
    int entry = 0;
    if (OutputBinEntry(bin, option, entry))
        QueueBlock(step, CXString(u"OutputBin"), option,
                   CXString::Formatted(u"currentpagedevice /OutputAttributes get dup %d known {%d get dup null eq { "
                                       u"pop } { dup length dict copy setpagedevice} ifelse } {pop} ifelse",
                                       entry, entry));
}

void AddPageRotation(StepContext& step)
{
    bool rotate = ShouldRotatePage(&step.product, step.settings, step.features, step.pdev, step.printer, false);
    // The booklet's imposition turns the pages itself.
    step.code.AddPageTurn(step.pdev, step.settings, step.queue, step.features,
                          Dimension(step.width, Dimension::TenthMillimeter),
                          Dimension(step.length, Dimension::TenthMillimeter), rotate,
                          step.settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET));
}

void AddSlipSheets(StepContext& step)
{
    CXString slip = TPSInsertionCode::MakeFeatureBlock(CXString(u"XSlipSheet"), CXString(u"Off"),
                                                       CXString(u"1 dict dup /SlipSheet 0 put setpagedevice"));
    CXString slipTray;
    AttributeBytesIndexedList slipSheets;
    step.docProps.GetCollection(FEAT_SLIP_SHEETS, slipSheets);
    const std::int32_t imaging = slipSheets.GetOptionValue(FEAT_SLIP_SHEET_IMAGING);
    if (imaging != VAL_UNSPECIFIED) {
        CXString command;
        if (ProductCommand(step, FEAT_SLIP_SHEET_IMAGING, imaging, command)) {
            slip = command;
        } else if (imaging == VAL_INTERLEAVE_BLANK || imaging == VAL_INTERLEAVE_PRINTED) {
            slip = TPSInsertionCode::MakeFeatureBlock(
                CXString(u"XSlipSheet"), CXString(imaging == VAL_INTERLEAVE_BLANK ? u"Blank" : u"Printed"),
                CXString::Formatted(u"/Custom /ProcSet resourcestatus {pop pop /Custom /ProcSet findresource dup "
                                    u"/setjobinstruction known {begin 1 dict dup /Interleaf %d put setjobinstruction "
                                    u"end}{pop} ifelse} if",
                                    imaging == VAL_INTERLEAVE_BLANK ? 0 : 1));
        }

        AttributeBytesIndexedList media;
        slipSheets.GetCollection(FEAT_MEDIA, media);
        const std::int32_t tray = media.GetOptionValue(FEAT_INPUT_TRAY);
        slipTray = TPSInsertionCode::MakeFeatureBlock(
            CXString(u"XSlipSheetTray"), CXString(u"AutoTray"),
            CXString(u"2 dict dup dup /SlipSheet 4 put/SlipSheetDetails 2 dict dup/AutoTraySelect 1 put dup/Type 1 put "
                     u"put setpagedevice"));
        const char16_t* option = nullptr;
        int sheetTray = 0;
        if (ProductCommand(step, FEAT_SLIP_SHEETS, tray, command))
            slipTray = command;
        else if (SlipSheetTray(tray, option, sheetTray))
            slipTray = TPSInsertionCode::MakeFeatureBlock(
                CXString(u"XSlipSheetTray"), CXString(option),
                CXString::Formatted(u"2 dict dup dup /SlipSheet 4 put /SlipSheetDetails 3 dict dup /AutoTraySelect 0 "
                                    u"put dup /Type 1 put dup /SheetTray %d put put setpagedevice",
                                    sheetTray));
    }
    QueueAtSetup(step, slip);
    QueueAtSetup(step, slipTray);
}

}  // namespace procset
