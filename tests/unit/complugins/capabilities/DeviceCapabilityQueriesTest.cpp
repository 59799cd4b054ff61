// DeviceCapabilities questions answered from blobs in the job's DEVMODE: every index, the counts
// of count questions and of buffer answers, the maker's private indices, and what happens without
// a blob, with a damaged one, for another printer or an invalid handle.
#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/MsCachedDeviceCapabilities.h"

#include "CapabilityTestSupport.h"
#include "TestPrinter.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "platform/Spooler.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"
#include "t2util/TalvoException.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using namespace DataModelIds;
using Family = MSDeviceCapabilities::Family;
using captest::Bytes;

constexpr HRESULT kPrivateList = 0x0004DC01;
constexpr DWORD kNone = 0xFFFFFFFFu;

// The maker's private indices as the question carries them.
int Private(int index)
{
    return static_cast<WORD>(index);
}

std::map<Family, ByteBuffer> TypicalBlobs()
{
    CapabilityBlobs::PaperBlob paper;
    for (int i = 0; i < 10; ++i) {
        paper.records.push_back(captest::Paper(100 + i, 1000 + i, 2000 + i, PAGE_SIZE_TYPE_STANDARD, u"Sheet"));
    }
    paper.records[1].kind = PAGE_SIZE_TYPE_CUSTOM;
    CapabilityBlobs::SetText(paper.records[1].name, CXString(u"From dimensions"));
    paper.records[2].kind = PAGE_SIZE_TYPE_NAMED_FORM;
    paper.records[3].kind = PAGE_SIZE_TYPE_ENVELOPE;
    CapabilityBlobs::SetText(paper.records[3].name, CXString(u"Envelope #10"));

    DeviceCapabilityWords words;
    words.flags = DeviceCapabilityWords::COLLATE | DeviceCapabilityWords::COLOR | DeviceCapabilityWords::COPIES |
                  DeviceCapabilityWords::DUPLEX | DeviceCapabilityWords::MEMORY | DeviceCapabilityWords::PRINT_RATE |
                  DeviceCapabilityWords::PAGES_PER_MINUTE | DeviceCapabilityWords::RATE_UNIT |
                  DeviceCapabilityWords::EXTENTS | DeviceCapabilityWords::TRAY_MAPPING;
    words.collate = 1;
    words.color = 1;
    words.maxCopies = 999;
    words.duplex = 1;
    words.memory = 512;
    words.pagesPerMinute = 45;
    words.printRate = 40;
    words.rateUnit = VAL_PRINT_RATE_UNIT_CHARACTERS_PER_SECOND;
    words.maxWidth = 3300;
    words.maxLength = 4800;
    words.minWidth = 760;
    words.minLength = 1270;

    MediaReadyRecord letterPlain;
    CapabilityBlobs::SetText(letterPlain.paperName, CXString(u"Letter"));
    CapabilityBlobs::SetText(letterPlain.mediaTypeName, CXString(u"Plain"));
    MediaReadyRecord a4;
    CapabilityBlobs::SetText(a4.paperName, CXString(u"A4"));
    DependentFileRecord file;
    CapabilityBlobs::SetText(file.name, CXString(u"renps.dll"));

    return {
        {MSDeviceCapabilities::FAMILY_PAPER, CapabilityBlobs::WritePaperBlob(paper)},
        {MSDeviceCapabilities::FAMILY_BINS,
         CapabilityBlobs::WriteBinBlob({captest::Bin(15, VAL_TRAY_AUTO_SELECT, u"Automatic"),
                                        captest::Bin(4, VAL_TRAY_BYPASS, u"Bypass"),
                                        captest::Bin(260, VAL_TRAY_1, u"Tray 1")})},
        {MSDeviceCapabilities::FAMILY_RESOLUTIONS,
         CapabilityBlobs::WriteResolutionBlob({true,
                                               {captest::Resolution(0, 600, 600), captest::Resolution(1, 1200, 1200),
                                                captest::Resolution(1, 1200, 600), captest::Resolution(2, 200, 200)}})},
        {MSDeviceCapabilities::FAMILY_DEVICE_WORDS, CapabilityBlobs::WriteDeviceWordsBlob(words)},
        {MSDeviceCapabilities::FAMILY_MEDIA_TYPES,
         CapabilityBlobs::WriteMediaValueBlob({captest::MediaValue(VAL_UNSPECIFIED, u"Printer Default"),
                                               captest::MediaValue(VAL_MEDIA_TYPE_PLAIN, u"Plain")})},
        {MSDeviceCapabilities::FAMILY_MEDIA_COLORS,
         CapabilityBlobs::WriteMediaValueBlob({captest::MediaValue(6810, u"White")})},
        {MSDeviceCapabilities::FAMILY_MEDIA_READY, CapabilityBlobs::WriteMediaReadyBlob({letterPlain, a4})},
        {MSDeviceCapabilities::FAMILY_DEPENDENT_FILES, CapabilityBlobs::WriteDependentFilesBlob({file})},
        {MSDeviceCapabilities::FAMILY_STAPLE, CapabilityBlobs::WriteStapleBlob(1)},
    };
}

struct Answer {
    HRESULT result = E_UNEXPECTED;
    DWORD value = 0;
    Bytes output;
};

class DeviceCapabilityQueries : public ::testing::Test {
protected:
    void TearDown() override { OperatingSystem::SetNameOfModuleOverride(std::nullopt); }

    // One question to a fresh object over the DEVMODE; room bytes of output (none: a count question).
    Answer Ask(int index, std::size_t room, DWORD input, Bytes* devmode = nullptr)
    {
        Bytes& bytes = devmode != nullptr ? *devmode : *devmode_;
        XDevmode reader(captest::AsDevmode(bytes), bytes.size(), false);
        MSDeviceCapabilities capabilities;
        Answer answer;
        answer.output.assign(room, 0xEE);
        answer.value = 0xDEAD;
        answer.result = capabilities.GetCachedDeviceCapabilities(printer_.Handle(), index,
                                                                 room != 0 ? answer.output.data() : nullptr, &reader,
                                                                 input, &answer.value);
        return answer;
    }

    static std::u16string Field(const Bytes& b, std::size_t offset, std::size_t characters)
    {
        std::u16string text;
        for (std::size_t i = 0; i < characters; ++i) {
            const char16_t c = LittleEndian::ReadU16(b.data(), b.size(), offset + 2 * i);
            if (c == 0)
                return text;
            text += c;
        }
        return text + u"(no zero)";
    }

    testfiles::TestPrinter printer_;
    std::unique_ptr<Bytes> devmode_ = captest::DevmodeWithBlobs(TypicalBlobs());
};

TEST_F(DeviceCapabilityQueries, CountQuestionsAnswerAtLeastTheirMinimums)
{
    struct Case {
        const char* name;
        int index;
        DWORD input;
        DWORD expected;
        HRESULT result;
    };
    const Case cases[] = {
        {"DC_PAPERS", DC_PAPERS, kNone, 374, S_OK},
        {"DC_PAPERSIZE raised to the request", DC_PAPERSIZE, 400, 400, S_OK},
        {"DC_PAPERNAMES", DC_PAPERNAMES, 3, 374, S_OK},
        {"paper records", Private(-11), kNone, 374, kPrivateList},
        {"paper name texts", Private(-7), kNone, 374, kPrivateList},
        {"DC_BINS", DC_BINS, kNone, 64, S_OK},
        {"DC_BINNAMES", DC_BINNAMES, 100, 100, S_OK},
        {"bin pairs", Private(-5), kNone, 64, kPrivateList},
        {"DC_ENUMRESOLUTIONS", DC_ENUMRESOLUTIONS, kNone, 16, S_OK},
        {"resolution records: the blob's count", Private(-9), kNone, 4, S_OK},
        {"DC_MEDIATYPES", DC_MEDIATYPES, kNone, 64, S_OK},
        {"media colours", Private(-22), kNone, 64, kPrivateList},
        {"DC_MEDIAREADY: the blob's count", DC_MEDIAREADY, kNone, 2, S_OK},
        {"DC_FILEDEPENDENCIES: the blob's count", DC_FILEDEPENDENCIES, kNone, 1, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Ask(c.index, 0, c.input);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.value, c.expected);
    }
}

TEST_F(DeviceCapabilityQueries, BufferAnswersWriteEveryEntryAndCountWhatTheyWrote)
{
    Answer papers = Ask(DC_PAPERS, 2 * 374, kNone);
    EXPECT_EQ(papers.result, S_OK);
    EXPECT_EQ(papers.value, 10u) << "the records there are, not the minimum";
    EXPECT_EQ(LittleEndian::ReadU16(papers.output.data(), papers.output.size(), 0), 100);
    EXPECT_EQ(LittleEndian::ReadU16(papers.output.data(), papers.output.size(), 18), 109);
    EXPECT_EQ(papers.output.at(20), 0xEE) << "nothing written past the entries";

    Answer sizes = Ask(DC_PAPERSIZE, 8 * 10, kNone);
    EXPECT_EQ(LittleEndian::ReadU32(sizes.output.data(), sizes.output.size(), 8 * 9), 1009u);
    EXPECT_EQ(LittleEndian::ReadU32(sizes.output.data(), sizes.output.size(), 8 * 9 + 4), 2009u);

    Answer names = Ask(DC_PAPERNAMES, 128 * 10, kNone);
    EXPECT_EQ(Field(names.output, 128 * 3, 64), u"Envelope #10");

    Answer records = Ask(Private(-11), 152 * 10, kNone);
    EXPECT_EQ(records.result, kPrivateList);
    EXPECT_EQ(LittleEndian::ReadU32(records.output.data(), records.output.size(), 152 + 20),
              static_cast<std::uint32_t>(PAGE_SIZE_TYPE_CUSTOM));

    // The names as texts leave the sizes made from dimensions out, and count only what they wrote.
    Answer texts = Ask(Private(-7), 2 * 64 * 10, kNone);
    EXPECT_EQ(texts.result, kPrivateList);
    EXPECT_EQ(texts.value, 9u);
    EXPECT_EQ(Field(texts.output, 0, 64), u"Sheet");
    EXPECT_EQ(Field(texts.output, 12, 64), u"Sheet") << "the second name follows the first's zero";
    EXPECT_EQ(Field(texts.output, 24, 64), u"Envelope #10");

    Answer bins = Ask(DC_BINS, 2 * 64, kNone);
    EXPECT_EQ(bins.value, 3u);
    EXPECT_EQ(LittleEndian::ReadU16(bins.output.data(), bins.output.size(), 4), 260);
    Answer binNames = Ask(DC_BINNAMES, 48 * 3, kNone);
    EXPECT_EQ(Field(binNames.output, 48 * 1, 24), u"Bypass");
    Answer binTexts = Ask(Private(-10), 48 * 3, kNone);
    EXPECT_EQ(binTexts.result, kPrivateList);
    EXPECT_EQ(Field(binTexts.output, 20, 24), u"Bypass");
    Answer pairs = Ask(Private(-5), 8 * 3, kNone);
    EXPECT_EQ(LittleEndian::ReadU16(pairs.output.data(), pairs.output.size(), 16), 260);
    EXPECT_EQ(LittleEndian::ReadU16(pairs.output.data(), pairs.output.size(), 18), 0xEEEE) << "not written";
    EXPECT_EQ(LittleEndian::ReadU32(pairs.output.data(), pairs.output.size(), 20),
              static_cast<std::uint32_t>(VAL_TRAY_1));
    Answer trays = Ask(Private(-4), 4 * 3, kNone);
    EXPECT_EQ(LittleEndian::ReadU32(trays.output.data(), trays.output.size(), 4),
              static_cast<std::uint32_t>(VAL_TRAY_BYPASS));

    Answer mediaNames = Ask(DC_MEDIATYPENAMES, 128 * 2, kNone);
    EXPECT_EQ(Field(mediaNames.output, 128, 64), u"Plain");
    Answer mediaTypes = Ask(DC_MEDIATYPES, 4 * 2, kNone);
    EXPECT_EQ(LittleEndian::ReadU32(mediaTypes.output.data(), mediaTypes.output.size(), 0),
              static_cast<std::uint32_t>(VAL_UNSPECIFIED));
    Answer colors = Ask(Private(-22), 4, kNone);
    EXPECT_EQ(colors.result, kPrivateList);
    EXPECT_EQ(LittleEndian::ReadU32(colors.output.data(), colors.output.size(), 0), 6810u);

    Answer ready = Ask(DC_MEDIAREADY, 128 * 2, kNone);
    EXPECT_EQ(Field(ready.output, 0, 64), u"Letter, Plain");
    EXPECT_EQ(Field(ready.output, 128, 64), u"A4");
    Answer readyText = Ask(Private(-8), 2 * 64, kNone);
    EXPECT_EQ(readyText.result, kPrivateList);
    EXPECT_EQ(Field(readyText.output, 0, 64), u"Letter, Plain A4");

    Answer files = Ask(DC_FILEDEPENDENCIES, 128, kNone);
    EXPECT_EQ(Field(files.output, 0, 64), u"renps.dll");

    Answer resolutionRecords = Ask(Private(-9), 76 * 4, kNone);
    EXPECT_EQ(resolutionRecords.result, S_OK);
    EXPECT_EQ(LittleEndian::ReadU32(resolutionRecords.output.data(), resolutionRecords.output.size(), 76 * 3 + 4), 200u);
}

TEST_F(DeviceCapabilityQueries, ResolutionsLeave200DpiOutAndFillTheRequestedRoomWithTheDefault)
{
    struct Case {
        const char* name;
        DWORD requested;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"as many as there are", kNone, {{600, 600}, {1200, 1200}, {1200, 600}}},
        {"five: two copies of the default", 5, {{600, 600}, {1200, 1200}, {1200, 600}, {600, 600}, {600, 600}}},
        {"one: the default", 1, {{600, 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Ask(DC_ENUMRESOLUTIONS, 8 * 16, c.requested);
        EXPECT_EQ(answer.result, S_OK);
        ASSERT_EQ(answer.value, c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(LittleEndian::ReadI32(answer.output.data(), answer.output.size(), 8 * i), c.expected[i].first);
            EXPECT_EQ(LittleEndian::ReadI32(answer.output.data(), answer.output.size(), 8 * i + 4),
                      c.expected[i].second);
        }
        EXPECT_EQ(answer.output.at(8 * c.expected.size()), 0xEE);
    }
    // A room too small for the default among the first entries gets it in the first place.
    auto devmode = captest::DevmodeWithBlobs({{MSDeviceCapabilities::FAMILY_RESOLUTIONS,
                                               CapabilityBlobs::WriteResolutionBlob(
                                                   {false, {captest::Resolution(1, 300, 300), captest::Resolution(0, 600, 600)}})}});
    const Answer first = Ask(DC_ENUMRESOLUTIONS, 8, 1, devmode.get());
    EXPECT_EQ(first.value, 1u);
    EXPECT_EQ(LittleEndian::ReadI32(first.output.data(), first.output.size(), 0), 600);
}

TEST_F(DeviceCapabilityQueries, TheDevicesWordsAnswerWhenTheirBitIsSet)
{
    struct Case {
        const char* name;
        int index;
        DWORD input;
        DWORD expected;
    };
    const Case cases[] = {
        {"DC_FIELDS", DC_FIELDS, 0x1, 0x201990F},
        {"DC_COLLATE", DC_COLLATE, 0, 1},
        {"DC_MINEXTENT", DC_MINEXTENT, 0, 760 | (1270u << 16)},
        {"DC_MAXEXTENT", DC_MAXEXTENT, 0, 3300 | (4800u << 16)},
        {"DC_DUPLEX", DC_DUPLEX, 0, 1},
        {"DC_COPIES", DC_COPIES, 0, 999},
        {"DC_PRINTRATE", DC_PRINTRATE, 0, 40},
        {"DC_PRINTRATEUNIT", DC_PRINTRATEUNIT, 0, PRINTRATEUNIT_CPS},
        {"DC_PRINTERMEM", DC_PRINTERMEM, 0, 512},
        {"DC_PRINTRATEPPM", DC_PRINTRATEPPM, 0, 45},
        {"DC_COLORDEVICE", DC_COLORDEVICE, 1, 1},
        {"DC_COLORDEVICE asked with 0", DC_COLORDEVICE, 0, 0},
        {"DC_STAPLE", DC_STAPLE, 0, 1},
        {"tray mapping enabled", Private(-19), 0, 1},
        {"colour word", Private(-6), 0, 1},
        {"collate word", Private(-3), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Ask(c.index, 0, c.input);
        EXPECT_EQ(answer.result, S_OK);
        EXPECT_EQ(answer.value, c.expected);
    }

    // Without their bits, or with a rate unit outside the four, the words leave the value as it came.
    DeviceCapabilityWords none;
    none.rateUnit = 9999;
    DeviceCapabilityWords odd;
    odd.flags = DeviceCapabilityWords::RATE_UNIT;
    odd.rateUnit = VAL_PRINT_RATE_UNIT_INCHES_PER_MINUTE + 1;
    for (const DeviceCapabilityWords& words : {none, odd}) {
        auto devmode = captest::DevmodeWithBlobs(
            {{MSDeviceCapabilities::FAMILY_DEVICE_WORDS, CapabilityBlobs::WriteDeviceWordsBlob(words)}});
        for (const int index : {DC_MINEXTENT, DC_DUPLEX, DC_COPIES, DC_PRINTRATEUNIT, DC_COLORDEVICE}) {
            SCOPED_TRACE(index);
            const Answer answer = Ask(index, 0, 77, devmode.get());
            EXPECT_EQ(answer.result, S_OK);
            EXPECT_EQ(answer.value, 77u);
        }
    }
}

TEST_F(DeviceCapabilityQueries, TwoDrawingProgramsSeeOnlyTheStandardEnvelopeAndCustomSizes)
{
    for (const char16_t* program : {u"C:\\Program Files\\Autodesk\\ACAD.EXE", u"addplwiz.exe"}) {
        SCOPED_TRACE(CXString(program).ToUtf8());
        OperatingSystem::SetNameOfModuleOverride(CXString(program));
        const Answer count = Ask(DC_PAPERS, 0, kNone);
        EXPECT_EQ(count.value, 374u);
        const Answer papers = Ask(DC_PAPERS, 2 * 374, kNone);
        EXPECT_EQ(papers.value, 8u) << "the form and the size from dimensions are left out";
        const Answer names = Ask(DC_PAPERNAMES, 128 * 8, kNone);
        EXPECT_EQ(Field(names.output, 128 * 1, 64), u"Envelope #10");
        // The whole records are not filtered.
        EXPECT_EQ(Ask(Private(-11), 152 * 10, kNone).value, 10u);
    }
}

TEST_F(DeviceCapabilityQueries, MissingDamagedAndUnknownQuestionsFail)
{
    auto empty = captest::EmptyDevmode();
    EXPECT_EQ(Ask(DC_PAPERS, 0, kNone, empty.get()).result, E_FAIL) << "no blob";
    EXPECT_EQ(Ask(DC_STAPLE, 0, kNone, empty.get()).result, E_FAIL);
    EXPECT_EQ(Ask(DC_FIELDS, 0, 0, empty.get()).result, S_OK) << "needs no blob";
    EXPECT_EQ(Ask(99, 0, 0).result, E_NOTIMPL);
    EXPECT_EQ(Ask(Private(-30), 0, 0).result, E_NOTIMPL);

    // A stored value shorter than its wrapper, and blobs whose counts outrun them, count as missing.
    ByteBuffer cut = TypicalBlobs().at(MSDeviceCapabilities::FAMILY_BINS);
    LittleEndian::WriteU32(cut.data(), cut.size(), 4, 1000);
    AttributeBytesIndexedList list;
    list.SetDataBlobValue(AttributeBytesFeatureId(2), ByteBuffer("abc", 3));
    list.SetDataBlobValue(AttributeBytesFeatureId(6), CapabilityBlobs::Wrap(cut, 0));
    auto damaged = captest::EmptyDevmode();
    captest::StoreCapabilityList(*damaged, list);
    EXPECT_EQ(Ask(DC_PAPERS, 2 * 374, kNone, damaged.get()).result, E_FAIL);
    EXPECT_EQ(Ask(DC_BINS, 2 * 64, kNone, damaged.get()).result, E_FAIL);
    EXPECT_EQ(Ask(DC_BINS, 0, kNone, damaged.get()).result, E_FAIL);

    // An invalid printer handle is reported and answered E_FAIL.
    XDevmode reader(captest::AsDevmode(*devmode_), devmode_->size(), false);
    MSDeviceCapabilities capabilities;
    DWORD value = 5;
    EXPECT_EQ(capabilities.GetCachedDeviceCapabilities(nullptr, DC_PAPERS, nullptr, &reader, kNone, &value), E_FAIL);
    EXPECT_THROW(capabilities.Initialize(INVALID_HANDLE_VALUE, false), ExceptionInvalidPrinterHandle);
}

TEST_F(DeviceCapabilityQueries, BlobsOfOnePrinterAreNotAnotherPrintersAnswers)
{
    XDevmode reader(captest::AsDevmode(*devmode_), devmode_->size(), false);
    MSDeviceCapabilities capabilities;
    DWORD value = 0;
    ASSERT_EQ(capabilities.GetCachedDeviceCapabilities(printer_.Handle(), DC_BINS, nullptr, &reader, kNone, &value),
              S_OK);
    ASSERT_NE(capabilities.GetBlob(MSDeviceCapabilities::FAMILY_BINS), nullptr) << "kept once read";

    // The same object asked for another printer whose DEVMODE carries no blobs.
    platform::PrinterInstallation other;
    other.name = u"Other";
    other.port = u"LPT1:";
    other.driverName = u"Example PS";
    platform::InstallPrinter(other);
    HANDLE otherHandle = nullptr;
    std::u16string name = u"Other";
    ASSERT_TRUE(OpenPrinterW(name.data(), &otherHandle, nullptr));
    auto empty = captest::EmptyDevmode();
    XDevmode emptyReader(captest::AsDevmode(*empty), empty->size(), false);
    EXPECT_EQ(capabilities.GetCachedDeviceCapabilities(otherHandle, DC_BINS, nullptr, &emptyReader, kNone, &value),
              E_FAIL);
    EXPECT_EQ(capabilities.GetBlob(MSDeviceCapabilities::FAMILY_BINS), nullptr);
    ClosePrinter(otherHandle);
}

TEST_F(DeviceCapabilityQueries, TheRecordVectorsAreTheBlobsRecords)
{
    XDevmode reader(captest::AsDevmode(*devmode_), devmode_->size(), false);
    MSDeviceCapabilities capabilities;
    std::vector<PaperDatabaseRecord> papers;
    EXPECT_EQ(capabilities.GetPaperDatabaseCachedDeviceCapabilitiesVector(printer_.Handle(), &reader, papers), S_OK);
    EXPECT_EQ(papers.size(), 10u);
    std::vector<_tag_InputBinRec> bins;
    EXPECT_EQ(capabilities.GetInputBinDataCachedDeviceCapabilitiesVector(printer_.Handle(), captest::AsDevmode(*devmode_),
                                                                          bins),
              S_OK);
    EXPECT_EQ(bins.size(), 3u);
    std::vector<ResolutionEnumsRecord> resolutions(2);
    EXPECT_EQ(capabilities.GetResolutionEnumsCachedDeviceCapabilitiesVector(printer_.Handle(),
                                                                             static_cast<XDevmode*>(nullptr),
                                                                             resolutions),
              E_FAIL);
    EXPECT_TRUE(resolutions.empty());
    EXPECT_EQ(capabilities.GetResolutionEnumsCachedDeviceCapabilitiesVector(printer_.Handle(),
                                                                             static_cast<const DEVMODEW*>(nullptr),
                                                                             resolutions),
              E_FAIL);

    // The small owner reads the same through its reader; without one it has nothing.
    MsCachedDeviceCapabilities cache(&reader, 3);
    cache.GetResolutionEnumsVector(printer_.Handle(), resolutions);
    EXPECT_EQ(resolutions.size(), 4u);
    MsCachedDeviceCapabilities none(nullptr, 3);
    none.GetPaperDatabaseVector(printer_.Handle(), papers);
    EXPECT_TRUE(papers.empty());
}

}  // namespace
