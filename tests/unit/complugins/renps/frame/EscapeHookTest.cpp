// The escape hook with a PDEV enabled through RenPs::EnablePDEV and a core driver that records its
// calls: every private code with good, short, missing and oversized buffers, the answers and what
// reaches the output and the core; the pass-through refusal of QUERYESCSUPPORT; the page sizes
// captured from POSTSCRIPT_INJECTION; the rotation question; failures and a missing core entry.
#include "HookTestBed.h"

#include "escapes/AttributeQueryEscape.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/WatermarkVerticalFeature.h"
#include "renps/frame/PrivateEscapes.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/PrintOem.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr ULONG kFail = static_cast<ULONG>(E_FAIL);
// What the fake core driver answers every escape it gets.
constexpr ULONG kCore = 7;
// Every output starts as this byte, so that what the hook writes shows.
constexpr std::uint8_t kUntouched = 0xEE;

Bytes Word(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Filled(std::size_t size, std::uint8_t byte = kUntouched)
{
    return Bytes(size, byte);
}

// One buffer of an escape: a pointer or none, and the size passed with it.
struct Buffer {
    bool present = false;
    Bytes bytes;
    ULONG size = 0;
};

Buffer In(Bytes bytes)
{
    const auto size = static_cast<ULONG>(bytes.size());
    return {true, std::move(bytes), size};
}
Buffer Out(std::size_t size)
{
    return {true, Filled(size), static_cast<ULONG>(size)};
}
// No pointer, whatever the size says.
Buffer Null(ULONG size = 0)
{
    return {false, {}, size};
}

// The input of OEMESC_SET_PROPERTY.
Bytes SetProperty(std::int32_t key, std::uint32_t size, std::size_t bytes)
{
    Bytes in = Join({Word(static_cast<std::uint32_t>(key)), Word(size)});
    for (std::size_t i = 0; i < bytes; ++i)
        in.push_back(static_cast<std::uint8_t>(0x30 + i));
    return in;
}

// A PSINJECTDATA record: its byte count (as the text's length unless given), point, page, text.
Bytes Injection(std::uint16_t point, std::uint16_t page, const std::string& text, std::int64_t dataBytes = -1)
{
    Bytes in = Word(static_cast<std::uint32_t>(dataBytes < 0 ? static_cast<std::int64_t>(text.size()) : dataBytes));
    in.push_back(static_cast<std::uint8_t>(point));
    in.push_back(static_cast<std::uint8_t>(point >> 8));
    in.push_back(static_cast<std::uint8_t>(page));
    in.push_back(static_cast<std::uint8_t>(page >> 8));
    in.insert(in.end(), text.begin(), text.end());
    return in;
}

class EscapeHookTest : public HookTestBed {
protected:
    // A job whose settings answer the attribute queries.
    void StartWithSettings()
    {
        TestJob job;
        job.docProp.SetIntegerValue(FEAT_COPY_COUNT, 3);
        job.docProp.SetOptionValue(FEAT_COLLATION, VAL_COLLATED);
        job.docProp.SetBooleanValue(FEAT_BOOKLET, true);
        AttributeBytesIndexedList media;
        media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                                 Dimension(297, Dimension::Millimeter));
        media.SetOptionValue(FEAT_PAGE_SIZE, VAL_PAGE_SIZE_A4);
        AttributeBytesIndexedList paper;
        paper.SetCollection(FEAT_MEDIA, media);
        job.docProp.SetCollection(FEAT_DOCUMENT_PAPER, paper);
        Start({}, job);
    }

    // The escape through the hook, with buffers of exactly the sizes given (so that the sanitizers
    // see any access beyond them); out holds what the output buffer holds afterwards.
    ULONG Escape(ULONG code, const Buffer& in, Buffer& out)
    {
        const std::unique_ptr<std::uint8_t[]> input(in.present ? new std::uint8_t[in.bytes.size() + 1] : nullptr);
        if (in.present)
            std::copy(in.bytes.begin(), in.bytes.end(), input.get());
        const std::unique_ptr<std::uint8_t[]> output(out.present ? new std::uint8_t[out.bytes.size() + 1] : nullptr);
        if (out.present)
            std::copy(out.bytes.begin(), out.bytes.end(), output.get());
        core_.escapes.clear();
        const ULONG answer = OEMEscape(&surface_, code, in.size, input.get(), out.size, output.get());
        if (out.present)
            out.bytes.assign(output.get(), output.get() + out.bytes.size());
        if (!core_.escapes.empty()) {
            // The core gets the escape as the application made it.
            const FakeCore::EscapeCall& call = core_.escapes.back();
            EXPECT_EQ(call.code, code);
            EXPECT_EQ(call.inSize, in.size);
            EXPECT_EQ(call.in, input.get());
            EXPECT_EQ(call.outSize, out.size);
            EXPECT_EQ(call.out, output.get());
        }
        return answer;
    }
    ULONG Escape(ULONG code, const Buffer& in = Null())
    {
        Buffer out = Null();
        return Escape(code, in, out);
    }

    bool CoreGotIt() const { return !core_.escapes.empty(); }

    Bytes Stored(std::int32_t key)
    {
        ByteBuffer bytes;
        return Pdev().GetProperty(key, bytes) ? bytes.bytes() : Bytes{0xBA, 0xD0};
    }
};

TEST_F(EscapeHookTest, EveryPrivateCodeAnswersAsItsTableSays)
{
    struct Case {
        const char* name;
        ULONG code;
        Buffer in;
        Buffer out;
        ULONG answer;  // kCore: the core driver answered
        Bytes output;  // the output buffer afterwards; empty for none
    };
    // Property 13 holds the text "abc" (8 bytes) before every case.
    const Bytes abc = {'a', 0, 'b', 0, 'c', 0, 0, 0};
    const Bytes key13 = Word(13);
    const Bytes absentKey = Word(99);
    const Bytes recipients1 = Join({Word(1), Filled(102, 0)});
    const Case cases[] = {
        // The property escapes.
        {"set property", OEMESC_SET_PROPERTY, In(SetProperty(13, 10, 10)), Null(), 1, {}},
        {"set property, answer copied", OEMESC_SET_PROPERTY, In(SetProperty(13, 10, 10)), Out(4), 1, Word(1)},
        {"set property, oversized input", OEMESC_SET_PROPERTY, In(SetProperty(13, 10, 990)), Out(4), 1, Word(1)},
        {"set property, output not 4 bytes", OEMESC_SET_PROPERTY, In(SetProperty(13, 4, 4)), Out(5), 1, Filled(5)},
        {"set property, size beyond the input", OEMESC_SET_PROPERTY, In(SetProperty(13, 11, 10)), Out(4), kFail,
         Word(kFail)},
        {"set property, input of 11 bytes", OEMESC_SET_PROPERTY, In(SetProperty(13, 3, 3)), Out(4), kFail, Word(kFail)},
        {"set property, no input", OEMESC_SET_PROPERTY, Null(12), Out(4), kFail, Word(kFail)},
        {"set property, driver's key", OEMESC_SET_PROPERTY, In(SetProperty(PDEVPROP_TEMP_SPOOL_FILE, 4, 4)), Out(4),
         kFail, Word(kFail)},
        {"property size", OEMESC_GET_PROPERTY_SIZE, In(key13), Out(4), 1, Word(8)},
        {"property size, absent key", OEMESC_GET_PROPERTY_SIZE, In(absentKey), Out(4), kFail, Filled(4)},
        {"property size, input of 5 bytes", OEMESC_GET_PROPERTY_SIZE, In(Join({key13, {0}})), Out(4), kFail, Filled(4)},
        {"property size, output of 8 bytes", OEMESC_GET_PROPERTY_SIZE, In(key13), Out(8), kFail, Filled(8)},
        {"property size, no output", OEMESC_GET_PROPERTY_SIZE, In(key13), Null(4), kFail, {}},
        {"property size, no input", OEMESC_GET_PROPERTY_SIZE, Null(4), Out(4), kFail, Filled(4)},
        {"property bytes", OEMESC_GET_PROPERTY_BYTES, In(key13), Out(8), 1, abc},
        {"property bytes, oversized output", OEMESC_GET_PROPERTY_BYTES, In(key13), Out(12), 1,
         Join({abc, Filled(4, 0)})},
        {"property bytes, output too small", OEMESC_GET_PROPERTY_BYTES, In(key13), Out(7), kFail, Filled(7, 0)},
        {"property bytes, absent key", OEMESC_GET_PROPERTY_BYTES, In(absentKey), Out(8), kFail, Filled(8, 0)},
        {"property bytes, input of 3 bytes", OEMESC_GET_PROPERTY_BYTES, In({13, 0, 0}), Out(8), kFail, Filled(8, 0)},
        {"property bytes, no input", OEMESC_GET_PROPERTY_BYTES, Null(4), Out(8), kFail, Filled(8, 0)},
        {"property bytes, no output", OEMESC_GET_PROPERTY_BYTES, In(key13), Null(8), kFail, {}},
        {"property bytes, empty output", OEMESC_GET_PROPERTY_BYTES, In(key13), Out(0), kFail, {}},
        {"last printed page", OEMESC_SET_LAST_PRINTED_PAGE, In(Word(5)), Out(4), 1, Word(1)},
        {"last printed page, oversized input", OEMESC_SET_LAST_PRINTED_PAGE, In(Filled(9, 1)), Null(), 1, {}},
        {"last printed page, output of 2 bytes", OEMESC_SET_LAST_PRINTED_PAGE, In(Word(5)), Out(2), 1, Filled(2)},
        {"last printed page, input of 3 bytes", OEMESC_SET_LAST_PRINTED_PAGE, In({5, 0, 0}), Out(4), kFail, Filled(4)},
        {"last printed page, no input", OEMESC_SET_LAST_PRINTED_PAGE, Null(4), Out(4), kFail, Filled(4)},
        // The watermark: taken when its header is whole and every part lies inside the record; the
        // output byte is 0 either way.
        {"watermark", OEMESC_SET_WATERMARK, In(Filled(40, 0)), Out(1), 1, {0}},
        {"watermark, no output", OEMESC_SET_WATERMARK, In(Filled(32, 0)), Null(), 1, {}},
        {"watermark, a part that wraps past 2^32", OEMESC_SET_WATERMARK,
         In(Join({Word(32), Word(0), Word(0xFFFFFF00), Word(0x200), Filled(16, 0)})), Out(1), kFail, {0}},
        {"watermark, header cut short", OEMESC_SET_WATERMARK, In(Filled(31, 0)), Out(1), kFail, {0}},
        {"watermark, no input", OEMESC_SET_WATERMARK, Null(32), Out(1), kFail, {0}},
        {"watermark, output of 4 bytes", OEMESC_SET_WATERMARK, In(Filled(32, 0)), Out(4), kFail, Filled(4)},
        // The attribute queries, over the job's settings.
        {"option value", OEMESC_GET_OPTION_VALUE, In(Word(FEAT_COLLATION)), Out(4), 1, Word(VAL_COLLATED)},
        {"option value, output of 3 bytes", OEMESC_GET_OPTION_VALUE, In(Word(FEAT_COLLATION)), Out(3), kFail,
         Filled(3)},
        {"option value, absent", OEMESC_GET_OPTION_VALUE, In(Word(FEAT_JOB_TYPE)), Out(4), kFail, Filled(4)},
        {"option value, input of 3 bytes", OEMESC_GET_OPTION_VALUE, In({45, 0, 0}), Out(4), kFail, Filled(4)},
        {"integer value", OEMESC_GET_INTEGER_VALUE, In(Word(FEAT_COPY_COUNT)), Out(4), 1, Word(3)},
        {"integer value, no output", OEMESC_GET_INTEGER_VALUE, In(Word(FEAT_COPY_COUNT)), Null(4), kFail, {}},
        // The LAN fax and the watermark each zero an output of four bytes for a code not their own, before the core.
        {"the unassigned code between", 0xF435756A, In(Word(FEAT_COPY_COUNT)), Out(4), kCore, Filled(4, 0)},
        {"boolean value", OEMESC_GET_BOOLEAN_VALUE, In(Word(FEAT_BOOKLET)), Out(1), 1, {1}},
        {"boolean value, no input", OEMESC_GET_BOOLEAN_VALUE, Null(4), Out(1), kFail, Filled(1)},
        {"returned option", OEMESC_RETURN_OPTION_VALUE, In(Word(FEAT_COLLATION)), Null(), VAL_COLLATED, {}},
        {"returned integer", OEMESC_RETURN_INTEGER_VALUE, In(Word(FEAT_COPY_COUNT)), Null(), 3, {}},
        {"returned integer, oversized input",
         OEMESC_RETURN_INTEGER_VALUE,
         In(Join({Word(FEAT_COPY_COUNT), Word(9)})),
         Null(),
         3,
         {}},
        {"returned paper size",
         OEMESC_RETURN_PAPER_SIZE,
         In(Word(FEAT_DOCUMENT_PAPER)),
         Null(),
         (2970u << 16) | 2100u,
         {}},
        {"returned paper size of the media", OEMESC_RETURN_PAPER_SIZE, In(Word(FEAT_MEDIA)), Null(), kFail, {}},
        {"returned boolean", OEMESC_RETURN_BOOLEAN_VALUE, In(Word(FEAT_BOOKLET)), Null(), 1, {}},
        {"returned boolean, absent", OEMESC_RETURN_BOOLEAN_VALUE, In(Word(FEAT_JOB_TYPE)), Null(), 0, {}},
        {"returned paper size id",
         OEMESC_RETURN_PAPER_SIZE_ID,
         In(Word(FEAT_DOCUMENT_PAPER)),
         Null(),
         VAL_PAGE_SIZE_A4,
         {}},
        {"returned paper size id, no input", OEMESC_RETURN_PAPER_SIZE_ID, Null(4), Null(), kFail, {}},
        // The test product has no margin tables and a PostScript driver: the page as given.
        {"printable area",
         OEMESC_GET_PRINTABLE_AREA,
         In(Join({Word(4960), Word(7016)})),
         Null(),
         (7016u << 16) | 4960u,
         {}},
        {"printable area, input of 7 bytes", OEMESC_GET_PRINTABLE_AREA, In(Filled(7, 1)), Null(), kFail, {}},
        // The LAN fax: taken once, each input checked for what its handler reads first.
        {"fax recipients", OEMESC_SET_FAX_RECIPIENTS, In(recipients1), Out(1), 0, {1}},
        {"fax recipients, a second time", OEMESC_SET_FAX_RECIPIENTS, In(recipients1), Out(1), kFail, {0}},
        {"fax recipients, more than the input holds",
         OEMESC_SET_FAX_RECIPIENTS,
         In(Join({Word(2), Filled(102, 0)})),
         Out(1),
         kFail,
         {0}},
        {"fax recipients, a count that wraps in 32 bits",
         OEMESC_SET_FAX_RECIPIENTS,
         In(Join({Word(0x7AFAFAFB), Filled(8, 0)})),
         Null(),
         kFail,
         {}},
        {"fax recipients, count cut short", OEMESC_SET_FAX_RECIPIENTS, In({1, 0, 0}), Out(1), kFail, {0}},
        {"fax recipients, no input", OEMESC_SET_FAX_RECIPIENTS, Null(106), Out(1), kFail, {0}},
        {"client prolog", OEMESC_SET_CLIENT_PROLOG_DATA, In({'%', '!'}), Out(1), 0, {1}},
        {"client prolog, empty", OEMESC_SET_CLIENT_PROLOG_DATA, In({}), Out(1), kFail, {0}},
        {"fax options", OEMESC_SET_FAX_EXTRA_DATA, In(Filled(58, 0)), Null(), 0, {}},
        {"fax options, fixed part cut short", OEMESC_SET_FAX_EXTRA_DATA, In(Filled(57, 0)), Out(1), kFail, {0}},
        {"fax confirmation e-mail", OEMESC_SET_FAX_CONFIRMATION_EMAIL, In({'a', '@', 'b'}), Out(1), 0, {1}},
        {"fax confirmation e-mail, output of 2 bytes", OEMESC_SET_FAX_CONFIRMATION_EMAIL, In({'a'}), Out(2), kFail,
         Filled(2)},
        // The hook's own questions.
        {"level byte", OEMESC_GET_LEVEL_BYTE, Null(), Out(1), 1, {2}},
        {"level byte, oversized output",
         OEMESC_GET_LEVEL_BYTE,
         In(Filled(4, 9)),
         Out(4),
         1,
         {2, kUntouched, kUntouched, kUntouched}},
        {"level byte, no output", OEMESC_GET_LEVEL_BYTE, Null(), Null(1), kCore, {}},
        {"level byte, empty output", OEMESC_GET_LEVEL_BYTE, Null(), Out(0), kCore, {}},
        {"level", OEMESC_GET_LEVEL, In(Filled(3, 1)), Out(4), 2, Filled(4)},
        {"raw mode", OEMESC_GET_RAW_MODE, Null(), Null(), 0, {}},
        {"page rotation", OEMESC_QUERY_PAGE_ROTATION, Null(), Null(), 0, {}},
        // What no member of the chain answers.
        {"start of the private range", OEMESC_FIRST_PRIVATE_CODE, In(Word(13)), Out(4), kCore, Filled(4, 0)},
        {"just below the private range", OEMESC_FIRST_PRIVATE_CODE - 1, In(Word(13)), Out(4), kCore, Filled(4)},
        {"after the last private code", OEMESC_QUERY_PAGE_ROTATION + 1, Null(), Out(1), kCore, Filled(1)},
        {"an ordinary escape", SETCOPYCOUNT, In(Word(2)), Out(4), kCore, Filled(4)},
    };
    StartWithSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pdev().ClearJobProperties();
        Pdev().SetTextProperty(PDEVPROP_ACCOUNTING_USER_ID, u"abc");
        Buffer out = c.out;
        EXPECT_EQ(Escape(c.code, c.in, out), c.answer);
        EXPECT_EQ(CoreGotIt(), c.answer == kCore);
        EXPECT_EQ(out.bytes, c.output);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST(FeatureEscapeInputTest, AFeatureGetsOnlyAnInputThatHoldsWhatItReadsFirst)
{
    struct Case {
        const char* name;
        ULONG code;
        Buffer in;
        bool fits;
    };
    const Case cases[] = {
        {"watermark header", OEMESC_SET_WATERMARK, In(Filled(32, 0)), true},
        {"watermark header and parts", OEMESC_SET_WATERMARK, In(Filled(400, 0)), true},
        {"watermark header cut short", OEMESC_SET_WATERMARK, In(Filled(31, 0)), false},
        {"watermark without input", OEMESC_SET_WATERMARK, Null(32), false},
        {"no recipients", OEMESC_SET_FAX_RECIPIENTS, In(Word(0)), true},
        {"two recipients", OEMESC_SET_FAX_RECIPIENTS, In(Join({Word(2), Filled(204, 0)})), true},
        {"two recipients and more bytes", OEMESC_SET_FAX_RECIPIENTS, In(Join({Word(2), Filled(300, 0)})), true},
        {"two recipients, one byte short", OEMESC_SET_FAX_RECIPIENTS, In(Join({Word(2), Filled(203, 0)})), false},
        // 4 + 0x7AFAFAFB x 102 is 6 in 32 bits.
        {"a count that wraps in 32 bits", OEMESC_SET_FAX_RECIPIENTS, In(Join({Word(0x7AFAFAFB), Filled(8, 0)})), false},
        {"the largest count", OEMESC_SET_FAX_RECIPIENTS, In(Join({Word(0xFFFFFFFF), Filled(8, 0)})), false},
        {"count cut short", OEMESC_SET_FAX_RECIPIENTS, In({0, 0, 0}), false},
        {"recipients without input", OEMESC_SET_FAX_RECIPIENTS, Null(4), false},
        {"fax options", OEMESC_SET_FAX_EXTRA_DATA, In(Filled(58, 0)), true},
        {"fax options cut short", OEMESC_SET_FAX_EXTRA_DATA, In(Filled(57, 0)), false},
        {"client prolog", OEMESC_SET_CLIENT_PROLOG_DATA, In({'%'}), true},
        {"empty client prolog", OEMESC_SET_CLIENT_PROLOG_DATA, In({}), false},
        {"confirmation e-mail", OEMESC_SET_FAX_CONFIRMATION_EMAIL, In({'a'}), true},
        {"confirmation e-mail without input", OEMESC_SET_FAX_CONFIRMATION_EMAIL, Null(1), false},
        {"a code of no feature", OEMESC_SET_PROPERTY, Null(12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<std::uint8_t[]> input(c.in.present ? new std::uint8_t[c.in.bytes.size() + 1] : nullptr);
        if (c.in.present)
            std::copy(c.in.bytes.begin(), c.in.bytes.end(), input.get());
        EXPECT_EQ(FeatureEscapeInputFits(c.code, c.in.size, input.get()), c.fits);
    }
}

TEST_F(EscapeHookTest, ClientPropertiesReachTheStoreOnlyForKeysAClientMaySet)
{
    Start();
    EXPECT_EQ(Escape(OEMESC_SET_PROPERTY, In(SetProperty(PDEVPROP_ACCOUNTING_USER_ID, 10, 10))), 1u);
    EXPECT_EQ(Stored(PDEVPROP_ACCOUNTING_USER_ID), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    EXPECT_EQ(Escape(OEMESC_SET_PROPERTY, In(SetProperty(PDEVPROP_ACCOUNTING_ACCOUNT_ID, 11, 10))), kFail);
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_ACCOUNTING_ACCOUNT_ID));
    // A key the system does not know is the client's own.
    EXPECT_EQ(Escape(OEMESC_SET_PROPERTY, In(SetProperty(200, 0, 4))), 1u);
    EXPECT_EQ(Stored(200), Bytes{});

    // Keys the driver fills and trusts stay as they were.
    const Bytes devmode = Stored(PDEVPROP_PUBLIC_DEVMODE);
    for (const std::int32_t key : {PDEVPROP_PUBLIC_DEVMODE, PDEVPROP_TEMP_SPOOL_FILE, PDEVPROP_CTRL_D_SENT,
                                   PDEVPROP_DEVMODE_LIST_CACHE, PDEVPROP_JOB_ID}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Escape(OEMESC_SET_PROPERTY, In(SetProperty(key, 4, 4))), kFail);
    }
    EXPECT_EQ(Stored(PDEVPROP_PUBLIC_DEVMODE), devmode);
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_TEMP_SPOOL_FILE));
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_CTRL_D_SENT));
    EXPECT_FALSE(Pdev().HasProperty(PDEVPROP_JOB_ID));

    EXPECT_EQ(Escape(OEMESC_SET_LAST_PRINTED_PAGE, In(Word(6))), 1u);
    std::int32_t page = 0;
    EXPECT_TRUE(Pdev().GetDwordProperty(PDEVPROP_LAST_PRINTED_PAGE, page));
    EXPECT_EQ(page, 6);
    EXPECT_TRUE(core_.escapes.empty());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(EscapeHookTest, QueryEscSupportRefusesThePassThroughEscapesOnlyWhileThePdevSuppressesThem)
{
    const ULONG refused[] = {PASSTHROUGH,
                             GETTECHNOLOGY,
                             EPSPRINTING,
                             POSTSCRIPT_DATA,
                             POSTSCRIPT_IGNORE,
                             OPENCHANNEL,
                             DOWNLOADHEADER,
                             CLOSECHANNEL,
                             POSTSCRIPT_PASSTHROUGH,
                             ENCAPSULATED_POSTSCRIPT,
                             POSTSCRIPT_IDENTIFY,
                             POSTSCRIPT_INJECTION,
                             GET_PS_FEATURESETTING,
                             SPCLPASSTHROUGH2};
    Start();
    for (const bool suppressed : {false, true}) {
        Pdev().SetEscapeSuppressed(suppressed);
        for (const ULONG asked : refused) {
            SCOPED_TRACE(std::to_string(asked) + (suppressed ? " suppressed" : ""));
            EXPECT_EQ(Escape(QUERYESCSUPPORT, In(Word(asked))), suppressed ? 0u : kCore);
            EXPECT_EQ(CoreGotIt(), !suppressed);
        }
        SCOPED_TRACE(suppressed ? "suppressed" : "not suppressed");
        // Ordinary escapes, and the escapes 4096 to 4098 of the path family, are the core's to answer.
        for (const ULONG asked : {SETCOPYCOUNT, ULONG{4096}, ULONG{4097}, ULONG{4098}, ULONG{4119}, OEMESC_GET_LEVEL}) {
            EXPECT_EQ(Escape(QUERYESCSUPPORT, In(Word(asked))), kCore) << asked;
        }
        // An input that cannot hold the code asked about goes to the core.
        EXPECT_EQ(Escape(QUERYESCSUPPORT, In({19, 0, 0})), kCore);
        EXPECT_EQ(Escape(QUERYESCSUPPORT, Null(4)), kCore);
        // The pass-through escapes themselves are never stopped here.
        EXPECT_EQ(Escape(POSTSCRIPT_PASSTHROUGH, In({2, 0, '%', '!'})), kCore);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(EscapeHookTest, InjectedPageSizesAreKeptForTheirPageAndTheCoreStillInjects)
{
    struct Size {
        double width;
        double height;
        int unit;
    };
    struct Case {
        const char* name;
        Bytes in;
        std::optional<Size> recorded;  // for page 3
    };
    const std::optional<Size> a4 = Size{210, 297, Dimension::Millimeter};
    const std::optional<Size> none;
    const std::string named = "%%BeginFeature: *PageSize A4\n<</PageSize [595 842]>> setpagedevice\n%%EndFeature\n";
    const std::string custom = "%%BeginFeature: *CustomPageSize True\n612.5 792 0 0 0\n%%EndFeature\n";
    const Case cases[] = {
        {"named size at the page set-up", Injection(PSINJECT_BEGINPAGESETUP, 3, named), a4},
        {"named size at the end of page set-up", Injection(PSINJECT_ENDPAGESETUP, 3, named), a4},
        {"named size at the set-up", Injection(PSINJECT_BEGINSETUP, 3, named), a4},
        {"named size at the end of set-up", Injection(PSINJECT_ENDSETUP, 3, named), a4},
        {"named size at another point", Injection(PSINJECT_PAGENUMBER, 3, named), none},
        {"named size at the prolog", Injection(PSINJECT_BEGINPROLOG, 3, named), none},
        {"an envelope", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize Env10"), Size{4.125, 9.5, Dimension::Inch}},
        {"a name compared exactly", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize a4"), none},
        {"a turned size is not looked for", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize A4Rotated"), none},
        {"an unknown name", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize Poster"), none},
        {"a name of more than 40 characters",
         Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize " + std::string(41, 'A')), none},
        {"no name", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize   "), none},
        {"custom size", Injection(PSINJECT_BEGINPAGESETUP, 3, custom), Size{612.5, 792, Dimension::Point}},
        {"custom size wins over a name", Injection(PSINJECT_BEGINPAGESETUP, 3, "*PageSize A4 " + custom),
         Size{612.5, 792, Dimension::Point}},
        {"custom size without True", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize False 600 800"), none},
        {"custom True before the keyword only", Injection(PSINJECT_BEGINPAGESETUP, 3, "True *CustomPageSize 600 800"),
         none},
        {"custom size of one number", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 600"), none},
        {"custom size that does not read", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True wide 800"),
         none},
        {"custom size of 0", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 0 800"), none},
        {"negative custom size", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 600 -800"), none},
        {"custom size beyond the DEVMODE's fields",
         Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 600 9288.5"), none},
        {"the largest custom size", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 9288 +9288"),
         Size{9288, 9288, Dimension::Point}},
        {"custom size not a number", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True nan inf"), none},
        {"custom size of a huge number", Injection(PSINJECT_BEGINPAGESETUP, 3, "*CustomPageSize True 1e400 1e400"),
         none},
        {"the text ends at a zero byte",
         Injection(PSINJECT_BEGINPAGESETUP, 3, std::string("%%Begin\0 *PageSize A4", 21)), none},
        {"the byte count of the record is not what counts", Injection(PSINJECT_BEGINPAGESETUP, 3, named, 2), a4},
        {"a record of its head only", Injection(PSINJECT_BEGINPAGESETUP, 3, ""), none},
        {"a record cut short", Bytes{0, 0, 0, 0, 101, 0, 3}, none},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pdev().GetInsertionQueue().Reset();
        EXPECT_EQ(Escape(POSTSCRIPT_INJECTION, In(c.in)), kCore);
        EXPECT_TRUE(CoreGotIt());
        const auto& kept = Pdev().GetInsertionQueue().GetPageSizeOverrides();
        if (!c.recorded) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].page, 3);
        EXPECT_NEAR(kept[0].width.GetValue(c.recorded->unit), c.recorded->width, 1e-6);
        EXPECT_NEAR(kept[0].height.GetValue(c.recorded->unit), c.recorded->height, 1e-6);
        EXPECT_FALSE(Pdev().GetInsertionQueue().IsUpToDate(3));
    }
    // No input at all: nothing kept, the core injects.
    EXPECT_EQ(Escape(POSTSCRIPT_INJECTION, Null(40)), kCore);
    EXPECT_TRUE(Pdev().GetInsertionQueue().GetPageSizeOverrides().empty());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(EscapeHookTest, ALaterInjectionForThePageReplacesTheEarlierSize)
{
    Start();
    Escape(POSTSCRIPT_INJECTION, In(Injection(PSINJECT_BEGINPAGESETUP, 2, "*PageSize A4")));
    Escape(POSTSCRIPT_INJECTION, In(Injection(PSINJECT_BEGINPAGESETUP, 5, "*PageSize A4")));
    Escape(POSTSCRIPT_INJECTION, In(Injection(PSINJECT_ENDPAGESETUP, 2, "*CustomPageSize True 100 200")));
    const auto& kept = Pdev().GetInsertionQueue().GetPageSizeOverrides();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].page, 5);
    EXPECT_EQ(kept[1].page, 2);
    EXPECT_NEAR(kept[1].width.GetValue(Dimension::Point), 100, 1e-6);
}

TEST_F(EscapeHookTest, RawModeAndRotationAnswerForThePdev)
{
    Start();
    EXPECT_EQ(Escape(OEMESC_GET_RAW_MODE), 0u);
    Pdev().SetRaw(true);
    EXPECT_EQ(Escape(OEMESC_GET_RAW_MODE), 1u);

    // The question is about the page to come; the count stays as it was.
    EXPECT_EQ(Escape(OEMESC_QUERY_PAGE_ROTATION), 0u);
    EXPECT_EQ(Pdev().GetPageCount(), 0);
    Pdev().SetPageCount(4);
    EXPECT_EQ(Escape(OEMESC_QUERY_PAGE_ROTATION), 0u);
    EXPECT_EQ(Pdev().GetPageCount(), 4);
    EXPECT_TRUE(core_.escapes.empty());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(EscapeHookTest, AFailedQuestionIsReportedAndTheEscapeGoesToTheCore)
{
    Start();
    Pdev().SetPageCount(2);
    // Without the DEVMODE the settings cannot be read.
    pdevobj_.pPublicDM = nullptr;
    EXPECT_EQ(Escape(OEMESC_QUERY_PAGE_ROTATION), kCore);
    EXPECT_EQ(Pdev().GetPageCount(), 2) << "the count falls back also when the question fails";
    Buffer out = Out(4);
    EXPECT_EQ(Escape(OEMESC_GET_INTEGER_VALUE, In(Word(FEAT_COPY_COUNT)), out), kCore);
    EXPECT_EQ(out.bytes, Filled(4));
    // What needs no settings is still answered.
    EXPECT_EQ(Escape(OEMESC_GET_LEVEL), 2u);
    EXPECT_EQ(Escape(OEMESC_GET_PROPERTY_SIZE, In(Word(PDEVPROP_PUBLIC_DEVMODE)), out), 1u);
    pdevobj_.pPublicDM = Devmode();
    ASSERT_EQ(reports_.size(), 2u);
    for (const std::string& report : reports_)
        EXPECT_NE(report.find("OEMEscape"), std::string::npos) << report;
}

TEST_F(EscapeHookTest, WithoutAPdevOrACoreEntryNothingIsCalledThroughNothing)
{
    InstallPrinter();
    MakeDevmode();
    ASSERT_EQ(Enable({INDEX_DrvEscape}), S_OK);
    // The plug-in's own answers need no core.
    Buffer level = Out(1);
    EXPECT_EQ(Escape(OEMESC_GET_LEVEL_BYTE, Null(), level), 1u);
    Buffer size = Out(4);
    EXPECT_EQ(Escape(OEMESC_GET_PROPERTY_SIZE, In(Word(PDEVPROP_PUBLIC_DEVMODE)), size), 1u);
    // What only the core could answer is answered 0.
    EXPECT_EQ(Escape(SETCOPYCOUNT, In(Word(2))), 0u);
    EXPECT_EQ(Escape(POSTSCRIPT_INJECTION, In(Injection(PSINJECT_BEGINPAGESETUP, 1, "*PageSize A4"))), 0u);
    EXPECT_EQ(Pdev().GetInsertionQueue().GetPageSizeOverrides().size(), 1u);

    SURFOBJ stray{};
    for (const ULONG code : {OEMESC_GET_LEVEL, OEMESC_SET_PROPERTY, QUERYESCSUPPORT}) {
        EXPECT_EQ(OEMEscape(nullptr, code, 0, nullptr, 0, nullptr), 0u);
        EXPECT_EQ(OEMEscape(&stray, code, 0, nullptr, 0, nullptr), 0u);
    }
    EXPECT_TRUE(core_.calls.empty());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

}  // namespace
