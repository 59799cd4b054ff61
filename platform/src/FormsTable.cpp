#include "FormsTable.h"

namespace platform::detail {

namespace {

constexpr LONG Inches(double inches)
{
    return static_cast<LONG>(inches * 25400.0 + 0.5);
}

constexpr LONG Millimetres(double millimetres)
{
    return static_cast<LONG>(millimetres * 1000.0 + 0.5);
}

// Names and sizes as the maker's page-size table has them, so that a form and its page size agree
// (DMPAPER_B4 is the JIS B4 of "B4 (JIS)", 257 x 364 mm). Windows lists forms for the reserved
// numbers 48 and 49 too; they only hold their places.
constexpr BuiltInForm kForms[] = {
    {u"Letter", Inches(8.5), Inches(11.0)},                                   // 1
    {u"Letter Small", Inches(8.5), Inches(11.0)},                             // 2
    {u"Tabloid", Inches(11.0), Inches(17.0)},                                 // 3
    {u"Ledger", Inches(17.0), Inches(11.0)},                                  // 4
    {u"Legal", Inches(8.5), Inches(14.0)},                                    // 5
    {u"Statement", Inches(5.5), Inches(8.5)},                                 // 6
    {u"Executive", Inches(7.25), Inches(10.5)},                               // 7
    {u"A3", Millimetres(297), Millimetres(420)},                              // 8
    {u"A4", Millimetres(210), Millimetres(297)},                              // 9
    {u"A4 Small", Millimetres(210), Millimetres(297)},                        // 10
    {u"A5", Millimetres(148), Millimetres(210)},                              // 11
    {u"B4 (JIS)", Millimetres(257), Millimetres(364)},                        // 12
    {u"B5 (JIS)", Millimetres(182), Millimetres(257)},                        // 13
    {u"Folio", Inches(8.5), Inches(13.0)},                                    // 14
    {u"Quarto", Millimetres(215), Millimetres(275)},                          // 15
    {u"10x14", Inches(10.0), Inches(14.0)},                                   // 16
    {u"11x17", Inches(11.0), Inches(17.0)},                                   // 17
    {u"Note", Inches(8.5), Inches(11.0)},                                     // 18
    {u"Envelope #9", Inches(3.875), Inches(8.875)},                           // 19
    {u"Envelope #10", Inches(4.125), Inches(9.5)},                            // 20
    {u"Envelope #11", Inches(4.5), Inches(10.375)},                           // 21
    {u"Envelope #12", Inches(4.75), Inches(11.0)},                            // 22
    {u"Envelope #14", Inches(5.0), Inches(11.5)},                             // 23
    {u"C size sheet", Inches(17.0), Inches(22.0)},                            // 24
    {u"D size sheet", Inches(22.0), Inches(34.0)},                            // 25
    {u"E size sheet", Inches(34.0), Inches(44.0)},                            // 26
    {u"Envelope DL", Millimetres(110), Millimetres(220)},                     // 27
    {u"Envelope C5", Millimetres(162), Millimetres(229)},                     // 28
    {u"Envelope C3", Millimetres(324), Millimetres(458)},                     // 29
    {u"Envelope C4", Millimetres(229), Millimetres(324)},                     // 30
    {u"Envelope C6", Millimetres(114), Millimetres(162)},                     // 31
    {u"Envelope C65", Millimetres(114), Millimetres(229)},                    // 32
    {u"Envelope B4", Millimetres(250), Millimetres(353)},                     // 33
    {u"Envelope B5", Millimetres(176), Millimetres(250)},                     // 34
    {u"Envelope B6", Millimetres(176), Millimetres(125)},                     // 35
    {u"Envelope", Millimetres(110), Millimetres(230)},                        // 36
    {u"Envelope Monarch", Inches(3.875), Inches(7.5)},                        // 37
    {u"6 3/4 Envelope", Inches(3.625), Inches(6.5)},                          // 38
    {u"US Std Fanfold", Inches(14.875), Inches(11.0)},                        // 39
    {u"German Std Fanfold", Inches(8.5), Inches(12.0)},                       // 40
    {u"German Legal Fanfold", Inches(8.5), Inches(13.0)},                     // 41
    {u"B4 (ISO)", Millimetres(250), Millimetres(353)},                        // 42
    {u"Japanese Postcard", Millimetres(100), Millimetres(148)},               // 43
    {u"9x11", Inches(9.0), Inches(11.0)},                                     // 44
    {u"10x11", Inches(10.0), Inches(11.0)},                                   // 45
    {u"15x11", Inches(15.0), Inches(11.0)},                                   // 46
    {u"Envelope Invite", Millimetres(220), Millimetres(220)},                 // 47
    {u"Reserved48", Millimetres(1), Millimetres(1)},                          // 48, reserved
    {u"Reserved49", Millimetres(1), Millimetres(1)},                          // 49, reserved
    {u"Letter Extra", Inches(9.5), Inches(12.0)},                             // 50
    {u"Legal Extra", Inches(9.5), Inches(15.0)},                              // 51
    {u"Tabloid Extra", Inches(11.69), Inches(18.0)},                          // 52
    {u"A4 Extra", Inches(9.27), Inches(12.69)},                               // 53
    {u"Letter Transverse", Inches(8.5), Inches(11.0)},                        // 54
    {u"A4 Transverse", Millimetres(210), Millimetres(297)},                   // 55
    {u"Letter Extra Transverse", Inches(9.5), Inches(12.0)},                  // 56
    {u"Super A", Millimetres(227), Millimetres(356)},                         // 57
    {u"Super B", Millimetres(305), Millimetres(487)},                         // 58
    {u"Letter Plus", Inches(8.5), Inches(12.69)},                             // 59
    {u"A4 Plus", Millimetres(210), Millimetres(330)},                         // 60
    {u"A5 Transverse", Millimetres(148), Millimetres(210)},                   // 61
    {u"B5 (JIS) Transverse", Millimetres(182), Millimetres(257)},             // 62
    {u"A3 Extra", Millimetres(322), Millimetres(445)},                        // 63
    {u"A5 Extra", Millimetres(174), Millimetres(235)},                        // 64
    {u"B5 (ISO) Extra", Millimetres(201), Millimetres(276)},                  // 65
    {u"A2", Millimetres(420), Millimetres(594)},                              // 66
    {u"A3 Transverse", Millimetres(297), Millimetres(420)},                   // 67
    {u"A3 Extra Transverse", Millimetres(322), Millimetres(445)},             // 68
    {u"Japanese Double Postcard", Millimetres(200), Millimetres(148)},        // 69
    {u"A6", Millimetres(105), Millimetres(148)},                              // 70
    {u"Japan Envelope Kaku #2", Millimetres(240), Millimetres(332)},          // 71
    {u"Japan Envelope Kaku #3", Millimetres(216), Millimetres(277)},          // 72
    {u"Japan Envelope Chou #3", Millimetres(120), Millimetres(235)},          // 73
    {u"Japan Envelope Chou #4", Millimetres(90), Millimetres(205)},           // 74
    {u"Letter Rotated", Inches(11.0), Inches(8.5)},                           // 75
    {u"A3 Rotated", Millimetres(420), Millimetres(297)},                      // 76
    {u"A4 Rotated", Millimetres(297), Millimetres(210)},                      // 77
    {u"A5 Rotated", Millimetres(210), Millimetres(148)},                      // 78
    {u"B4 (JIS) Rotated", Millimetres(364), Millimetres(257)},                // 79
    {u"B5 (JIS) Rotated", Millimetres(257), Millimetres(182)},                // 80
    {u"Japanese Postcard Rotated", Millimetres(148), Millimetres(100)},       // 81
    {u"Double Japan Postcard Rotated", Millimetres(148), Millimetres(200)},   // 82
    {u"A6 Rotated", Millimetres(148), Millimetres(105)},                      // 83
    {u"Japan Envelope Kaku #2 Rotated", Millimetres(332), Millimetres(240)},  // 84
    {u"Japan Envelope Kaku #3 Rotated", Millimetres(277), Millimetres(216)},  // 85
    {u"Japan Envelope Chou #3 Rotated", Millimetres(235), Millimetres(120)},  // 86
    {u"Japan Envelope Chou #4 Rotated", Millimetres(205), Millimetres(90)},   // 87
    {u"B6 (JIS)", Millimetres(128), Millimetres(182)},                        // 88
    {u"B6 (JIS) Rotated", Millimetres(182), Millimetres(128)},                // 89
    {u"12x11", Inches(12.0), Inches(11.0)},                                   // 90
    {u"Japan Envelope You #4", Millimetres(105), Millimetres(235)},           // 91
    {u"Japan Envelope You #4 Rotated", Millimetres(235), Millimetres(105)},   // 92
    {u"PRC 16K", Millimetres(146), Millimetres(215)},                         // 93
    {u"PRC 32K", Millimetres(97), Millimetres(151)},                          // 94
    {u"PRC 32K(Big)", Millimetres(97), Millimetres(151)},                     // 95
    {u"PRC Envelope #1", Millimetres(102), Millimetres(165)},                 // 96
    {u"PRC Envelope #2", Millimetres(102), Millimetres(176)},                 // 97
    {u"PRC Envelope #3", Millimetres(125), Millimetres(176)},                 // 98
    {u"PRC Envelope #4", Millimetres(110), Millimetres(208)},                 // 99
    {u"PRC Envelope #5", Millimetres(110), Millimetres(220)},                 // 100
    {u"PRC Envelope #6", Millimetres(120), Millimetres(230)},                 // 101
    {u"PRC Envelope #7", Millimetres(160), Millimetres(230)},                 // 102
    {u"PRC Envelope #8", Millimetres(120), Millimetres(309)},                 // 103
    {u"PRC Envelope #9", Millimetres(229), Millimetres(324)},                 // 104
    {u"PRC Envelope #10", Millimetres(324), Millimetres(458)},                // 105
    {u"PRC 16K Rotated", Millimetres(215), Millimetres(146)},                 // 106
    {u"PRC 32K Rotated", Millimetres(151), Millimetres(97)},                  // 107
    {u"PRC 32K(Big) Rotated", Millimetres(151), Millimetres(97)},             // 108
    {u"PRC Envelope #1 Rotated", Millimetres(165), Millimetres(102)},         // 109
    {u"PRC Envelope #2 Rotated", Millimetres(176), Millimetres(102)},         // 110
    {u"PRC Envelope #3 Rotated", Millimetres(176), Millimetres(125)},         // 111
    {u"PRC Envelope #4 Rotated", Millimetres(208), Millimetres(110)},         // 112
    {u"PRC Envelope #5 Rotated", Millimetres(220), Millimetres(110)},         // 113
    {u"PRC Envelope #6 Rotated", Millimetres(230), Millimetres(120)},         // 114
    {u"PRC Envelope #7 Rotated", Millimetres(230), Millimetres(160)},         // 115
    {u"PRC Envelope #8 Rotated", Millimetres(309), Millimetres(120)},         // 116
    {u"PRC Envelope #9 Rotated", Millimetres(324), Millimetres(229)},         // 117
    {u"PRC Envelope #10 Rotated", Millimetres(458), Millimetres(324)},        // 118
};
static_assert(sizeof kForms / sizeof kForms[0] == 118);

}  // namespace

std::span<const BuiltInForm> BuiltInForms()
{
    return kForms;
}

}  // namespace platform::detail
