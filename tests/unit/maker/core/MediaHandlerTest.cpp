// The data model's media handler: its own answers, and the hand-over to the program's call-back
// object when it has one.
#include "NullApplicationFeatureServices.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The program's bin record; the library only hands vectors of it through.
struct _tag_InputBinRec {
    int bin = 0;
};

namespace {

using namespace DataModelIds;

std::unique_ptr<MediaHandler> MakeHandler(ApplicationFeatureServicesBase* services = nullptr)
{
    return GetDataModelLibrary()->Media().CreateMediaHandler(services);
}

std::vector<std::string> AdobeNames(const std::vector<PageSize>& sizes)
{
    std::vector<std::string> names;
    for (const PageSize& size : sizes) {
        names.push_back(size.GetAdobeNameString().ToUtf8());
    }
    return names;
}

PageSize StandardSize(int msId)
{
    return MakeHandler()->GetPageSizes(msId, true).at(0);
}

PageSize Form(MediaHandler& handler, int kind, const char16_t* name)
{
    return handler.AddNewMsForm(Dimension(8.5, Dimension::Inch), Dimension(11, Dimension::Inch),
                                ValueId(VAL_DISPLAY_UNITS_INCHES), kind == PAGE_SIZE_TYPE_WINDOWS_FORM, 0,
                                CXString(name));
}

TEST(MediaHandlerTest, AnswersPageSizesFromItsOwnDictionary)
{
    auto handler = MakeHandler();
    EXPECT_EQ(handler->GetApplicationFeatureServicesBase(), nullptr);

    const PageSize letter = handler->GetPageSize(ValueId(DataModelIds::VAL_PAGE_SIZE_LETTER));
    EXPECT_EQ(letter.GetMsId(), 1);
    EXPECT_EQ(letter.GetDisplayString(), CXString(u"Letter"));
    EXPECT_DOUBLE_EQ(letter.GetWidth().GetValue(Dimension::Inch), 8.5);
    EXPECT_TRUE(handler->Exists(ValueId(DataModelIds::VAL_PAGE_SIZE_A4)));
    EXPECT_FALSE(handler->Exists(ValueId(DataModelIds::VAL_PAGE_SIZE_CUSTOM)));

    EXPECT_EQ(AdobeNames(handler->GetPageSizes(9, false)), std::vector<std::string>{"A4"});
    EXPECT_TRUE(handler->GetPageSizes(0, false).empty());
    EXPECT_TRUE(handler->GetPageSizes(500, false).empty());
    EXPECT_EQ(AdobeNames(handler->GetPageSizes(CXString(u"Legal"))), std::vector<std::string>{"Legal"});
    EXPECT_EQ(AdobeNames(handler->GetPageSizes(CXString(u"Envelope #10"))), std::vector<std::string>{"Env10"});
    EXPECT_TRUE(handler->GetPageSizes(CXString(u"Nothing")).empty());
    EXPECT_TRUE(handler->AnyExist(Dimension(210, Dimension::Millimeter), Dimension(297, Dimension::Millimeter)));
    EXPECT_FALSE(handler->AnyExist(Dimension(211, Dimension::Millimeter), Dimension(297, Dimension::Millimeter)));

    try {
        handler->GetPageSize(ValueId(DataModelIds::VAL_PAGE_SIZE_CUSTOM));
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionInvalidArgument& e) {
        EXPECT_EQ(e.GetMessage().ToUtf8(), "page-size value 6732 is not in the dictionary");
        EXPECT_EQ(e.GetMethod().ToUtf8(), "MediaHandler::GetPageSize");
    }
}

TEST(MediaHandlerTest, JoinsCompositeKindsInOrder)
{
    auto handler = MakeHandler();
    const std::vector<PageSize> sheets = handler->GetPageSizes(PAGE_SIZE_TYPE_STANDARD);
    const std::vector<PageSize> envelopes = handler->GetPageSizes(PAGE_SIZE_TYPE_ENVELOPE);
    ASSERT_FALSE(sheets.empty());
    ASSERT_FALSE(envelopes.empty());
    const std::vector<PageSize> both = handler->GetPageSizes(PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE);
    ASSERT_EQ(both.size(), sheets.size() + envelopes.size());
    EXPECT_EQ(both.front().GetValueId(), sheets.front().GetValueId());
    EXPECT_EQ(both[sheets.size()].GetValueId(), envelopes.front().GetValueId());

    const PageSize named = Form(*handler, PAGE_SIZE_TYPE_NAMED_FORM, u"Named");
    const std::vector<PageSize> withNamed = handler->GetPageSizes(PAGE_SIZE_TYPE_STANDARD_OR_NAMED_FORM);
    ASSERT_EQ(withNamed.size(), sheets.size() + 1);
    EXPECT_EQ(withNamed.back().GetValueId(), named.GetValueId());
    EXPECT_EQ(handler->GetPageSizes(PAGE_SIZE_TYPE_ANY_NAMED).size(), sheets.size() + envelopes.size() + 1);
    EXPECT_TRUE(handler->GetPageSizes(PAGE_SIZE_TYPE_ANY_CUSTOM).empty());
    EXPECT_TRUE(handler->GetPageSizes(4711).empty());
}

TEST(MediaHandlerTest, AddsFormsAndCustomSizes)
{
    auto handler = MakeHandler();
    const PageSize windowsForm = Form(*handler, PAGE_SIZE_TYPE_WINDOWS_FORM, u"Letter (Office)");
    EXPECT_EQ(windowsForm.GetPageSizeType(), PAGE_SIZE_TYPE_WINDOWS_FORM);
    EXPECT_EQ(windowsForm.GetDisplayString(), CXString(u"8.5 x 11 in"));
    EXPECT_EQ(windowsForm.GetMsFormName(), CXString(u"Letter (Office)"));
    const PageSize namedForm = Form(*handler, PAGE_SIZE_TYPE_NAMED_FORM, u"Letter (Shop)");
    EXPECT_EQ(namedForm.GetPageSizeType(), PAGE_SIZE_TYPE_NAMED_FORM);
    EXPECT_EQ(namedForm.GetDisplayString(), CXString(u"Letter (Shop)"));
    EXPECT_TRUE(handler->Exists(namedForm.GetValueId()));
    EXPECT_EQ(handler->GetPageSizes(CXString(u"letter (shop)")).size(), 1u);

    // Nothing of these dimensions: with addIfEmpty a custom size is made once, then found.
    const Dimension w(123, Dimension::Millimeter);
    const Dimension l(234, Dimension::Millimeter);
    EXPECT_TRUE(handler->GetPageSizes(w, l, true, false).empty());
    const std::vector<PageSize> made = handler->GetPageSizes(w, l, true, true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_GE(made[0].GetMsId(), 10000);
    EXPECT_EQ(made[0].GetDisplayString(), CXString(u"123 x 234 mm"));
    const std::vector<PageSize> again = handler->GetPageSizes(w, l, true, true);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].GetValueId(), made[0].GetValueId());
    EXPECT_TRUE(handler->AnyExist(w, l));

    // Dropping the learnt sizes keeps the standard ones.
    handler->ClearPageSizeData();
    EXPECT_FALSE(handler->AnyExist(w, l));
    EXPECT_FALSE(handler->Exists(namedForm.GetValueId()));
    EXPECT_TRUE(handler->Exists(ValueId(DataModelIds::VAL_PAGE_SIZE_LETTER)));
}

TEST(MediaHandlerTest, PicksTheBestMatch)
{
    const PageSize letter = StandardSize(1);
    const PageSize env10 = StandardSize(20);
    const PageSize letterRotated = StandardSize(75);
    auto forms = MakeHandler();
    const PageSize windowsForm = Form(*forms, PAGE_SIZE_TYPE_WINDOWS_FORM, u"W");
    const PageSize namedForm = Form(*forms, PAGE_SIZE_TYPE_NAMED_FORM, u"N");

    struct Case {
        const char* name;
        std::vector<PageSize> candidates;
        int mediaType;
        PageSize expected;
    };
    const Case cases[] = {
        {"one candidate", {env10}, VAL_UNSPECIFIED, env10},
        {"envelope media takes the envelope", {letter, env10}, VAL_MEDIA_TYPE_ENVELOPE, env10},
        {"plain media skips the envelope", {env10, letter}, VAL_UNSPECIFIED, letter},
        {"first standard sheet wins", {windowsForm, letter, namedForm}, VAL_UNSPECIFIED, letter},
        {"else the last kept candidate", {letterRotated, env10, windowsForm, namedForm}, VAL_UNSPECIFIED, namedForm},
        {"else the first", {letterRotated, env10}, VAL_UNSPECIFIED, letterRotated},
        {"envelope media without an envelope", {windowsForm, letter}, VAL_MEDIA_TYPE_ENVELOPE, letter},
    };
    auto handler = MakeHandler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageSize> candidates = c.candidates;
        const PageSize best = handler->GetBestMatchPageSize(
            Dimension(8.5, Dimension::Inch), Dimension(11, Dimension::Inch), ValueId(c.mediaType), true, &candidates);
        EXPECT_EQ(best.GetValueId(), c.expected.GetValueId());
        // The caller's first candidate receives the answer; the rest stay.
        ASSERT_EQ(candidates.size(), c.candidates.size());
        EXPECT_EQ(candidates.front().GetValueId(), c.expected.GetValueId());
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            EXPECT_EQ(candidates[i].GetValueId(), c.candidates[i].GetValueId());
        }
    }

    // Without candidates: the sizes of the dimensions, or a new custom size.
    EXPECT_EQ(handler
                  ->GetBestMatchPageSize(Dimension(2159, Dimension::TenthMillimeter),
                                         Dimension(2794, Dimension::TenthMillimeter), ValueId(), true)
                  .GetAdobeNameString(),
              CXString(u"Letter"));
    std::vector<PageSize> none;
    const PageSize custom = handler->GetBestMatchPageSize(Dimension(3, Dimension::Inch), Dimension(5, Dimension::Inch),
                                                          ValueId(), false, &none);
    EXPECT_EQ(custom.GetPageSizeType(), PAGE_SIZE_TYPE_CUSTOM);
    EXPECT_EQ(custom.GetDisplayString(), CXString(u"3 x 5 in"));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].GetValueId(), custom.GetValueId());
    EXPECT_THROW(
        handler->GetBestMatchPageSize(Dimension(0, Dimension::Inch), Dimension(5, Dimension::Inch), ValueId(), false),
        ExceptionInvalidArgument);
}

TEST(MediaHandlerTest, MapsTraysAndBinsBothWays)
{
    struct TrayCase {
        const char* name;
        int tray;
        int bin;
    };
    const TrayCase toBin[] = {
        {"auto select", DataModelIds::VAL_TRAY_AUTO_SELECT, 15},
        {"bypass", DataModelIds::VAL_TRAY_BYPASS, 4},
        {"tray 1 has no standard bin", DataModelIds::VAL_TRAY_1, 0},
        {"not set", DataModelIds::VAL_UNSPECIFIED, 0},
    };
    const TrayCase toTray[] = {
        {"DMBIN_FORMSOURCE", DataModelIds::VAL_TRAY_AUTO_SELECT, 15},
        {"DMBIN_AUTO", DataModelIds::VAL_TRAY_AUTO_SELECT, 7},
        {"DMBIN_MANUAL", DataModelIds::VAL_TRAY_BYPASS, 4},
        {"DMBIN_UPPER", DataModelIds::VAL_UNSPECIFIED, 1},
        {"no bin", DataModelIds::VAL_UNSPECIFIED, 0},
        {"a user bin", DataModelIds::VAL_UNSPECIFIED, 257},
    };
    auto handler = MakeHandler();
    for (const TrayCase& c : toBin) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handler->GetMsTrayId(ValueId(c.tray), false), c.bin);
    }
    for (const TrayCase& c : toTray) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handler->GetTrayValueId(c.bin).GetNumber(), c.tray);
        EXPECT_EQ(handler->GetTrayEnum(c.bin), c.tray);
    }
    EXPECT_FALSE(handler->IsTrayMappingEnabled());
    EXPECT_FALSE(handler->IsTrayMediaType(ValueId(DataModelIds::VAL_TRAY_1)));
    EXPECT_EQ(handler->GetTrayName(ValueId(DataModelIds::VAL_TRAY_1), false),
              ValueId(DataModelIds::VAL_TRAY_1).GetDisplayString());

    // Mappings the data model records are answered first, one per bin.
    handler->SetMsTrayId(ValueId(DataModelIds::VAL_TRAY_1), 257, CXString(u"Upper drawer"));
    EXPECT_EQ(handler->GetMsTrayId(ValueId(DataModelIds::VAL_TRAY_1), false), 257);
    EXPECT_EQ(handler->GetTrayValueId(257).GetNumber(), DataModelIds::VAL_TRAY_1);
    EXPECT_EQ(handler->GetTrayName(ValueId(DataModelIds::VAL_TRAY_1), false), CXString(u"Upper drawer"));
    handler->SetMsTrayId(ValueId(DataModelIds::VAL_TRAY_2), 257, CXString(u"Lower drawer"));
    EXPECT_EQ(handler->GetTrayValueId(257).GetNumber(), DataModelIds::VAL_TRAY_2);
    EXPECT_EQ(handler->GetMsTrayId(ValueId(DataModelIds::VAL_TRAY_1), false), 0);
    handler->SetMsTrayId(ValueId(DataModelIds::VAL_TRAY_BYPASS), 258, CXString());
    EXPECT_EQ(handler->GetMsTrayId(ValueId(DataModelIds::VAL_TRAY_BYPASS), false), 258);
    EXPECT_EQ(handler->GetTrayValueId(4).GetNumber(), DataModelIds::VAL_TRAY_BYPASS);
}

// A call-back object that writes down what it was asked and answers with marked values.
class RecordingServices : public NullApplicationFeatureServices {
public:
    std::vector<std::string> calls;

    bool AnyExist(const Dimension& w, const Dimension& l) override
    {
        Note("AnyExist " + Mm(w) + " " + Mm(l));
        return true;
    }
    bool Exists(const ValueId& value) override
    {
        Note("Exists " + std::to_string(value.GetNumber()));
        return true;
    }
    std::vector<PageSize> GetPageSizesByName(const CXString& name) override
    {
        Note("GetPageSizesByName " + name.ToUtf8());
        return {marked};
    }
    std::vector<PageSize> GetPageSizesByMsId(int msId, bool noFallback) override
    {
        Note("GetPageSizesByMsId " + std::to_string(msId) + " " + std::to_string(noFallback));
        return {marked};
    }
    std::vector<PageSize> GetPageSizesByPageSizeType(int kind) override
    {
        Note("GetPageSizesByPageSizeType " + std::to_string(kind));
        return {marked};
    }
    std::vector<PageSize> GetPageSizesByDimensions(const Dimension& w, const Dimension& l, bool filter,
                                                   bool addIfEmpty) override
    {
        Note("GetPageSizesByDimensions " + Mm(w) + " " + Mm(l) + " " + std::to_string(filter) + " " +
             std::to_string(addIfEmpty));
        return {marked};
    }
    PageSize GetPageSize(const ValueId& value) override
    {
        Note("GetPageSize " + std::to_string(value.GetNumber()));
        return marked;
    }
    PageSize GetBestMatchPageSize(const Dimension& w, const Dimension& l, const ValueId& mediaType, bool flag,
                                  std::vector<PageSize>* candidates) override
    {
        Note("GetBestMatchPageSize " + Mm(w) + " " + Mm(l) + " " + std::to_string(mediaType.GetNumber()) + " " +
             std::to_string(flag) + " " + std::to_string(candidates ? candidates->size() : 99));
        return marked;
    }
    PageSize AddNewMsForm(const Dimension& w, const Dimension& l, const ValueId& units, bool windowsForm, int msId,
                          const CXString& formName) override
    {
        Note("AddNewMsForm " + Mm(w) + " " + Mm(l) + " " + std::to_string(units.GetNumber()) + " " +
             std::to_string(windowsForm) + " " + std::to_string(msId) + " " + formName.ToUtf8());
        return marked;
    }
    void SetDefaultMargins(const Dimension& left, const Dimension& top, const Dimension& right,
                           const Dimension& bottom) override
    {
        Note("SetDefaultMargins " + Mm(left) + " " + Mm(top) + " " + Mm(right) + " " + Mm(bottom));
    }
    void ClearPageSizeData() override { Note("ClearPageSizeData"); }
    void ClearResolutionMapping() override { Note("ClearResolutionMapping"); }
    int GetMsTrayId(const ValueId& tray, bool skipLoaded) override
    {
        Note("GetMsTrayId " + std::to_string(tray.GetNumber()) + " " + std::to_string(skipLoaded));
        return 261;
    }
    ValueId GetTrayValueId(int bin) override
    {
        Note("GetTrayValueId " + std::to_string(bin));
        return ValueId(DataModelIds::VAL_TRAY_3);
    }
    DataModelIds::tagValueEnum GetTrayEnum(int bin) override
    {
        Note("GetTrayEnum " + std::to_string(bin));
        return DataModelIds::VAL_TRAY_4;
    }
    CXString GetTrayName(const ValueId& tray, bool skipLoaded) override
    {
        Note("GetTrayName " + std::to_string(tray.GetNumber()) + " " + std::to_string(skipLoaded));
        return CXString(u"Named by the program");
    }
    bool IsTrayMediaType(const ValueId& tray) override
    {
        Note("IsTrayMediaType " + std::to_string(tray.GetNumber()));
        return true;
    }
    bool IsTrayMappingEnabled() override
    {
        Note("IsTrayMappingEnabled");
        return true;
    }
    void GetMappedTrays(std::vector<_tag_InputBinRec>& trays) override
    {
        Note("GetMappedTrays");
        trays.push_back({262});
    }
    void SetMsTrayId(const ValueId& tray, int bin, const CXString& name) override
    {
        Note("SetMsTrayId " + std::to_string(tray.GetNumber()) + " " + std::to_string(bin) + " " + name.ToUtf8());
    }

    PageSize marked = StandardSize(37);

private:
    void Note(const std::string& call) { calls.push_back(call); }
    static std::string Mm(const Dimension& d) { return std::to_string(d.GetIntValue(Dimension::Millimeter)); }
};

TEST(MediaHandlerTest, PassesEveryQuestionToTheCallBackObject)
{
    RecordingServices services;
    auto handler = MakeHandler(&services);
    EXPECT_EQ(handler->GetApplicationFeatureServicesBase(), &services);
    const ValueId monarch = services.marked.GetValueId();
    const Dimension w(210, Dimension::Millimeter);
    const Dimension l(297, Dimension::Millimeter);
    std::vector<PageSize> two{StandardSize(1), StandardSize(9)};

    struct Case {
        const char* expected;
        std::function<void(MediaHandler&)> call;
    };
    const Case cases[] = {
        {"AnyExist 210 297", [&](MediaHandler& h) { EXPECT_TRUE(h.AnyExist(w, l)); }},
        {"Exists 6436", [&](MediaHandler& h) { EXPECT_TRUE(h.Exists(ValueId(VAL_PAGE_SIZE_A4))); }},
        {"GetPageSizesByName A4",
         [&](MediaHandler& h) { EXPECT_EQ(h.GetPageSizes(CXString(u"A4")).at(0).GetValueId(), monarch); }},
        {"GetPageSizesByMsId 9 0", [&](MediaHandler& h) { EXPECT_EQ(h.GetPageSizes(9, false).size(), 1u); }},
        {"GetPageSizesByPageSizeType 25010",
         [&](MediaHandler& h) { EXPECT_EQ(h.GetPageSizes(PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE).size(), 1u); }},
        {"GetPageSizesByDimensions 210 297 1 0",
         [&](MediaHandler& h) { EXPECT_EQ(h.GetPageSizes(w, l, true, false).size(), 1u); }},
        {"GetPageSize 6430",
         [&](MediaHandler& h) { EXPECT_EQ(h.GetPageSize(ValueId(VAL_PAGE_SIZE_LETTER)).GetValueId(), monarch); }},
        {"GetBestMatchPageSize 210 297 5001 1 2",
         [&](MediaHandler& h) {
             EXPECT_EQ(h.GetBestMatchPageSize(w, l, ValueId(), true, &two).GetValueId(), monarch);
         }},
        {"GetBestMatchPageSize 210 297 6806 0 99",
         [&](MediaHandler& h) { h.GetBestMatchPageSize(w, l, ValueId(VAL_MEDIA_TYPE_ENVELOPE), false); }},
        {"AddNewMsForm 210 297 7490 1 300 Form",
         [&](MediaHandler& h) { h.AddNewMsForm(w, l, ValueId(VAL_DISPLAY_UNITS_FORM), true, 300, CXString(u"Form")); }},
        {"SetDefaultMargins 1 2 3 4",
         [&](MediaHandler& h) {
             h.SetDefaultMargins(Dimension(1, Dimension::Millimeter), Dimension(2, Dimension::Millimeter),
                                 Dimension(3, Dimension::Millimeter), Dimension(4, Dimension::Millimeter));
         }},
        {"ClearPageSizeData", [&](MediaHandler& h) { h.ClearPageSizeData(); }},
        {"ClearResolutionMapping", [&](MediaHandler& h) { h.ClearResolutionMapping(); }},
        {"GetMsTrayId 7153 0", [&](MediaHandler& h) { EXPECT_EQ(h.GetMsTrayId(ValueId(VAL_TRAY_1), false), 261); }},
        {"GetTrayValueId 261",
         [&](MediaHandler& h) { EXPECT_EQ(h.GetTrayValueId(261).GetNumber(), DataModelIds::VAL_TRAY_3); }},
        {"GetTrayEnum 15", [&](MediaHandler& h) { EXPECT_EQ(h.GetTrayEnum(15), DataModelIds::VAL_TRAY_4); }},
        {"GetTrayName 7154 1",
         [&](MediaHandler& h) {
             EXPECT_EQ(h.GetTrayName(ValueId(VAL_TRAY_2), true), CXString(u"Named by the program"));
         }},
        {"IsTrayMediaType 7155", [&](MediaHandler& h) { EXPECT_TRUE(h.IsTrayMediaType(ValueId(VAL_TRAY_3))); }},
        {"IsTrayMappingEnabled", [&](MediaHandler& h) { EXPECT_TRUE(h.IsTrayMappingEnabled()); }},
        {"GetMappedTrays",
         [&](MediaHandler& h) {
             std::vector<_tag_InputBinRec> trays;
             h.GetMappedTrays(trays);
             ASSERT_EQ(trays.size(), 1u);
             EXPECT_EQ(trays[0].bin, 262);
         }},
        {"SetMsTrayId 7156 259 Side",
         [&](MediaHandler& h) { h.SetMsTrayId(ValueId(VAL_TRAY_4), 259, CXString(u"Side")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        services.calls.clear();
        c.call(*handler);
        EXPECT_EQ(services.calls, std::vector<std::string>{c.expected});
    }

    // Detached, the handler answers for itself again.
    handler->SetApplicationFeatureServicesBase(nullptr);
    services.calls.clear();
    EXPECT_EQ(handler->GetMsTrayId(ValueId(DataModelIds::VAL_TRAY_AUTO_SELECT), false), 15);
    EXPECT_EQ(handler->GetPageSize(ValueId(DataModelIds::VAL_PAGE_SIZE_A4)).GetMsId(), 9);
    std::vector<_tag_InputBinRec> trays;
    handler->GetMappedTrays(trays);
    EXPECT_TRUE(trays.empty());
    EXPECT_TRUE(services.calls.empty());
}

}  // namespace
