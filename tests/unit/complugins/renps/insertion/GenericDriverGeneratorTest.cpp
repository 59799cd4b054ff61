// Jobs of the example generic-driver printer (product PM12 of family 8430): the one block of six
// standard page-device requests, its media class and tray tables, and the requests the job makes
// when it runs after the printer's resident part.
#include "GeneratorTestBed.h"

#include "printer/Expect.h"
#include "printer/Printer.h"

#include "platform/DevMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

std::string Request(const std::string& entries)
{
    return "\n\tfeaturebegin{<< " + entries + " >> setpagedevice}featurecleanup";
}

// The job's settings with the output paper's media type.
AttributeBytesIndexedList WithMediaType(std::int32_t mediaType, const CXString& ownName = CXString())
{
    AttributeBytesIndexedList media;
    if (ownName.IsEmpty())
        media.SetOptionValue(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(mediaType));
    else
        media.SetNewValueId(FEAT_MEDIA_TYPE, VAL_FIRST_RUN_TIME_VALUE, ownName);
    AttributeBytesIndexedList outputPaper;
    outputPaper.SetCollection(FEAT_MEDIA, media);
    AttributeBytesIndexedList settings;
    settings.SetCollection(FEAT_OUTPUT_PAPER, outputPaper);
    return settings;
}

std::string BlockOf(GeneratorTestBed& bed)
{
    for (const PdlInsertion& record : bed.Queue().GetInsertions()) {
        const std::string text(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
        if (text.find("% *Basic PostScript Commands") != std::string::npos) {
            EXPECT_EQ(record.featureId, FEAT_MS_INTERNAL_PAPER_SIZE);
            EXPECT_EQ(record.section, FeatureCodePoint);
            EXPECT_EQ(record.repeatType, REPEAT_ONCE_PER_CHANGED_GENERATION);
            return text;
        }
    }
    return {};
}

TEST(GenericDriverGenerator, TheBlockOfAWholeJob)
{
    GeneratorTestBed bed;
    bed.InstallExample("generic-driver-pm12");
    auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
    devmode->dmDuplex = 3;  // DMDUP_HORIZONTAL: short edge
    devmode->dmFields |= DM_DUPLEX;
    bed.SetSettings(WithMediaType(VAL_MEDIA_TYPE_CARDSTOCK));
    const std::string stream = bed.PlayDocument(2);

    const std::string block = "\t\t\t\t  \n\t\t\t\t  % *Basic PostScript Commands\n\t\t\t\t  " +
                              Request("/Collate false") + Request("/PageSize [612 792]") +
                              Request("/MediaClass (ThinCardStock)") +
                              Request("/MediaPosition null /TraySwitch true") +
                              Request("/Duplex true /Tumble true") +
                              "\n\tfeaturebegin{<< /ProcessColorModel /DeviceGray>> setpagedevice}featurecleanup" +
                              "\n\n";
    const std::size_t at = stream.find(block);
    ASSERT_NE(at, std::string::npos) << stream;
    EXPECT_GT(at, stream.find("%%BeginSetup"));
    EXPECT_LT(at, stream.find("%%EndSetup"));
    // Nothing resident is called for.
    EXPECT_EQ(stream.find("RRCustomProcs"), std::string::npos);
    EXPECT_EQ(stream.find("talvo$"), std::string::npos);

    EXPECT_PRINTS(stream, 2);
    const printer::RunResult run = printer::RunStream(stream);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"MediaClass", "(ThinCardStock)"}, {"Duplex", "true"}, {"Tumble", "true"},
             {"ProcessColorModel", "/DeviceGray"}, {"TraySwitch", "true"}, {"Collate", "false"}}) {
        const std::vector<printer::Call> calls = run.CallsOf(key);
        ASSERT_FALSE(calls.empty()) << key << "\n" << run.Describe();
        EXPECT_EQ(calls.back().operands.front(), value) << key;
    }
}

TEST(GenericDriverGenerator, MediaClasses)
{
    const struct {
        std::int32_t mediaType;
        const char16_t* ownName;
        std::string request;
    } cases[] = {
        {VAL_UNSPECIFIED, nullptr, "/MediaClass null"},
        {VAL_MEDIA_TYPE_PLAIN, nullptr, "/MediaClass (Paper)"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT, nullptr, "/MediaClass (CardStock)"},
        {VAL_MEDIA_TYPE_EXTRA_HEAVYWEIGHT_PLUS, nullptr, "/MediaClass (ThickCardStock)"},
        {VAL_MEDIA_TYPE_PUNCHED, nullptr, "/MediaClass (Prepunched)"},
        {VAL_MEDIA_TYPE_USER_FIRST, nullptr, "/MediaClass (custom-media-type-1)"},
        {10700, nullptr, "/MediaClass (custom-media-type-51)"},
        {VAL_MEDIA_TYPE_USER_LAST, nullptr, "/MediaClass (custom-media-type-150)"},
        // The printer's own name, as a PostScript string whatever it holds.
        {0, u"Recycled (blue) \\ 80g", "/MediaClass (Recycled \\(blue\\) \\\\ 80g)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        GeneratorTestBed bed;
        bed.InstallExample("generic-driver-pm12");
        bed.SetSettings(c.mediaType == VAL_UNSPECIFIED ? AttributeBytesIndexedList()
                                                       : WithMediaType(c.mediaType, CXString(c.ownName)));
        bed.Generate(CXString(u"user"));
        const std::string block = BlockOf(bed);
        EXPECT_NE(block.find(Request(c.request)), std::string::npos) << block;
    }
}

TEST(GenericDriverGenerator, TrayPositions)
{
    const struct {
        std::int32_t tray;
        std::string request;
    } cases[] = {
        {VAL_TRAY_AUTO_SELECT, "/MediaPosition null /TraySwitch true"},
        {VAL_TRAY_1, "/MediaPosition 0 /TraySwitch false"},
        {VAL_TRAY_3, "/MediaPosition 2 /TraySwitch false"},
        {VAL_TRAY_6, "/MediaPosition 5 /TraySwitch false"},
        // A tray without a position is chosen automatically rather than sent with none.
        {VAL_TRAY_BYPASS, "/MediaPosition null /TraySwitch true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        GeneratorTestBed bed;
        bed.InstallExample("generic-driver-pm12");
        auto* devmode = reinterpret_cast<DEVMODEW*>(bed.Devmode().data());
        devmode->dmDefaultSource = 300;
        devmode->dmFields |= DM_DEFAULTSOURCE;
        bed.SetSettings(AttributeBytesIndexedList());
        std::unique_ptr<GeneratorTestBed::TrayServices> services = bed.MakeTrayServices();
        services->trayOfBin[300] = c.tray;
        bed.Generate(CXString(u"user"), services.get());
        const std::string block = BlockOf(bed);
        EXPECT_NE(block.find(Request(c.request)), std::string::npos) << block;
    }
}

}  // namespace
