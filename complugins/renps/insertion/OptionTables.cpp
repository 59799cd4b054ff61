/*
 * Holds the PostScript, comment and PJL text that each setting value turns into, as constant data
 * with one small lookup. The option rows sit in a single array, and each named span cuts one run
 * out of it by a first index and a row count, so row order and those numbers have to change
 * together. The same value occurs in several runs with different text, so a reader picks the run
 * first and then searches it by value. The attribute lines live in small arrays of their own,
 * which FindOidTextRow searches with a default of the first row.
 */
#include "renps/insertion/OptionTables.h"

#include "t2util/DataModelIds.h"

#include <string>

using namespace DataModelIds;

namespace {

// One array holds every row in stored order, the rows of no run included; each run is a span of it.
constexpr OptionTableRow kRows[] = {
    // TlvInputSlot, OID form: trays 5 and 6 both select media position 6; the bypass line lacks the indent
    // (the media position's request is a dictionary of its own: a mark left open before it would
    // leave the feature block's clean-up a mark short)
    {VAL_TRAY_AUTO_SELECT, u"TlvInputSlot", u"Auto_Select",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 0>> setpagedevice"},
    {VAL_TRAY_1, u"TlvInputSlot", u"Tray_1",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 1>> setpagedevice"},
    {VAL_TRAY_2, u"TlvInputSlot", u"Tray_2",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 2>> setpagedevice"},
    {VAL_TRAY_3, u"TlvInputSlot", u"Tray_3",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 3>> setpagedevice"},
    {VAL_TRAY_4, u"TlvInputSlot", u"Tray_4",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 4>> setpagedevice"},
    {VAL_TRAY_BYPASS, u"TlvInputSlot", u"Bypass",
     u"      (<<) cvx exec /ManualFeed true (>>) cvx exec setpagedevice\n"
     u"<</MediaPosition 5>> setpagedevice"},
    {VAL_TRAY_5, u"TlvInputSlot", u"Tray_5",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 6>> setpagedevice"},
    {VAL_TRAY_6, u"TlvInputSlot", u"Tray_6",
     u"      (<<) cvx exec /ManualFeed false (>>) cvx exec setpagedevice\n"
     u"      <</MediaPosition 6>> setpagedevice"},
    // Resolution, OID form
    {VAL_RESOLUTION_200X200, u"Resolution", u"DPI_200_X_200",
     u"      (<<) cvx exec /DeviceRenderingInfo (<<) cvx exec /Type 4 /ValuesPerColorComponent 2 (>>) cvx "
     u"exec (>>) cvx exec setpagedevice\n"
     u"      (<<) cvx exec /HWResolution [200 200] (>>) cvx exec setpagedevice"},
    {VAL_RESOLUTION_600X600, u"Resolution", u"DPI_600_X_600",
     u"      (<<) cvx exec /DeviceRenderingInfo (<<) cvx exec /Type 4 /ValuesPerColorComponent 2 (>>) cvx "
     u"exec (>>) cvx exec setpagedevice\n"
     u"      (<<) cvx exec /HWResolution [600 600] (>>) cvx exec setpagedevice"},
    {VAL_RESOLUTION_1200X1200, u"Resolution", u"DPI_1200_X_1200",
     u"      (<<) cvx exec /DeviceRenderingInfo (<<) cvx exec /Type 4 /ValuesPerColorComponent 2 (>>) cvx "
     u"exec (>>) cvx exec setpagedevice\n"
     u"      (<<) cvx exec /HWResolution [1200 1200] (>>) cvx exec setpagedevice"},
    {VAL_RESOLUTION_1800X1800, u"Resolution", u"DPI_1800_X_1800",
     u"      (<<) cvx exec /DeviceRenderingInfo (<<) cvx exec /Type 4 /ValuesPerColorComponent 2 (>>) cvx "
     u"exec (>>) cvx exec setpagedevice\n"
     u"      (<<) cvx exec /HWResolution [1800 1800] (>>) cvx exec setpagedevice"},
    // Collate, OID form
    {VAL_COLLATED, u"Collate", u"true", u"        << /Collate true >> setpagedevice"},
    {VAL_UNCOLLATED, u"Collate", u"false", u"        << /Collate false >> setpagedevice"},
    // output-bin, OID form
    {VAL_OUTPUT_BIN_TOP, u"output-bin", u"top",
     u"      (<<) cvx exec /OutputType (TopTray) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_MAIN, u"output-bin", u"main",
     u"      (<<) cvx exec /OutputType (MainTray) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_CENTER, u"output-bin", u"center",
     u"      (<<) cvx exec /OutputType (MiddleTray) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_RIGHT_TOP, u"output-bin", u"right-top",
     u"      (<<) cvx exec /OutputType (TopTray) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_RIGHT_CENTER, u"output-bin", u"right-center",
     u"      (<<) cvx exec /OutputType (Stacker) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_RIGHT_BOTTOM, u"output-bin", u"right-bottom",
     u"      (<<) cvx exec /OutputType (Stacker2) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_STACKER, u"output-bin", u"stacker",
     u"      (<<) cvx exec /OutputType (Stacker) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_STACKER_1, u"output-bin", u"stacker1",
     u"      (<<) cvx exec /OutputType (Stacker) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_STACKER_2, u"output-bin", u"stacker2",
     u"      (<<) cvx exec /OutputType (Stacker2) (>>) cvx exec setpagedevice"},
    {VAL_OUTPUT_BIN_SIDE, u"output-bin", u"side",
     u"      (<<) cvx exec /OutputType (MiddleTray) (>>) cvx exec setpagedevice"},
    // page-delivery, OID form
    {VAL_DELIVERY_FACE_DOWN, u"page-delivery", u"same-order-face-down",
     u"      (<<) cvx exec /OutputFaceUp false (>>) cvx exec setpagedevice"},
    {VAL_DELIVERY_FACE_UP, u"page-delivery", u"reverse-order-face-up",
     u"      (<<) cvx exec /OutputFaceUp true (>>) cvx exec setpagedevice"},
    // job-offset, OID form
    {VAL_JOB_OFFSET_NONE, u"job-offset", u"none", u"      (<<) cvx exec /Jog 0 (>>) cvx exec setpagedevice"},
    {VAL_JOB_OFFSET_SET, u"job-offset", u"offset-set", u"      (<<) cvx exec /Jog 3 (>>) cvx exec setpagedevice"},
    // Duplex, OID form
    {VAL_SIMPLEX, u"Duplex", u"None", u"      (<<) cvx exec /Duplex false /Tumble false (>>) cvx exec setpagedevice"},
    {VAL_DUPLEX_LONG_EDGE, u"Duplex", u"NoTumble",
     u"      (<<) cvx exec /Duplex true /Tumble false (>>) cvx exec setpagedevice"},
    {VAL_DUPLEX_SHORT_EDGE, u"Duplex", u"Tumble",
     u"      (<<) cvx exec /Duplex true /Tumble true (>>) cvx exec setpagedevice"},
    // MediaType, OID form; three rows of no run follow it
    {VAL_UNSPECIFIED, u"MediaType", u"Unspecified",
     u"      (<<) cvx exec /MediaType (Unspecified) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_SYSTEM_DEFAULT, u"MediaType", u"System-Default",
     u"      (<<) cvx exec /MediaType (System-Default) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_PLAIN, u"MediaType", u"Standard",
     u"      (<<) cvx exec /MediaType (Standard) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_TRANSPARENCY, u"MediaType", u"Transparency",
     u"      (<<) cvx exec /MediaType (Transparency) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LABELS, u"MediaType", u"Labels",
     u"      (<<) cvx exec /MediaType (Labels) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_PUNCHED, u"MediaType", u"Drilled",
     u"      (<<) cvx exec /MediaType (Drilled) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_COLORED_PAPER, u"MediaType", u"Colored Paper",
     u"      (<<) cvx exec /MediaType (Color) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_PREPRINTED, u"MediaType", u"PrePrinted",
     u"      (<<) cvx exec /MediaType (PrePrinted) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_ENVELOPE, u"MediaType", u"Envelopes",
     u"      (<<) cvx exec /MediaType (Envelopes) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_ARCHIVE, u"MediaType", u"Archive",
     u"      (<<) cvx exec /MediaType (Archive) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CARDSTOCK_SIDE_2, u"MediaType", u"CardStock Side2",
     u"      (<<) cvx exec /MediaType (LightCardStock2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CARDSTOCK, u"MediaType", u"CardStock",
     u"      (<<) cvx exec /MediaType (CardStock) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_BOND, u"MediaType", u"Bond", u"      (<<) cvx exec /MediaType (Bond) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_TABS, u"MediaType", u"Tabs", u"      (<<) cvx exec /MediaType (Tabs) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_PRECUT_TABS, u"MediaType", u"PrecutTabs",
     u"      (<<) cvx exec /MediaType (PrecutTabs) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LETTERHEAD, u"MediaType", u"Letterhead",
     u"      (<<) cvx exec /MediaType (Letterhead) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_RECYCLED, u"MediaType", u"Recycled",
     u"      (<<) cvx exec /MediaType (Recycled) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_ROUGH, u"MediaType", u"Rough",
     u"      (<<) cvx exec /MediaType (Rough) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_OTHER, u"MediaType", u"Other",
     u"      (<<) cvx exec /MediaType (Other) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"MediaType", u"Extra Heavyweight",
     u"      (<<) cvx exec /MediaType (CardStock) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_RELOADED, u"MediaType", u"Extra Heavyweight Reloaded",
     u"      (<<) cvx exec /MediaType (HeavySide2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"MediaType", u"Extra Heavyweight Plus",
     u"      (<<) cvx exec /MediaType (ExtraHeavyPlus) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_RELOADED, u"MediaType", u"Extra Heavyweight Plus Reloaded",
     u"      (<<) cvx exec /MediaType (ExtraHeavyPlus2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_LABELS, u"MediaType", u"Heavyweight Labels",
     u"      (<<) cvx exec /MediaType (HeavyLabels) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_LABELS, u"MediaType", u"Extra Heavyweight Labels",
     u"      (<<) cvx exec /MediaType (ExtraHeavyLabels) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS, u"MediaType", u"Gloss",
     u"      (<<) cvx exec /MediaType (LightGlossy) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_GLOSS_RELOADED, u"MediaType", u"Gloss Reloaded",
     u"      (<<) cvx exec /MediaType (LightGlossy2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"MediaType", u"Heavyweight Gloss",
     u"      (<<) cvx exec /MediaType (HeavyGlossy) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS_RELOADED, u"MediaType", u"Heavyweight Gloss Reloaded",
     u"      (<<) cvx exec /MediaType (HeavyGlossy2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS, u"MediaType", u"Extra Heavyweight Gloss",
     u"      (<<) cvx exec /MediaType (ExtraHeavyGlossy) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS_RELOADED, u"MediaType", u"Extra Heavyweight Gloss Reloaded",
     u"      (<<) cvx exec /MediaType (ExtraHeavyGlossy2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHTWEIGHT, u"MediaType", u"Lightweight",
     u"      (<<) cvx exec /MediaType (Lightweight) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHT_CARDSTOCK, u"MediaType", u"LightCardStock",
     u"      (<<) cvx exec /MediaType (LightCardStock) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHT_GLOSSY, u"MediaType", u"Light Glossy",
     u"      (<<) cvx exec /MediaType (LightGlossy) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_LIGHT_GLOSSY_2, u"MediaType", u"Light Glossy2",
     u"      (<<) cvx exec /MediaType (LightGlossy2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_1, u"MediaType", u"Custom1",
     u"      (<<) cvx exec /MediaType (Custom1) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_2, u"MediaType", u"Custom2",
     u"      (<<) cvx exec /MediaType (Custom2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_3, u"MediaType", u"Custom3",
     u"      (<<) cvx exec /MediaType (Custom3) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_4, u"MediaType", u"Custom4",
     u"      (<<) cvx exec /MediaType (Custom4) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_5, u"MediaType", u"Custom5",
     u"      (<<) cvx exec /MediaType (Custom5) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_6, u"MediaType", u"Custom6",
     u"      (<<) cvx exec /MediaType (Custom6) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_TYPE_CUSTOM_7, u"MediaType", u"Custom7",
     u"      (<<) cvx exec /MediaType (Custom7) (>>) cvx exec setpagedevice"},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    // MediaColor, OID form
    {VAL_UNSPECIFIED, u"MediaColor", u"Unspecified",
     u"      (<<) cvx exec /MediaColor (Unspecified) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_SYSTEM_DEFAULT, u"MediaColor", u"System-Default",
     u"      (<<) cvx exec /MediaColor (System-Default) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CLEAR, u"MediaColor", u"Clear",
     u"      (<<) cvx exec /MediaColor (Clear) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_YELLOW, u"MediaColor", u"Yellow",
     u"      (<<) cvx exec /MediaColor (Yellow) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_GREEN, u"MediaColor", u"Green",
     u"      (<<) cvx exec /MediaColor (Green) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_BUFF, u"MediaColor", u"Buff",
     u"      (<<) cvx exec /MediaColor (Buff) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_WHITE, u"MediaColor", u"White",
     u"      (<<) cvx exec /MediaColor (White) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_RED, u"MediaColor", u"Red", u"      (<<) cvx exec /MediaColor (Red) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_IVORY, u"MediaColor", u"Ivory",
     u"      (<<) cvx exec /MediaColor (Ivory) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_GRAY, u"MediaColor", u"Gray",
     u"      (<<) cvx exec /MediaColor (Gray) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_PINK, u"MediaColor", u"Pink",
     u"      (<<) cvx exec /MediaColor (Pink) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_GOLDENROD, u"MediaColor", u"Goldenrod",
     u"      (<<) cvx exec /MediaColor (Goldenrod) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_ORANGE, u"MediaColor", u"Orange",
     u"      (<<) cvx exec /MediaColor (Orange) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_BLUE, u"MediaColor", u"Blue",
     u"      (<<) cvx exec /MediaColor (Blue) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_OTHER, u"MediaColor", u"Other",
     u"      (<<) cvx exec /MediaColor (Other) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_1, u"MediaColor", u"Custom1",
     u"      (<<) cvx exec /MediaColor (Custom1) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_2, u"MediaColor", u"Custom2",
     u"      (<<) cvx exec /MediaColor (Custom2) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_3, u"MediaColor", u"Custom3",
     u"      (<<) cvx exec /MediaColor (Custom3) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_4, u"MediaColor", u"Custom4",
     u"      (<<) cvx exec /MediaColor (Custom4) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_5, u"MediaColor", u"Custom5",
     u"      (<<) cvx exec /MediaColor (Custom5) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_6, u"MediaColor", u"Custom6",
     u"      (<<) cvx exec /MediaColor (Custom6) (>>) cvx exec setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_7, u"MediaColor", u"Custom7",
     u"      (<<) cvx exec /MediaColor (Custom7) (>>) cvx exec setpagedevice"},
    // RgbSource
    {VAL_COLOR_CONSISTENT, u"RgbSource", u"tlvConsistent",
     u"      userdict begin /X_UnspecRGBInterpret /X_ColorSpaceXRGB def end"},
    {VAL_COLOR_SRGB, u"RgbSource", u"sRgb", u"      userdict begin /X_UnspecRGBInterpret /X_ColorSpacesRGB def end"},
    {VAL_COLOR_APPLE_RGB, u"RgbSource", u"rgbApple",
     u"      userdict begin /X_UnspecRGBInterpret /X_ColorSpaceAppleRGB def end"},
    // CmykSource
    {VAL_COLOR_COMMERCIAL, u"CmykSource", u"commercial",
     u"      userdict begin /X_UnspecCMYKInterpret /X_ColorSpaceCommercialCMYK def end"},
    {VAL_COLOR_SNAP, u"CmykSource", u"snap",
     u"      userdict begin /X_UnspecCMYKInterpret /X_ColorSpaceSNAPCMYK def end"},
    {VAL_COLOR_SWOP, u"CmykSource", u"swop",
     u"      userdict begin /X_UnspecCMYKInterpret /X_ColorSpaceSWOPCMYK def end"},
    {VAL_COLOR_EUROSCALE, u"CmykSource", u"euroScale",
     u"      userdict begin /X_UnspecCMYKInterpret /X_ColorSpaceEuroScaleCMYK def end"},
    {VAL_COLOR_JAPAN_COLOR, u"CmykSource", u"japanColor",
     u"      userdict begin /X_UnspecCMYKInterpret /X_ColorSpaceJapanCMYK def end"},
    // OutputColorCorrection, OID comment form: the first line ends in a line feed alone
    {VAL_COLOR_NONE, u"OutputColorCorrection", u"none", u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_NONE;\n"},
    {VAL_COLOR_SRGB_DISPLAY, u"OutputColorCorrection", u"srgb",
     u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_SRGB_DISPLAY;\r\n"},
    {VAL_COLOR_BLACK_AND_WHITE, u"OutputColorCorrection", u"black and white",
     u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_BLACK_WHITE;\r\n"},
    {VAL_COLOR_AUTOMATIC, u"OutputColorCorrection", u"auto", u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_AUTOMATIC;\r\n"},
    {VAL_COLOR_CMYK_SIMULATION, u"OutputColorCorrection", u"CMYKSimulation",
     u"%%OID_ATT_COLOR_MODE OID_VAL_COLOR_MODE_CMYKSimulation;\r\n"},
    // OutputColorCorrection, PostScript form
    {VAL_COLOR_NONE, u"OutputColorCorrection", u"none",
     u"      userdict begin /X_ColorMode /X_UnadjustedColorMode def end"},
    {VAL_COLOR_SRGB_DISPLAY, u"OutputColorCorrection", u"srgb",
     u"      userdict begin /X_ColorMode /X_ColorimetricColorMode def end"},
    {VAL_COLOR_BLACK_AND_WHITE, u"OutputColorCorrection", u"black and white",
     u"      userdict begin /X_ColorMode /X_GrayScaleColorMode def end"},
    {VAL_COLOR_AUTOMATIC, u"OutputColorCorrection", u"auto",
     u"      userdict begin /X_ColorMode /X_IntelligentColorMode def end"},
    {VAL_COLOR_CMYK_SIMULATION, u"OutputColorCorrection", u"CMYKSimulation",
     u"      userdict begin /X_ColorMode /X_CMYKSimulationColorMode def end"},
    // Collate, short form
    {VAL_COLLATED, u"Collate", u"true", u"/Collate true"},
    {VAL_UNCOLLATED, u"Collate", u"false", u"/Collate false"},
    // Duplex, short form
    {VAL_SIMPLEX, u"Duplex", u"None", u"/Duplex false /Tumble false"},
    {VAL_DUPLEX_LONG_EDGE, u"Duplex", u"NoTumble", u"/Duplex true /Tumble false"},
    {VAL_DUPLEX_SHORT_EDGE, u"Duplex", u"Tumble", u"/Duplex true /Tumble true"},
    // TlvInputSlot, short form
    {VAL_TRAY_AUTO_SELECT, u"TlvInputSlot", u"Auto_Select", u"/ManualFeed false /MediaPosition null"},
    {VAL_TRAY_1, u"TlvInputSlot", u"Tray_1", u"/ManualFeed false /MediaPosition 1"},
    {VAL_TRAY_2, u"TlvInputSlot", u"Tray_2", u"/ManualFeed false /MediaPosition 2"},
    {VAL_TRAY_3, u"TlvInputSlot", u"Tray_3", u"/ManualFeed false /MediaPosition 3"},
    {VAL_TRAY_4, u"TlvInputSlot", u"Tray_4", u"/ManualFeed false /MediaPosition 4"},
    {VAL_TRAY_BYPASS, u"TlvInputSlot", u"Bypass", u"/ManualFeed true"},
    {VAL_TRAY_5, u"TlvInputSlot", u"Tray_5", u"/ManualFeed false /MediaPosition 5"},
    {VAL_TRAY_6, u"TlvInputSlot", u"Tray_6", u"/ManualFeed false /MediaPosition 6"},
    // output-bin, short form
    {VAL_OUTPUT_BIN_TOP, u"output-bin", u"top", u"TopTray"},
    {VAL_OUTPUT_BIN_CENTER, u"output-bin", u"center", u"MiddleTray"},
    {VAL_OUTPUT_BIN_RIGHT_TOP, u"output-bin", u"right-top", u"TopTray"},
    {VAL_OUTPUT_BIN_RIGHT_CENTER, u"output-bin", u"right-center", u"Stacker"},
    {VAL_OUTPUT_BIN_STACKER, u"output-bin", u"stacker", u"Stacker"},
    {VAL_OUTPUT_BIN_SIDE, u"output-bin", u"side", u"SideTray"},
    // MediaColor, short form
    {VAL_UNSPECIFIED, u"MediaColor", u"Unspecified", u"Unspecified"},
    {VAL_MEDIA_COLOR_SYSTEM_DEFAULT, u"MediaColor", u"System-Default", u"System-Default"},
    {VAL_MEDIA_COLOR_CLEAR, u"MediaColor", u"Clear", u"Clear"},
    {VAL_MEDIA_COLOR_YELLOW, u"MediaColor", u"Yellow", u"Yellow"},
    {VAL_MEDIA_COLOR_GREEN, u"MediaColor", u"Green", u"Green"},
    {VAL_MEDIA_COLOR_BUFF, u"MediaColor", u"Buff", u"Buff"},
    {VAL_MEDIA_COLOR_WHITE, u"MediaColor", u"White", u"White"},
    {VAL_MEDIA_COLOR_RED, u"MediaColor", u"Red", u"Red"},
    {VAL_MEDIA_COLOR_IVORY, u"MediaColor", u"Ivory", u"Ivory"},
    {VAL_MEDIA_COLOR_GRAY, u"MediaColor", u"Gray", u"Gray"},
    {VAL_MEDIA_COLOR_PINK, u"MediaColor", u"Pink", u"Pink"},
    {VAL_MEDIA_COLOR_GOLDENROD, u"MediaColor", u"Goldenrod", u"Goldenrod"},
    {VAL_MEDIA_COLOR_ORANGE, u"MediaColor", u"Orange", u"Orange"},
    {VAL_MEDIA_COLOR_BLUE, u"MediaColor", u"Blue", u"Blue"},
    {VAL_MEDIA_COLOR_OTHER, u"MediaColor", u"Other", u"Other"},
    {VAL_MEDIA_COLOR_CUSTOM_1, u"MediaColor", u"Custom1", u"Custom1"},
    {VAL_MEDIA_COLOR_CUSTOM_2, u"MediaColor", u"Custom2", u"Custom2"},
    {VAL_MEDIA_COLOR_CUSTOM_3, u"MediaColor", u"Custom3", u"Custom3"},
    {VAL_MEDIA_COLOR_CUSTOM_4, u"MediaColor", u"Custom4", u"Custom4"},
    {VAL_MEDIA_COLOR_CUSTOM_5, u"MediaColor", u"Custom5", u"Custom5"},
    {VAL_MEDIA_COLOR_CUSTOM_6, u"MediaColor", u"Custom6", u"Custom6"},
    {VAL_MEDIA_COLOR_CUSTOM_7, u"MediaColor", u"Custom7", u"Custom7"},
    // MediaType, short form
    {VAL_UNSPECIFIED, u"MediaType", u"Unspecified", u"Unspecified"},
    {VAL_MEDIA_TYPE_SYSTEM_DEFAULT, u"MediaType", u"System-Default", u"System-Default"},
    {VAL_MEDIA_TYPE_PLAIN, u"MediaType", u"Standard", u"Standard"},
    {VAL_MEDIA_TYPE_TRANSPARENCY, u"MediaType", u"Transparency", u"Transparency"},
    {VAL_MEDIA_TYPE_LABELS, u"MediaType", u"Labels", u"Labels"},
    {VAL_MEDIA_TYPE_PUNCHED, u"MediaType", u"Drilled", u"Drilled"},
    {VAL_MEDIA_TYPE_PREPRINTED, u"MediaType", u"PrePrinted", u"PrePrinted"},
    {VAL_MEDIA_TYPE_ENVELOPE, u"MediaType", u"Envelopes", u"Envelope"},
    {VAL_MEDIA_TYPE_ARCHIVE, u"MediaType", u"Archive", u"Archive"},
    {VAL_MEDIA_TYPE_CARDSTOCK, u"MediaType", u"Heavyweight", u"LightCardStock"},
    {VAL_MEDIA_TYPE_CARDSTOCK_SIDE_2, u"MediaType", u"Heavyweight Reloaded", u"LightCardStock2"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, u"MediaType", u"Extra Heavyweight", u"CardStock"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_RELOADED, u"MediaType", u"Extra Heavyweight Reloaded", u"HeavySide2"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, u"MediaType", u"Extra Heavyweight Plus", u"ExtraHeavyPlus"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS_RELOADED, u"MediaType", u"Extra Heavyweight Plus Reloaded",
     u"ExtraHeavyPlus2"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_LABELS, u"MediaType", u"Heavyweight Labels", u"HeavyLabels"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_LABELS, u"MediaType", u"Extra Heavyweight Labels", u"ExtraHeavyLabels"},
    {VAL_MEDIA_TYPE_GLOSS, u"MediaType", u"Gloss", u"LightGlossy"},
    {VAL_MEDIA_TYPE_GLOSS_RELOADED, u"MediaType", u"Gloss Reloaded", u"LightGlossy2"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS, u"MediaType", u"Heavyweight Gloss", u"HeavyGlossy"},
    {VAL_MEDIA_TYPE_HEAVYWEIGHT_GLOSS_RELOADED, u"MediaType", u"Heavyweight Gloss Reloaded", u"HeavyGlossy2"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS, u"MediaType", u"Extra Heavyweight Gloss", u"ExtraHeavyGlossy"},
    {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_GLOSS_RELOADED, u"MediaType", u"Extra Heavyweight Gloss Reloaded",
     u"ExtraHeavyGlossy2"},
    {VAL_MEDIA_TYPE_BOND, u"MediaType", u"Bond", u"Bond"},
    {VAL_MEDIA_TYPE_TABS, u"MediaType", u"Tabs", u"Tabs"},
    {VAL_MEDIA_TYPE_PRECUT_TABS, u"MediaType", u"PrecutTabs", u"PrecutTabs"},
    {VAL_MEDIA_TYPE_LETTERHEAD, u"MediaType", u"Letterhead", u"Letterhead"},
    {VAL_MEDIA_TYPE_RECYCLED, u"MediaType", u"Recycled", u"Recycled"},
    {VAL_MEDIA_TYPE_ROUGH, u"MediaType", u"Rough", u"Rough"},
    {VAL_MEDIA_TYPE_POSTCARD, u"MediaType", u"Postcard", u"Postcard"},
    {VAL_MEDIA_TYPE_OTHER, u"MediaType", u"Other", u"Other"},
    {VAL_MEDIA_TYPE_CUSTOM_1, u"MediaType", u"Custom1", u"Custom1"},
    {VAL_MEDIA_TYPE_CUSTOM_2, u"MediaType", u"Custom2", u"Custom2"},
    {VAL_MEDIA_TYPE_CUSTOM_3, u"MediaType", u"Custom3", u"Custom3"},
    {VAL_MEDIA_TYPE_CUSTOM_4, u"MediaType", u"Custom4", u"Custom4"},
    {VAL_MEDIA_TYPE_CUSTOM_5, u"MediaType", u"Custom5", u"Custom5"},
    {VAL_MEDIA_TYPE_CUSTOM_6, u"MediaType", u"Custom6", u"Custom6"},
    {VAL_MEDIA_TYPE_CUSTOM_7, u"MediaType", u"Custom7", u"Custom7"},
    // page-delivery, short form
    {VAL_DELIVERY_FACE_DOWN, u"page-delivery", u"same-order-face-down", u"/OutputFaceUp false"},
    {VAL_DELIVERY_FACE_UP, u"page-delivery", u"reverse-order-face-up", u"/OutputFaceUp true"},
    // job-offset, short form
    {VAL_JOB_OFFSET_NONE, u"job-offset", u"none", u"/Jog 0"},
    {VAL_JOB_OFFSET_SET, u"job-offset", u"offset-set", u"/Jog 3"},
    // prnQuality, colour
    {VAL_PRINT_QUALITY_STANDARD, u"prnQuality", u"standard",
     u"<<\n"
     u"     /HWResolution [1200 600]\n"
     u"\t userdict /talvo$ValuesPerColorComponent 2 put\n"
     u"   >> talvo$pagedevice copy pop "},
    {VAL_PRINT_QUALITY_ENHANCED, u"prnQuality", u"enhanced",
     u"<<\n"
     u"     /HWResolution [1200 1200]\n"
     u"\t userdict /talvo$ValuesPerColorComponent 2 put\n"
     u"   >> talvo$pagedevice copy pop "},
    {VAL_PRINT_QUALITY_PHOTO, u"prnQuality", u"photo",
     u"<<\n"
     u"     /HWResolution [600 600]\n"
     u"\t userdict /talvo$ValuesPerColorComponent 16 put\n"
     u"   >> talvo$pagedevice copy pop "},
    // prnQuality, enhancement on: both rows ask for 600 by 600
    {VAL_PRINT_QUALITY_STANDARD, u"prnQuality", u"600x600",
     u"<<\n"
     u"     /HWResolution [600 600]\n"
     u"\t /PostRenderingEnhance true\n"
     u"   >> talvo$pagedevice copy pop "},
    {VAL_PRINT_QUALITY_ENHANCED, u"prnQuality", u"1200x1200",
     u"<<\n"
     u"     /HWResolution [600 600]\n"
     u"\t /PostRenderingEnhance true\n"
     u"   >> talvo$pagedevice copy pop "},
    // prnQuality, enhancement off
    {VAL_PRINT_QUALITY_STANDARD, u"prnQuality", u"600x600",
     u"<<\n"
     u"     /HWResolution [600 600]\n"
     u"\t /PostRenderingEnhance false\n"
     u"   >> talvo$pagedevice copy pop "},
    {VAL_PRINT_QUALITY_ENHANCED, u"prnQuality", u"1200x1200",
     u"<<\n"
     u"     /HWResolution [1200 1200]\n"
     u"\t /PostRenderingEnhance false\n"
     u"   >> talvo$pagedevice copy pop "},
    // Collate, dictionary form
    {VAL_COLLATED, u"Collate", u"true", u"1 dict dup/Collate true put setpagedevice"},
    {VAL_UNCOLLATED, u"Collate", u"false", u"1 dict dup/Collate false put setpagedevice"},
    // MediaColor, dictionary form: no System-Default, Custom6 or Custom7; three rows of no run follow it
    {VAL_UNSPECIFIED, u"MediaColor", u"Unspecified", u"1 dict dup /MediaColor null put setpagedevice"},
    {VAL_MEDIA_COLOR_CLEAR, u"MediaColor", u"Clear", u"1 dict dup /MediaColor (transparent) put setpagedevice"},
    {VAL_MEDIA_COLOR_YELLOW, u"MediaColor", u"Yellow", u"1 dict dup /MediaColor (yellow) put setpagedevice"},
    {VAL_MEDIA_COLOR_GREEN, u"MediaColor", u"Green", u"1 dict dup /MediaColor (green) put setpagedevice"},
    {VAL_MEDIA_COLOR_BUFF, u"MediaColor", u"Buff", u"1 dict dup /MediaColor (buff) put setpagedevice"},
    {VAL_MEDIA_COLOR_WHITE, u"MediaColor", u"White", u"1 dict dup /MediaColor (white) put setpagedevice"},
    {VAL_MEDIA_COLOR_RED, u"MediaColor", u"Red", u"1 dict dup /MediaColor (red) put setpagedevice"},
    {VAL_MEDIA_COLOR_IVORY, u"MediaColor", u"Ivory", u"1 dict dup /MediaColor (ivory) put setpagedevice"},
    {VAL_MEDIA_COLOR_GRAY, u"MediaColor", u"Gray", u"1 dict dup /MediaColor (gray) put setpagedevice"},
    {VAL_MEDIA_COLOR_PINK, u"MediaColor", u"Pink", u"1 dict dup /MediaColor (pink) put setpagedevice"},
    {VAL_MEDIA_COLOR_GOLDENROD, u"MediaColor", u"Goldenrod", u"1 dict dup /MediaColor (goldenrod) put setpagedevice"},
    {VAL_MEDIA_COLOR_ORANGE, u"MediaColor", u"Orange", u"1 dict dup /MediaColor (orange) put setpagedevice"},
    {VAL_MEDIA_COLOR_BLUE, u"MediaColor", u"Blue", u"1 dict dup /MediaColor (blue) put setpagedevice"},
    {VAL_MEDIA_COLOR_OTHER, u"MediaColor", u"Other", u"1 dict dup /MediaColor (other) put setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_1, u"MediaColor", u"Custom1", u"1 dict dup /MediaColor (custom1) put setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_2, u"MediaColor", u"Custom2", u"1 dict dup /MediaColor (custom2) put setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_3, u"MediaColor", u"Custom3", u"1 dict dup /MediaColor (custom3) put setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_4, u"MediaColor", u"Custom4", u"1 dict dup /MediaColor (custom4) put setpagedevice"},
    {VAL_MEDIA_COLOR_CUSTOM_5, u"MediaColor", u"Custom5", u"1 dict dup /MediaColor (custom5) put setpagedevice"},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    // XInputSlot, dictionary form: a format taking the paper width and length
    {VAL_TRAY_AUTO_SELECT, u"XInputSlot", u"AutoSelect",
     u"4 dict dup /ManualFeed false put dup /MediaPosition null put dup /DeferredMediaSelection true put "
     u"dup /PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_1, u"XInputSlot", u"Tray_1",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 0 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_2, u"XInputSlot", u"Tray_2",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 1 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_3, u"XInputSlot", u"Tray_3",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 2 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_4, u"XInputSlot", u"Tray_4",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 3 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_5, u"XInputSlot", u"Tray_5",
     u"4 dict dup /ManualFeed true put dup /MediaPosition null put dup /DeferredMediaSelection true put "
     u"dup /PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_6, u"XInputSlot", u"Tray_6",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 4 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_7, u"XInputSlot", u"Tray_7",
     u"4 dict dup /ManualFeed false put dup /MediaPosition 5 put dup /DeferredMediaSelection true put dup "
     u"/PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
    {VAL_TRAY_BYPASS, u"XInputSlot", u"Bypass",
     u"4 dict dup /ManualFeed true put dup /MediaPosition null put dup /DeferredMediaSelection true put "
     u"dup /PageSize [%s %s] put userdict /TlvNgFtprlspgd known {TlvNgFtprlspgd}{setpagedevice} ifelse"},
};

// Builds a row of the attribute line tables from a literal, counting its length so that no row
// carries a hand-written number that could drift from its text. The text must not be null, and the
// row keeps only the pointer, so the text has to outlive it, as a string literal does.
constexpr OidTextRow Oid(std::int32_t value, const char16_t* text)
{
    // The length is in UTF-16 units without the closing zero, and an escape counts as the one unit
    // it produces: the anti-wrinkle line ending in _ON;\n gives 48 and the one ending in _OFF;\n
    // gives 49. The cast is needed because braces refuse a narrowing conversion from the unsigned
    // size.
    return {value, static_cast<std::int32_t>(std::char_traits<char16_t>::length(text)), text};
}

// The row for none has to stay first, since FindOidTextRow returns the first row for a value it
// does not find. VAL_UNSPECIFIED is a real entry here and gives the USER sheet, so it does not end
// in that default. Each text brings its own line feed.
constexpr OidTextRow kStartSheetComment[] = {
    Oid(VAL_START_SHEET_NONE, u"%%OID_ATT_START_SHEET OID_VAL_JOB_SHEET_NONE;\n"),
    Oid(VAL_START_SHEET_FULL, u"%%OID_ATT_START_SHEET OID_VAL_JOB_SHEET_FULL;\n"),
    Oid(VAL_UNSPECIFIED, u"%%OID_ATT_START_SHEET OID_VAL_JOB_SHEET_USER;\n"),
};
// The same three values in the same order as kStartSheetComment, with "@PJL COMMENT " in place of
// "%%". Keep the two arrays in step, or the same setting, or an unknown one, would give a
// different sheet depending on the form of the job's lines.
constexpr OidTextRow kStartSheetPjl[] = {
    Oid(VAL_START_SHEET_NONE, u"@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_NONE;\n"),
    Oid(VAL_START_SHEET_FULL, u"@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_FULL;\n"),
    Oid(VAL_UNSPECIFIED, u"@PJL COMMENT OID_ATT_START_SHEET OID_VAL_JOB_SHEET_USER;\n"),
};
// FALSE comes first and is therefore also the answer for a value that is neither off nor on. The
// attribute takes a bare TRUE or FALSE here, not an OID_VAL_ name as the start sheet and
// anti-wrinkle lines do.
constexpr OidTextRow kGrayscaleGraphics[] = {
    Oid(VAL_GRAYSCALE_GRAPHICS_OFF, u"%%OID_ATT_PROCESS_GRAYSCALE_GRAPHICS_ENABLED FALSE;\n"),
    Oid(VAL_GRAYSCALE_GRAPHICS_ON, u"%%OID_ATT_PROCESS_GRAYSCALE_GRAPHICS_ENABLED TRUE;\n"),
};
// Off stands first, so an unknown value asks for no anti-wrinkle treatment instead of switching it
// on.
constexpr OidTextRow kAntiWrinkle[] = {
    Oid(VAL_ANTI_WRINKLE_OFF, u"%%OID_ATT_ANTI_WRINKLE OID_VAL_ANTI_WRINKLE_OFF;\n"),
    Oid(VAL_ANTI_WRINKLE_ON, u"%%OID_ATT_ANTI_WRINKLE OID_VAL_ANTI_WRINKLE_ON;\n"),
};

}  // namespace

namespace OptionTables {

// From here on each span is a first index into kRows and a row count. A run starts where the one
// before it ends, save after the two groups of blank rows, so adding or removing a row means
// correcting its run's count and the first index of every later run. A row's place is not its tray
// number: the bypass is at index 5 and VAL_TRAY_5 at index 6, which matters to a caller that names
// a fallback row by index, as oid::RowOr does.
const std::span<const OptionTableRow> kOidTlvInputSlotRows(kRows + 0, 8);
// Each row makes two requests, first the rendering info and then the resolution. In the first, the
// dictionary is nested: every (<<) pushes a mark and every (>>) collects down to the nearest one,
// so the inner pair closes before the outer and the two must stay balanced. Only the HWResolution
// pair differs from row to row.
const std::span<const OptionTableRow> kOidResolutionRows(kRows + 8, 4);
// Complete statements that can be sent as they stand. The same two values come back as bare key
// and value in kVcdCollateRows and as a built dictionary in kProcSetCollateRows, so the three runs
// cannot be exchanged for one another.
const std::span<const OptionTableRow> kOidCollateRows(kRows + 12, 2);
// Ten values share five tray names: top and right-top both ask for TopTray, center and side for
// MiddleTray, right-center, stacker and stacker1 for Stacker, right-bottom and stacker2 for
// Stacker2, and main alone for MainTray. The bin therefore cannot be told back from the code, only
// from the value or the option keyword.
const std::span<const OptionTableRow> kOidOutputBinRows(kRows + 14, 10);
// The option keywords speak of page order as well as of the face, but the code sets OutputFaceUp
// alone, so nothing in these rows reorders pages.
const std::span<const OptionTableRow> kOidPageDeliveryRows(kRows + 24, 2);
// The choice travels as an integer under /Jog, 0 for none and 3 for offset-set, and not as true or
// false like the neighbouring runs.
const std::span<const OptionTableRow> kOidJobOffsetRows(kRows + 26, 2);
// Every row states both Duplex and Tumble. A page device request leaves the keys it does not name
// as they were, so a simplex row without /Tumble false would let an earlier short-edge setting
// live on and affect a later duplex request.
const std::span<const OptionTableRow> kOidDuplexRows(kRows + 28, 3);
// Covers indexes 31 to 72; the three blank rows after it, 73 to 75, belong to no span because
// their keywords and code are null. The option keyword is not always the name sent: "Colored
// Paper" sends (Color). Some values send the same name too: VAL_MEDIA_TYPE_CARDSTOCK and
// VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT both send (CardStock), and VAL_MEDIA_TYPE_GLOSS and
// VAL_MEDIA_TYPE_LIGHT_GLOSSY both send (LightGlossy).
const std::span<const OptionTableRow> kOidMediaTypeRows(kRows + 31, 42);
// Starts at 76 and not at 31 + 42 = 73, stepping over the blank rows. A start of 73 would put
// three rows with null text into the run and push its last three custom colours out of it.
const std::span<const OptionTableRow> kOidMediaColorRows(kRows + 76, 22);
// These rows define a name in userdict instead of making a page device request, and their begin
// and end pair leaves the dictionary stack as it was. PostScript names are case sensitive, so the
// small s of X_ColorSpacesRGB has to stay as written.
const std::span<const OptionTableRow> kOidRgbSourceRows(kRows + 98, 3);
// Sets X_UnspecCMYKInterpret, a different key from the one the RGB rows set, so one choice from
// each run can be in force at once and their order does not matter.
const std::span<const OptionTableRow> kOidCmykSourceRows(kRows + 101, 5);
// Whole comment lines with their own line ends, unlike the PostScript rows of the next run, which
// have none. The leading "%%" is literal text: a printf-style formatter would shrink it to a
// single percent sign, so these rows are to be sent as plain text.
const std::span<const OptionTableRow> kOidOutputColorCorrectionCommentRows(kRows + 106, 5);
// The same five values and option keywords as the comment run, in the same order, but as
// definitions of X_ColorMode in userdict. A search by value alone fits both runs, so the caller
// has to settle on the form first.
const std::span<const OptionTableRow> kOidOutputColorCorrectionRows(kRows + 111, 5);
// The runs named kVcd hold fragments and not statements. Here a row is just a key and its value,
// such as "/Collate true", which does nothing until the code that uses it puts it between
// dictionary brackets and applies the result.
const std::span<const OptionTableRow> kVcdCollateRows(kRows + 116, 2);
// Two key and value pairs in one fragment, so a dictionary built with a fixed size has to count
// two entries for it. Simplex names Tumble as well, for the same reason as in kOidDuplexRows.
const std::span<const OptionTableRow> kVcdDuplexRows(kRows + 118, 3);
// The bypass row asks for manual feed and names no media position, while automatic selection gives
// the position as null, not as the 0 of the OID run. Positions do not carry over between the tray
// runs: VAL_TRAY_1 is 1 here and 0 in kProcSetInputSlotRows, and VAL_TRAY_5 is 5 here and 6 in
// kOidTlvInputSlotRows.
const std::span<const OptionTableRow> kVcdTlvInputSlotRows(kRows + 121, 8);
// Bare tray names with neither key nor parentheses, which the user of the row has to supply. There
// is no row for main, right-bottom, stacker1 or stacker2, so a search for one of those finds
// nothing and needs an answer of its own. Side gives SideTray here, where the OID run gives
// MiddleTray.
const std::span<const OptionTableRow> kVcdOutputBinRows(kRows + 129, 6);
// The code column is the bare colour name and equals the option keyword in every row. It holds the
// same 22 values in the same order as kOidMediaColorRows, so an index means the same colour in
// both.
const std::span<const OptionTableRow> kVcdMediaColorRows(kRows + 135, 22);
// Compared with the 42 OID media types, this run drops colored paper, lightweight, light cardstock
// and the two light glossy values and adds postcard: 42 - 5 + 1 = 38. Shared values may differ in
// text as well. VAL_MEDIA_TYPE_CARDSTOCK has the keyword "Heavyweight" and the name LightCardStock
// here, but CardStock for both in the OID run, and envelopes are sent as Envelope, without the s.
const std::span<const OptionTableRow> kVcdMediaTypeRows(kRows + 157, 38);
// Key and value only, to be placed in a dictionary; the statement form of the same two values is
// in kOidPageDeliveryRows.
const std::span<const OptionTableRow> kVcdPageDeliveryRows(kRows + 195, 2);
// The same /Jog numbers as kOidJobOffsetRows, 0 and 3, without the request around them. A change
// to one run's numbers has to be made in the other as well.
const std::span<const OptionTableRow> kVcdJobOffsetRows(kRows + 197, 2);
// The code merges its dictionary into talvo$pagedevice, which must already exist, and pops the
// result, so the operand stack ends as it began. No page device request is made here. The put into
// userdict runs while the brackets are still open, but it uses up all three of its operands, so
// only HWResolution reaches the dictionary. Photo trades resolution for depth: 600 by 600 with 16
// values for each component, against 1200 by 1200 with 2 for enhanced. The trailing space keeps
// pop apart from whatever follows.
const std::span<const OptionTableRow> kPrnQualityColorRows(kRows + 199, 3);
// PostRenderingEnhance is an ordinary entry of the dictionary here, so it is copied into
// talvo$pagedevice together with the resolution. There is no photo row, so VAL_PRINT_QUALITY_PHOTO
// has a match in the colour run only.
const std::span<const OptionTableRow> kPrnQualityEnhancementOnRows(kRows + 202, 2);
// The same values and option keywords as the run with enhancement on, so the caller chooses
// between the two by the enhancement setting before it searches by value. Here the resolution does
// follow the choice: 600 by 600 for standard and 1200 by 1200 for enhanced.
const std::span<const OptionTableRow> kPrnQualityEnhancementOffRows(kRows + 204, 2);
// Builds a dictionary of one entry without brackets. The dup is needed because put uses up its
// reference to the dictionary, and setpagedevice still wants one on the stack. The missing space
// in "dup/Collate" is harmless, as a slash starts a new token.
const std::span<const OptionTableRow> kProcSetCollateRows(kRows + 206, 2);
// Covers indexes 208 to 226, with three more blank rows at 227 to 229. The strings are not the
// option keywords: they are in lower case, Clear is sent as (transparent), and Unspecified sends
// null instead of a string. With 19 rows against 22 in the other two colour runs, an index from
// one of those does not fit here.
const std::span<const OptionTableRow> kProcSetMediaColorRows(kRows + 208, 19);
// Each code is a format, not finished PostScript: the two %s take the paper width and then the
// length, so 612 and 792 give /PageSize [612 792]. The four entries fill the "4 dict" exactly. The
// finished dictionary stays on the stack as the operand of TlvNgFtprlspgd if userdict knows that
// name, else of setpagedevice. Trays 1 to 4 are positions 0 to 3, tray 5 is manual feed like the
// bypass, and trays 6 and 7 are positions 4 and 5. The run ends at 230 + 9 = 239, the end of the
// array.
const std::span<const OptionTableRow> kProcSetInputSlotRows(kRows + 230, 9);

namespace {
// Lists the runs in the order of their first index. Each element copies a span, that is a pointer
// and a count and not the rows, so the list stands below the definitions it copies from. A new run
// has to be added here by hand; nothing ties the list to the spans above.
const std::span<const OptionTableRow> kRuns[] = {
    kOidTlvInputSlotRows,
    kOidResolutionRows,
    kOidCollateRows,
    kOidOutputBinRows,
    kOidPageDeliveryRows,
    kOidJobOffsetRows,
    kOidDuplexRows,
    kOidMediaTypeRows,
    kOidMediaColorRows,
    kOidRgbSourceRows,
    kOidCmykSourceRows,
    kOidOutputColorCorrectionCommentRows,
    kOidOutputColorCorrectionRows,
    kVcdCollateRows,
    kVcdDuplexRows,
    kVcdTlvInputSlotRows,
    kVcdOutputBinRows,
    kVcdMediaColorRows,
    kVcdMediaTypeRows,
    kVcdPageDeliveryRows,
    kVcdJobOffsetRows,
    kPrnQualityColorRows,
    kPrnQualityEnhancementOnRows,
    kPrnQualityEnhancementOffRows,
    kProcSetCollateRows,
    kProcSetMediaColorRows,
    kProcSetInputSlotRows,
};
}  // namespace

// A walk over this list reaches each row that belongs to a run, 233 of the 239, and steps round
// the six blank ones, whose null text a walk over the raw array would meet. It is meant for going
// through everything and not for finding a value: VAL_COLLATED, for one, turns up in three runs.
const std::span<const std::span<const OptionTableRow>> kAllRuns(kRuns);

// These four spans take their length from the array itself, so a row added to one of the small
// tables needs no number changed, unlike the runs cut out of kRows.
const std::span<const OidTextRow> kStartSheetCommentRows(kStartSheetComment);
// Chosen in place of the comment rows when the line goes out as PJL. The prefix is already part of
// each text, so a writer that adds one, such as oid::OidLine, would double it.
const std::span<const OidTextRow> kStartSheetPjlRows(kStartSheetPjl);
// Two rows with off first, which makes FALSE the line for an unknown value when FindOidTextRow
// searches them.
const std::span<const OidTextRow> kGrayscaleGraphicsRows(kGrayscaleGraphics);
// The texts are string literals, so a pointer taken from these rows stays valid for the whole run
// of the program and must not be freed.
const std::span<const OidTextRow> kAntiWrinkleRows(kAntiWrinkle);

}  // namespace OptionTables

// Returns the text of the value's row, or the first row's text when the value has none, so each
// table's first row doubles as its default. A caller cannot tell the default from a match. With
// kAntiWrinkleRows, an unknown value yields the OFF line. This differs from oid::FindRow, which
// gives null when nothing matches.
const char16_t* FindOidTextRow(std::span<const OidTextRow> rows, std::int32_t value)
{
    // A plain search from the front, which asks no sorting of the rows; the tables defined here
    // have two or three rows each.
    for (const OidTextRow& row : rows) {
        // The first match wins, so a second row with the same value would never be reached.
        if (row.valueId == value)
            return row.text;
    }
    // The check for an empty table has to come first, as front() on an empty span is undefined.
    // Null therefore means that the table has no rows, not that the value is unknown, as long as
    // every row has a text.
    return rows.empty() ? nullptr : rows.front().text;
}
