// The job's accounting data from the PDEV or the device settings, and when the job's own values
// apply.
#include "jobsettings/JobAccounting.h"

#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "TestPrinter.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace DataModelIds;

namespace {

class ListedSettings : public XDevmode {
public:
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList() override { return list; }
    AttributeBytesIndexedList list;
};

struct Outcome {
    bool on = false;
    int mode = 0;
    std::string userId, accountId;
    int accountType = 0;
    std::string text;
    std::string first, second;  // the masked texts, decrypted; "untouched" when left as passed
};

class JobAccounting : public ::testing::Test {
protected:
    // The device settings' accounting collection; absent options are left out.
    void Device(std::optional<int> mode, std::optional<int> kind, const std::function<void(AttributeBytesIndexedList&)>& more = {})
    {
        AttributeBytesIndexedList collection;
        if (mode)
            collection.SetOptionValue(FEAT_ACCOUNTING_MODE, static_cast<tagValueEnum>(*mode));
        if (kind)
            collection.SetOptionValue(FEAT_ACCOUNTING_KIND, static_cast<tagValueEnum>(*kind));
        collection.SetStringValue(FEAT_ACCOUNTING_USER_ID, u"device-user");
        collection.SetStringValue(FEAT_ACCOUNTING_ACCOUNT_ID, u"device-account");
        collection.SetOptionValue(FEAT_ACCOUNTING_ACCOUNT_TYPE, VAL_ACCOUNT_TYPE_GROUP);
        collection.SetStringValue(FEAT_ACCOUNTING_TEXT, u"device-text");
        collection.SetStringValue(FEAT_ACCOUNTING_SECOND_TEXT, u"device-second");
        collection.SetStringValue(FEAT_ACCOUNTING_THIRD_TEXT, u"device-third");
        if (more)
            more(collection);
        AttributeBytesIndexedList settings;
        settings.SetCollection(FEAT_DEVICE_SETTINGS, collection);
        Printer device(printer_.Handle());
        DeviceSettingsManager(device).StoreDeviceSettings(settings);
    }

    void PdevValues()
    {
        pdev_.SetTextProperty(PDEVPROP_ACCOUNTING_USER_ID, u"pdev-user");
        pdev_.SetTextProperty(PDEVPROP_ACCOUNTING_ACCOUNT_ID, u"pdev-account");
        pdev_.SetTextProperty(PDEVPROP_ACCOUNTING_TEXT_1, u"pdev-text");
        pdev_.SetTextProperty(PDEVPROP_ACCOUNTING_TEXT_2, u"pdev-second");
        pdev_.SetTextProperty(PDEVPROP_ACCOUNTING_TEXT_3, u"pdev-third");
        pdev_.SetDwordProperty(PDEVPROP_ACCOUNT_TYPE, 1);
    }

    Outcome Get()
    {
        Outcome outcome;
        CXString userId = u"before";
        CXString accountId = u"before";
        CXString text = u"before";
        const ByteBuffer untouched = ByteBuffer::createFromStringValue(u"untouched");
        ByteBuffer first = untouched;
        ByteBuffer second = untouched;
        outcome.on = GetJobAccountingData(printer_.Handle(), nullptr, pdev_, settings_, outcome.mode, userId, accountId,
                                          outcome.accountType, text, first, second);
        outcome.userId = userId.ToUtf8();
        outcome.accountId = accountId.ToUtf8();
        outcome.text = text.ToUtf8();
        const auto read = [&](const ByteBuffer& masked) {
            if (masked == untouched)
                return std::string("untouched");
            return DataEncrypter::DecryptStringWithTalvoSimple1(masked.getAsStringValueFromAnsiBuffer()).ToUtf8();
        };
        outcome.first = read(first);
        outcome.second = read(second);
        return outcome;
    }

    testfiles::TestPrinter printer_;
    XOemPdev pdev_;
    ListedSettings settings_;
};

TEST_F(JobAccounting, OffAnswersFalseAndEmptiesTheIds)
{
    struct Case {
        const char* name;
        std::optional<int> mode, kind;
    } cases[] = {
        {"mode off", VAL_ACCOUNTING_OFF, VAL_ACCOUNTING_KIND_ALL},
        {"no mode", std::nullopt, VAL_ACCOUNTING_KIND_ALL},
        {"no kind", VAL_ACCOUNTING_USER, std::nullopt},
        {"through the PDEV without its word", VAL_ACCOUNTING_THROUGH_PDEV, VAL_ACCOUNTING_KIND_ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device(c.mode, c.kind);
        const Outcome outcome = Get();
        EXPECT_FALSE(outcome.on);
        EXPECT_EQ(outcome.mode, VAL_UNSPECIFIED);
        EXPECT_EQ(outcome.userId, "");
        EXPECT_EQ(outcome.accountId, "");
        EXPECT_EQ(outcome.accountType, VAL_UNSPECIFIED);
        EXPECT_EQ(outcome.text, "before");
        EXPECT_EQ(outcome.first, "untouched");
    }
    // The PDEV's word of 1 keeps it off too.
    pdev_.SetDwordProperty(PDEVPROP_ACCOUNTING_OFF, 1);
    EXPECT_FALSE(Get().on);
}

TEST_F(JobAccounting, ThroughThePdevTheApplicationsValues)
{
    Device(VAL_ACCOUNTING_THROUGH_PDEV, VAL_ACCOUNTING_KIND_ALL, [](AttributeBytesIndexedList& c) {
        c.SetOptionValue(FEAT_ACCOUNTING_SECOND_TEXT_MASK, VAL_ENCRYPTED);
        c.SetOptionValue(FEAT_ACCOUNTING_THIRD_TEXT_MASK, VAL_ENCRYPTED);
    });
    PdevValues();
    pdev_.SetDwordProperty(PDEVPROP_ACCOUNTING_OFF, 0);
    Outcome outcome = Get();
    EXPECT_TRUE(outcome.on);
    EXPECT_EQ(outcome.mode, VAL_ACCOUNTING_THROUGH_PDEV);
    EXPECT_EQ(outcome.userId, "pdev-user");
    EXPECT_EQ(outcome.accountId, "pdev-account");
    EXPECT_EQ(outcome.accountType, VAL_ACCOUNT_TYPE_GENERAL);
    EXPECT_EQ(outcome.text, "pdev-text");
    EXPECT_EQ(outcome.first, "pdev-second");
    EXPECT_EQ(outcome.second, "pdev-third");

    const struct {
        std::int32_t property;
        int expected;
    } types[] = {{0, VAL_ACCOUNT_TYPE_ACCOUNT_ID}, {2, VAL_ACCOUNT_TYPE_GROUP}, {3, VAL_UNSPECIFIED}};
    for (const auto& type : types) {
        SCOPED_TRACE(type.property);
        pdev_.SetDwordProperty(PDEVPROP_ACCOUNT_TYPE, type.property);
        EXPECT_EQ(Get().accountType, type.expected);
    }
}

TEST_F(JobAccounting, TheDeviceSettingsWhenTheJobsValuesDoNotApply)
{
    // Colour accounting of a black-and-white job in another mode: the device's values, no account type.
    Device(VAL_ACCOUNTING_USER, VAL_ACCOUNTING_KIND_COLOR, [](AttributeBytesIndexedList& c) {
        c.SetOptionValue(FEAT_ACCOUNTING_SECOND_TEXT_MASK, VAL_ENCRYPTED);
    });
    PdevValues();
    settings_.list.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
    Outcome outcome = Get();
    EXPECT_TRUE(outcome.on);
    EXPECT_EQ(outcome.mode, VAL_ACCOUNTING_USER);
    EXPECT_EQ(outcome.userId, "device-user");
    EXPECT_EQ(outcome.accountId, "device-account");
    EXPECT_EQ(outcome.accountType, VAL_UNSPECIFIED);
    EXPECT_EQ(outcome.text, "device-text");
    EXPECT_EQ(outcome.first, "device-second");
    EXPECT_EQ(outcome.second, "untouched");  // not masked: not returned

    // A run-time account name comes before the account id.
    Device(VAL_ACCOUNTING_USER, VAL_ACCOUNTING_KIND_COLOR, [](AttributeBytesIndexedList& c) {
        c.SetNewValueId(FEAT_ACCOUNTING_ACCOUNT_NAME, static_cast<tagValueEnum>(11300), u"Marketing");
    });
    EXPECT_EQ(Get().accountId, "Marketing");
}

TEST_F(JobAccounting, TheLoginPlaceholderBecomesTheWindowsUserName)
{
    Device(VAL_ACCOUNTING_USER, VAL_ACCOUNTING_KIND_FAX, [](AttributeBytesIndexedList& c) {
        c.SetStringValue(FEAT_ACCOUNTING_USER_ID, u"%USERNAME%");
    });
    EXPECT_EQ(Get().userId, User(u"PrinterDriver").GetUserNameW().ToUtf8());
}

TEST(AccountingApplicable, ByKindColourAndFax)
{
    struct Case {
        int kind;
        bool mono, blackAndWhite, fax, expected;
    } cases[] = {
        {VAL_ACCOUNTING_KIND_ALL, true, false, false, true},
        {VAL_ACCOUNTING_KIND_COLOR, false, false, false, true},
        {VAL_ACCOUNTING_KIND_COLOR, true, false, false, false},
        {VAL_ACCOUNTING_KIND_COLOR, false, true, false, false},
        {VAL_ACCOUNTING_KIND_FAX, false, false, false, false},
        {VAL_ACCOUNTING_KIND_FAX, false, false, true, true},
        {VAL_ACCOUNTING_KIND_COLOR_AND_FAX, false, false, false, true},
        {VAL_ACCOUNTING_KIND_COLOR_AND_FAX, true, false, false, false},
        {VAL_ACCOUNTING_KIND_COLOR_AND_FAX, true, false, true, true},
        {VAL_UNSPECIFIED, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.mono ? " mono" : "") + (c.blackAndWhite ? " b/w" : "") +
                     (c.fax ? " fax" : ""));
        AttributeBytesIndexedList device;
        device.SetOptionValue(FEAT_ACCOUNTING_KIND, static_cast<tagValueEnum>(c.kind));
        ListedSettings job;
        if (c.mono)
            job.list.SetOptionValue(FEAT_COLOR_MODE, VAL_COLOR_MODE_MONOCHROME);
        if (c.blackAndWhite)
            job.list.SetOptionValue(FEAT_CUSTOM_COLOR_CORRECTION, VAL_COLOR_BLACK_AND_WHITE);
        if (c.fax)
            job.list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
        EXPECT_EQ(IsAccountingApplicable(device, job), c.expected);
    }
}

}  // namespace
