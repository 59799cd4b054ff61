// The job's paper: the document's or the output paper, from the printer's paper records in the
// DEVMODE, with the page-size names and the override note.
#include "renps/insertion/JobPaperSize.h"

#include "CapabilityTestSupport.h"
#include "TestPrinter.h"

#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsFeatureManager.h"

#include "platform/DevMode.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/PersistentAttributes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace DataModelIds;

namespace {

// The accessor's N-up from the test; everything else unset.
class NupAccess : public MsDevmodeBase {
public:
    NupAccess(HANDLE printer, int& nup) : MsDevmodeBase(printer, nullptr, 0), nup_(nup) {}
    int GetMsFeatureValue(int type, int) override { return type == FEAT_MS_INTERNAL_NUP ? nup_ : VAL_UNSPECIFIED; }
    void SetMsFeatureValue(int, int, int) override {}
    bool IsMsFeatureSupported(int) override { return true; }

private:
    int& nup_;
};

struct Job {
    bool override = true;
    bool blobs = true;  // the DEVMODE carries the printer's paper records
    bool customDevmode = false;
    int outputValue = VAL_PAGE_SIZE_A4;
    int nup = VAL_NUP_1;
};

struct Answer {
    PaperDatabaseRecord record;
    bool custom = false;
    bool envelope = false;
    std::string name;
    std::string note;
};

class JobPaperSize : public ::testing::Test {
protected:
    Answer Select(const Job& job)
    {
        std::map<MSDeviceCapabilities::Family, ByteBuffer> blobs;
        if (job.blobs) {
            CapabilityBlobs::PaperBlob papers;
            papers.records = {
                captest::Paper(1, 2159, 2794, PAGE_SIZE_TYPE_STANDARD, u"Letter", VAL_PAGE_SIZE_LETTER),
                // A user's custom size with the A4 value, listed before A4: never taken.
                captest::Paper(9, 2100, 2970, PAGE_SIZE_TYPE_USER_CUSTOM, u"My A4", VAL_PAGE_SIZE_A4),
                captest::Paper(9, 2100, 2970, PAGE_SIZE_TYPE_STANDARD, u"A4", VAL_PAGE_SIZE_A4),
                captest::Paper(11, 1480, 2100, PAGE_SIZE_TYPE_WINDOWS_FORM, u"A5 form", VAL_PAGE_SIZE_A5),
                captest::Paper(20, 1048, 2413, PAGE_SIZE_TYPE_ENVELOPE, u"Envelope #10", VAL_PAGE_SIZE_ENV_10),
            };
            blobs[MSDeviceCapabilities::FAMILY_PAPER] = CapabilityBlobs::WritePaperBlob(papers);
        }
        devmode_ = captest::DevmodeWithBlobs(blobs);
        DEVMODEW* dm = captest::AsDevmode(*devmode_);
        dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        dm->dmPaperSize = job.customDevmode ? 256 : 1;
        dm->dmPaperWidth = job.customDevmode ? 2000 : 2159;
        dm->dmPaperLength = job.customDevmode ? 2500 : 2794;
        if (!job.customDevmode)
            dm->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);

        // The job's settings beside the paper records.
        AttributeBytesIndexedList media;
        media.SetOptionValue(FEAT_PAGE_SIZE, static_cast<tagValueEnum>(job.outputValue));
        media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210, Dimension::Millimeter),
                                 Dimension(297, Dimension::Millimeter));
        AttributeBytesIndexedList output;
        output.SetCollection(FEAT_MEDIA, media);
        AttributeBytesIndexedList docProp;
        docProp.SetCollection(FEAT_OUTPUT_PAPER, output);
        if (job.override)
            docProp.SetOptionValue(FEAT_OUTPUT_SIZE_MODE, VAL_OUTPUT_SIZE_OVERRIDE);
        {
            XDevmode reader(dm, devmode_->size(), false);
            const ByteBuffer* stored = reader.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES);
            PersistentAttributes attributes = stored != nullptr ? PersistentAttributes(*stored) : PersistentAttributes();
            attributes.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(),
                                                         docProp);
            EXPECT_TRUE(reader.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES,
                                                   attributes.GetPersistentAttributesState()));
        }

        nup_ = job.nup;
        reader_.emplace(dm, devmode_->size(), false);
        MsFeatureManager features(printer_.Handle(), std::make_unique<NupAccess>(printer_.Handle(), nup_), &*reader_,
                                  nullptr);
        Answer answer;
        CXString name;
        CXString note;
        SelectJobPaperSize(printer_.Handle(), features, answer.record, answer.custom, answer.envelope, name, note);
        answer.name = name.ToUtf8();
        answer.note = note.ToUtf8();
        return answer;
    }

    testfiles::TestPrinter printer_;
    std::unique_ptr<captest::Bytes> devmode_;
    std::optional<XDevmode> reader_;
    int nup_ = VAL_NUP_1;
};

const std::string kA4Note = "% Note: The following size will be overridden by the output paper size (A4):";

TEST_F(JobPaperSize, TheChosenPaperItsNameAndTheNote)
{
    struct Case {
        const char* name;
        Job job;
        int msId;
        std::int32_t width, length;
        int kind;
        bool custom;
        bool envelope;
        std::string pageSizeName;
        std::string note;
    } cases[] = {
        {"one page a sheet, overridden: the document's paper under the output paper's name",
         {}, 1, 2159, 2794, PAGE_SIZE_TYPE_STANDARD, false, false, "A4", kA4Note},
        {"two pages a sheet, overridden: the output paper, no note",
         {.nup = VAL_NUP_2}, 9, 2100, 2970, PAGE_SIZE_TYPE_STANDARD, false, false, "A4", ""},
        {"not overridden: the document's paper and name",
         {.override = false}, 1, 2159, 2794, PAGE_SIZE_TYPE_STANDARD, false, false, "Letter", ""},
        {"two pages a sheet, not overridden: the document's paper",
         {.override = false, .nup = VAL_NUP_2}, 1, 2159, 2794, PAGE_SIZE_TYPE_STANDARD, false, false, "Letter", ""},
        {"a custom-size DEVMODE keeps its own record and stays custom",
         {.override = false, .customDevmode = true}, 256, 2000, 2500, PAGE_SIZE_TYPE_CUSTOM, true, false, "Unknown", ""},
        {"an envelope as the output paper",
         {.outputValue = VAL_PAGE_SIZE_ENV_10, .nup = VAL_NUP_2}, 20, 1048, 2413, PAGE_SIZE_TYPE_ENVELOPE, false, true,
         "Env10", ""},
        {"a Windows form's value is never taken: the output paper's own dimensions",
         {.outputValue = VAL_PAGE_SIZE_A5, .nup = VAL_NUP_2}, 256, 2100, 2970, PAGE_SIZE_TYPE_CUSTOM, true, false, "A5",
         ""},
        {"no paper records: the start records, neither custom",
         {.blobs = false, .nup = VAL_NUP_2}, 256, 2100, 2970, PAGE_SIZE_TYPE_CUSTOM, false, false, "A4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Select(c.job);
        EXPECT_EQ(answer.record.msPaperId, c.msId);
        EXPECT_EQ(answer.record.width, c.width);
        EXPECT_EQ(answer.record.length, c.length);
        EXPECT_EQ(answer.record.kind, c.kind);
        EXPECT_EQ(answer.custom, c.custom);
        EXPECT_EQ(answer.envelope, c.envelope);
        EXPECT_EQ(answer.name, c.pageSizeName);
        EXPECT_EQ(answer.note, c.note);
    }
}

TEST_F(JobPaperSize, BothCandidatesWhenThePaperListCannotBeRead)
{
    Select({.blobs = false});
    bool override = false;
    PaperDatabaseRecord output;
    PaperDatabaseRecord document;
    bool outputCustom = true;
    bool documentCustom = true;
    CXString outputName;
    CXString documentName;
    CXString note;
    ResolveJobPaperSizes(printer_.Handle(), *reader_, override, output, document, outputCustom, documentCustom,
                         outputName, documentName, note);
    EXPECT_TRUE(override);
    EXPECT_FALSE(outputCustom);
    EXPECT_FALSE(documentCustom);
    EXPECT_EQ(output.pageSizeValue, VAL_UNSPECIFIED);
    EXPECT_EQ(output.formNumber, 256);
    EXPECT_EQ(document.pageSizeValue, VAL_UNSPECIFIED);
    EXPECT_EQ(document.width, 2159);
    EXPECT_EQ(document.name[0], u'\0');
    // The names come from the page-size dictionary all the same: by value and by dimensions.
    EXPECT_EQ(outputName.ToUtf8(), "A4");
    EXPECT_EQ(documentName.ToUtf8(), "Letter");
    EXPECT_EQ(note.ToUtf8(), kA4Note);
}

}  // namespace
