// The user-preference data source in real data models, populated as the ticket populates its own:
// the preference values, the passcodes of each passcode mode with the specified state kept, the
// pushes on change notifications, calls in another order, and an example printer's data model over
// two tickets.
#include "TestFiles.h"
#include "TestPrinter.h"

#include "NullApplicationFeatureServices.h"
#include "devmode/XDevmode.h"
#include "features/UserPreferenceVerticalFeature.h"
#include "platform/Kernel.h"
#include "platform/System.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/NotificationBundle.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/OperatingSystem.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace DataModelIds;

namespace {

const char16_t* const kSubKey = u"UserPreferenceVerticalFeature";
const FeatureIdWithContext kSecurePrint{FeatureId(FEAT_SECURE_PRINT_PASSCODE)};
const FeatureIdWithContext kSavedJob{FeatureId(FEAT_SAVED_JOB), FeatureId(FEAT_SAVED_JOB_SETTINGS),
                                     FeatureId(FEAT_SAVED_JOB_PASSCODE)};

const std::string kSecurePrintFeature =
    R"({"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 4, "maxCharacters": 8,
        "supportedCharacters": "0123456789"})";
std::string SavedJobFeature(int minimum, int maximum)
{
    return R"({"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
         {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "list", "items": "collection", "features": [
           {"feature": "FEAT_SAVED_JOB_PASSCODE", "type": "bytes", "minCharacters": )" +
           std::to_string(minimum) + R"(, "maxCharacters": )" + std::to_string(maximum) +
           R"(, "supportedCharacters": "0123456789"}]}]})";
}
std::string Family(const char* family)
{
    return std::string(
               R"({"feature": "FEAT_CONTROLLER_FAMILY", "type": "option", "values": ["VAL_CONTROLLER_FAMILY_LOX",
        "VAL_CONTROLLER_FAMILY_QUARNO", "VAL_CONTROLLER_FAMILY_MO"], "default": ")") +
           family + "\"}";
}
const std::string kMedia =
    R"({"feature": "FEAT_MEDIA", "type": "collection", "features": [{"feature": "FEAT_MEDIA_DISPLAY_UNITS",
        "type": "option", "values": ["VAL_DISPLAY_UNITS_METRIC", "VAL_DISPLAY_UNITS_INCHES"],
        "default": "VAL_DISPLAY_UNITS_INCHES"}]})";
const std::string kPreferenceResets =
    R"({"feature": "FEAT_PREFERENCE_RESETS", "type": "boolean"},
       {"feature": "FEAT_PREFERENCE_CHOICE_2", "type": "option", "values": ["VAL_PREFERENCE_CHOICE_FIRST",
        "VAL_PREFERENCE_CHOICE_SECOND"], "default": "VAL_PREFERENCE_CHOICE_SECOND"})";

std::string Join(std::initializer_list<std::string> parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

// A data model from a data-model file, populated with the source as the ticket's second source, for
// the test printer.
class TicketModel {
public:
    TicketModel(HANDLE printer, const std::filesystem::path& file, UserPreferenceVerticalFeature& source)
    {
        application_.SetPrinterHandle(printer);
        const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
        manager_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path, nullptr, &application_, false, true);
        manager_->PopulateFromSourceData({&source});
    }
    DataModelFeatureServices& Services() { return manager_->GetFeatureServices(); }
    ListOfFeaturesRef Current() { return Services().GetRootListOfFeatures(); }
    ListOfFeaturesRef Defaults() { return Services().GetSettings(SETTINGS_INSTANCE_DEFAULTS); }

private:
    NullApplicationFeatureServices application_;
    std::unique_ptr<DataModelManager> manager_;
};

std::string Text(const ByteBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class UserPreferences : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUserNameOverride("alice"); }
    void TearDown() override { platform::SetUserNameOverride(std::nullopt); }

    std::filesystem::path ModelFile(const std::string& features)
    {
        const std::filesystem::path file = folder_.Path() / ("datamodel" + std::to_string(++files_) + ".json");
        std::ofstream(file, std::ios::binary)
            << "{\"dataModel\": 1, \"features\": [" << features << "], \"constraints\": []}";
        return file;
    }
    // One passcode for all printers.
    void StoreSharedPasscode(const std::u16string& passcode)
    {
        PasscodeRecord entry{0, u"", DataEncrypter::EncryptString(passcode)};
        user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeDatabase",
                                           PasscodeManager::FormatPasscodeDatabase({entry}));
        user_.StoreUserDataLongInRegistry(kSubKey, u"PasscodeManagement", true, 0, false);
    }

    testfiles::TestPrinter printer_;
    XDevmode settings_;
    testfiles::TempFolder folder_{"renps-preferences"};
    int files_ = 0;
    User user_{u"PrinterDriver"};
};

TEST_F(UserPreferences, DeclaresThePreferencesWithTheirStartingValues)
{
    struct Case {
        const char* name;
        const char* family;
        bool resets;
    };
    const Case cases[] = {
        {"Lox, without resets", "VAL_CONTROLLER_FAMILY_LOX", false},
        {"Quarno, with resets", "VAL_CONTROLLER_FAMILY_QUARNO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPreferenceVerticalFeature source(VAL_CONTROLLER_FAMILY_MO, settings_, u"Report");
        TicketModel model(printer_.Handle(),
                          ModelFile(Join({Family(c.family), kMedia, c.resets ? kPreferenceResets : ""})), source);
        const bool lox = std::string(c.family) == "VAL_CONTROLLER_FAMILY_LOX";
        EXPECT_EQ(source.GetControllerFamily(), lox ? VAL_CONTROLLER_FAMILY_LOX : VAL_CONTROLLER_FAMILY_QUARNO);
        EXPECT_EQ(source.IsLoxFamily(), lox);
        EXPECT_EQ(source.GetPasscodeMode(), PASSCODE_MODE_NONE);
        EXPECT_EQ(source.GetJobName(), CXString(u"Report"));

        const ValueId units(OperatingSystem::IsMetricCountry() ? VAL_DISPLAY_UNITS_METRIC : VAL_DISPLAY_UNITS_INCHES);
        for (ListOfFeaturesRef settings : {model.Current(), model.Defaults()}) {
            EXPECT_EQ(settings.GetOptionFeature(FeatureId(FEAT_DISPLAY_UNITS)).GetValue(), units);
            EXPECT_EQ(
                settings
                    .GetOptionFeature(FeatureIdWithContext{FeatureId(FEAT_MEDIA), FeatureId(FEAT_MEDIA_DISPLAY_UNITS)})
                    .GetValue(),
                units);
            EXPECT_EQ(settings.GetOptionFeature(FeatureId(FEAT_POSTSCRIPT_PASSTHROUGH)).GetValue(),
                      ValueId(VAL_POSTSCRIPT_PASSTHROUGH_ON));
            EXPECT_EQ(settings.GetOptionFeature(FeatureId(FEAT_PREFERENCE_MODE)).GetValue(),
                      ValueId(VAL_PREFERENCE_MODE_SECOND));
            for (int feature : {FEAT_USE_PDEV_JOB_NAME, FEAT_SENDER_IS_USER, FEAT_RECIPIENT_IS_USER})
                EXPECT_TRUE(settings.GetBooleanFeature(FeatureId(feature)).GetValue()) << feature;
            EXPECT_EQ(settings.GetStringFeature(FeatureId(FEAT_PREFERENCE_TEXT)).GetValue(), CXString());
            EXPECT_EQ(settings.GetIntegerFeature(FeatureId(FEAT_PREFERENCE_COUNT)).GetValue(), 5);
        }
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        ASSERT_TRUE(model.Current().GetIntegerFeature(FeatureId(FEAT_PREFERENCE_COUNT)).GetRange(minimum, maximum));
        EXPECT_EQ(minimum, 1);
        EXPECT_EQ(maximum, 1200);
        EXPECT_EQ(
            model.Services().GetFeatureValues(FeatureIdWithContext{FeatureId(FEAT_PREFERENCE_CHOICE)}).GetValues(),
            (std::vector<ValueId>{ValueId(VAL_PREFERENCE_CHOICE_FIRST), ValueId(VAL_PREFERENCE_CHOICE_SECOND)}));
        EXPECT_TRUE(
            model.Services().IsFeatureSupported(FeatureIdWithContext{FeatureId(FEAT_PREFERENCE_TEXT_2)}, false));

        // The Lox family's three preferences exist for it alone, false.
        for (int feature : {FEAT_LOX_PREFERENCE_1, FEAT_LOX_PREFERENCE_2, FEAT_LOX_PREFERENCE_3}) {
            EXPECT_EQ(model.Services().IsFeatureSupported(FeatureIdWithContext{FeatureId(feature)}, false), lox);
            if (lox) {
                EXPECT_FALSE(model.Current().GetBooleanFeature(FeatureId(feature)).GetValue());
            }
        }
        // The switches start false; the flags true, or false where the model resets the preferences.
        const ListOfFeaturesRef current = model.Current();
        for (int feature = FEAT_PREFERENCE_SWITCH_1; feature <= FEAT_PREFERENCE_SWITCH_11; ++feature)
            EXPECT_FALSE(current.GetBooleanFeature(FeatureId(feature)).GetValue()) << feature;
        EXPECT_EQ(current.GetOptionFeature(FeatureId(FEAT_PREFERENCE_CHOICE)).GetValue(),
                  ValueId(VAL_PREFERENCE_CHOICE_FIRST));
        for (int feature : {FEAT_PREFERENCE_FLAG_1, FEAT_PREFERENCE_FLAG_2}) {
            EXPECT_EQ(current.GetBooleanFeature(FeatureId(feature)).GetValue(), !c.resets) << feature;
            EXPECT_TRUE(model.Defaults().GetBooleanFeature(FeatureId(feature)).GetValue()) << feature;
        }
        if (c.resets) {
            EXPECT_EQ(current.GetOptionFeature(FeatureId(FEAT_PREFERENCE_CHOICE_2)).GetValue(),
                      ValueId(VAL_PREFERENCE_CHOICE_FIRST));
        }
    }
}

TEST_F(UserPreferences, EachPasscodeModeSetsItsPasscodes)
{
    struct Case {
        const char* name;
        std::string features;
        int mode;
        std::string securePrint;  // in 638 after the population
        std::string savedJob;     // in 202 > 203 > 640, current and default settings
    };
    const Case cases[] = {
        {"neither passcode", "", PASSCODE_MODE_NONE, "", ""},
        {"secure print only", kSecurePrintFeature, PASSCODE_MODE_SECURE_PRINT, "1234", ""},
        {"saved job only, its own rules", SavedJobFeature(4, 8), PASSCODE_MODE_SAVED_JOB, "", "1234"},
        {"both with the same rules: the secure-print passcode in both",
         kSecurePrintFeature + ", " + SavedJobFeature(4, 8), PASSCODE_MODE_BOTH_SAME_RULES, "1234", "1234"},
        {"both with rules of their own: each by its own", kSecurePrintFeature + ", " + SavedJobFeature(5, 8),
         PASSCODE_MODE_BOTH_OWN_RULES, "1234", ""},
    };
    StoreSharedPasscode(u"1234");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPreferenceVerticalFeature source(VAL_CONTROLLER_FAMILY_LOX, settings_, u"");
        TicketModel model(printer_.Handle(), ModelFile(Join({Family("VAL_CONTROLLER_FAMILY_LOX"), c.features})),
                          source);
        EXPECT_EQ(source.GetPasscodeMode(), c.mode);
        EXPECT_EQ(source.GetSecurePrintPasscode().ToUtf8(), c.securePrint);
        EXPECT_EQ(source.GetSavedJobPasscode().ToUtf8(), c.savedJob);
        const BytesFeatureRef securePrint = model.Current().GetBytesFeature(kSecurePrint);
        EXPECT_EQ(Text(securePrint.GetValue()), c.securePrint);
        if (securePrint.IsSupported()) {
            EXPECT_FALSE(securePrint.IsSpecified()) << "the passcode leaves 638 as unspecified as it was";
        }
        EXPECT_EQ(Text(model.Current().GetBytesFeature(kSavedJob).GetValue()), c.savedJob);
        EXPECT_EQ(Text(model.Defaults().GetBytesFeature(kSavedJob).GetValue()), c.savedJob);
    }
}

TEST_F(UserPreferences, ASpecifiedSecurePrintPasscodeStaysSpecified)
{
    StoreSharedPasscode(u"1234");
    UserPreferenceVerticalFeature source(VAL_CONTROLLER_FAMILY_LOX, settings_, u"");
    TicketModel model(printer_.Handle(), ModelFile(Join({Family("VAL_CONTROLLER_FAMILY_LOX"), kSecurePrintFeature})),
                      source);
    // The job's own choice has made 638 specified before the source attaches again.
    const BytesFeatureRef securePrint = model.Current().GetBytesFeature(kSecurePrint);
    EXPECT_EQ(Text(securePrint.GetValue()), "1234");
    securePrint.SetIsSpecified(true);
    source.AttachSettingsServices(model.Services());
    EXPECT_TRUE(securePrint.IsSpecified());
    EXPECT_EQ(Text(securePrint.GetValue()), "1234");
}

TEST_F(UserPreferences, ChangesFillInEachUnchosenPasscodeOnceAndFollowTheFamily)
{
    StoreSharedPasscode(u"12345");
    UserPreferenceVerticalFeature source(VAL_CONTROLLER_FAMILY_LOX, settings_, u"");
    TicketModel model(
        printer_.Handle(),
        ModelFile(Join({Family("VAL_CONTROLLER_FAMILY_LOX"), kSecurePrintFeature, SavedJobFeature(5, 8)})), source);
    EXPECT_EQ(source.GetPasscodeMode(), PASSCODE_MODE_BOTH_OWN_RULES);

    // The ticket's own passcode, set in its mass set, is the job's: it stays.
    const BytesFeatureRef securePrint = model.Current().GetBytesFeature(kSecurePrint);
    model.Services().BeginMassSet();
    securePrint.SetValue(ByteBuffer("sealed", 6));
    model.Services().EndMassSet();
    EXPECT_EQ(Text(securePrint.GetValue()), "sealed");
    // The first change that leaves no chosen passcode has the stored one pushed; a later one not.
    securePrint.SetIsSpecified(false);
    EXPECT_EQ(Text(securePrint.GetValue()), "12345");
    EXPECT_FALSE(securePrint.IsSpecified());
    securePrint.SetValue(ByteBuffer("999999", 6), false);
    EXPECT_EQ(Text(securePrint.GetValue()), "999999");

    const BytesFeatureRef savedJob = model.Current().GetBytesFeature(kSavedJob);
    savedJob.SetValue(ByteBuffer("77777", 5));
    EXPECT_EQ(Text(savedJob.GetValue()), "77777");
    savedJob.SetIsSpecified(false);
    EXPECT_EQ(Text(savedJob.GetValue()), "12345");
    savedJob.SetValue(ByteBuffer("77777", 5), false);
    EXPECT_EQ(Text(savedJob.GetValue()), "77777");

    const OptionFeatureRef family = model.Current().GetOptionFeature(FeatureId(FEAT_CONTROLLER_FAMILY));
    family.SetValue(ValueId(VAL_CONTROLLER_FAMILY_MO));
    EXPECT_EQ(source.GetControllerFamily(), VAL_CONTROLLER_FAMILY_MO);
    EXPECT_TRUE(source.IsLoxFamily()) << "the Lox flag is the integration's";
    family.SetValue(ValueId(VAL_CONTROLLER_FAMILY_MO));
    EXPECT_EQ(source.GetControllerFamily(), VAL_CONTROLLER_FAMILY_MO);
}

TEST_F(UserPreferences, CallsInAnotherOrderTouchNothingThatIsNotThere)
{
    StoreSharedPasscode(u"1234");
    UserPreferenceVerticalFeature early(VAL_CONTROLLER_FAMILY_LOX, settings_, u"");
    // A change before any settings services: there is no passcode database to ask.
    NotificationBundle bundle;
    bundle.Add(std::make_shared<FeatureChangeNotification>(SETTINGS_INSTANCE_CURRENT, CHANGE_FEATURE_VALUE,
                                                           kSecurePrint, kSecurePrint, PRIORITY_FEATURE_DEFAULTS));
    early.HandleNotificationBundle(bundle);
    EXPECT_EQ(early.GetPasscodeManager(), nullptr);
    early.ApplyPasscodeRules();
    early.PushBooleanAndOptionValues();
    EXPECT_EQ(early.GetPasscodeMode(), PASSCODE_MODE_UNKNOWN);

    // Settings services without an integration before: the passcodes still reach the current settings.
    UserPreferenceVerticalFeature populated(VAL_CONTROLLER_FAMILY_LOX, settings_, u"");
    TicketModel model(printer_.Handle(), ModelFile(Join({kSecurePrintFeature, SavedJobFeature(4, 8)})), populated);
    early.AttachSettingsServices(model.Services());
    EXPECT_EQ(early.GetPasscodeMode(), PASSCODE_MODE_BOTH_SAME_RULES);
    EXPECT_EQ(early.GetSavedJobPasscode(), CXString(u"1234"));
    early.HandleNotificationBundle(bundle);
    EXPECT_EQ(Text(model.Current().GetBytesFeature(kSecurePrint).GetValue()), "1234");
}

// An example printer's data model, as a ticket builds it: the passcode an older driver version
// left is moved at the first ticket and served to the next from the database; another user gets
// none.
TEST_F(UserPreferences, AnExamplePrintersTicketsGetTheUsersPasscode)
{
    const std::filesystem::path examples = std::filesystem::path(RENPS_SOURCE_DIR) / "examples";
    const std::filesystem::path driver = folder_.Path() / "driver";
    std::filesystem::create_directories(driver);
    std::filesystem::copy_file(examples / "datamodels" / "base.json", driver / "TALVO_DMBASE.json");
    std::filesystem::copy_file(examples / "printers" / "family-8432-basic" / "datamodel.json",
                               driver / "datamodel.json");
    user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeQu", DataEncrypter::EncryptString(u"24680"));

    const auto ticket = [&](const char* expected) {
        UserPreferenceVerticalFeature source(VAL_CONTROLLER_FAMILY_QUARNO, settings_, u"Report");
        TicketModel model(printer_.Handle(), driver / "datamodel.json", source);
        EXPECT_EQ(source.GetControllerFamily(), VAL_CONTROLLER_FAMILY_QUARNO);
        EXPECT_EQ(Text(model.Current().GetBytesFeature(kSecurePrint).GetValue()), expected);
        EXPECT_EQ(model.Current().GetOptionFeature(FeatureId(FEAT_POSTSCRIPT_PASSTHROUGH)).GetValue(),
                  ValueId(VAL_POSTSCRIPT_PASSTHROUGH_ON));
    };
    ticket("24680");
    user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeQu", ByteBuffer());
    ticket("24680");
    platform::SetUserNameOverride("bob");
    ticket("");
}

}  // namespace
