// The passcode database over real data models and the per-user values of a fresh state folder: the
// rules of handing out, the moving of older values (never over a stored passcode), damaged values,
// another user, and sixteen processes storing at once.
#include "passcodes/PasscodeManager.h"

#include "NullApplicationFeatureServices.h"
#include "TestFiles.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"
#include "platform/State.h"
#include "platform/System.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/User.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace DataModelIds;

namespace {

const char16_t* const kSubKey = u"UserPreferenceVerticalFeature";

// Secure-print passcodes of 4 to 8 digits, saved-job passcodes of 5 to 16 hexadecimal digits.
const std::string kPasscodeFeatures =
    R"({"feature": "FEAT_SECURE_PRINT_PASSCODE", "type": "bytes", "minCharacters": 4, "maxCharacters": 8,
        "supportedCharacters": "0123456789"},
       {"feature": "FEAT_SAVED_JOB", "type": "collection", "features": [
         {"feature": "FEAT_SAVED_JOB_SETTINGS", "type": "list", "items": "collection", "features": [
           {"feature": "FEAT_SAVED_JOB_PASSCODE", "type": "bytes", "minCharacters": 5, "maxCharacters": 16,
            "supportedCharacters": "0123456789ABCDEF"}]}]})";
// A product whose passcodes have exactly six characters.
const std::string kSixCharacterProduct =
    R"(, {"feature": "FEAT_PRODUCT_CODE", "type": "string", "default": "PM24"},
       {"feature": "FEAT_SIX_CHARACTER_PASSCODE", "type": "boolean", "default": true})";

// A data model over the printer, made as the ticket makes one: the printer is the application
// services' handle.
class PrinterModel {
public:
    PrinterModel(HANDLE printer, const std::string& features)
    {
        application_.SetPrinterHandle(printer);
        const std::filesystem::path file = folder_.Path() / "datamodel.json";
        std::ofstream(file, std::ios::binary)
            << "{\"dataModel\": 1, \"features\": [" << features << "], \"constraints\": []}";
        const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
        manager_ = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path, nullptr, &application_, false, true);
        manager_->PopulateFromSourceData({});
    }
    DataModelFeatureServices& Services() { return manager_->GetFeatureServices(); }

private:
    testfiles::TempFolder folder_{"renps-passcode-model"};
    NullApplicationFeatureServices application_;
    std::unique_ptr<DataModelManager> manager_;
};

// A stored entry with its passcode in plain text, for the tables.
struct Entry {
    std::int32_t index;
    std::u16string label;
    std::u16string passcode;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << entry.index << ", \"" << CXString(entry.label).ToUtf8() << "\", \""
               << CXString(entry.passcode).ToUtf8() << "\"}";
}

std::vector<PasscodeRecord> Encrypted(const std::vector<Entry>& entries)
{
    std::vector<PasscodeRecord> records;
    for (const Entry& entry : entries)
        records.push_back({entry.index, entry.label, DataEncrypter::EncryptString(entry.passcode)});
    return records;
}

std::vector<Entry> Plain(const std::vector<PasscodeRecord>& records)
{
    std::vector<Entry> entries;
    for (const PasscodeRecord& record : records) {
        std::u16string passcode;
        try {
            passcode = DataEncrypter::DecryptString(record.encryptedPasscode).str();
        } catch (const TalvoException&) {
            passcode = u"<undecryptable>";
        }
        entries.push_back({record.index, record.label.str(), passcode});
    }
    return entries;
}

class PasscodeStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetStateDirectory(state_.String());
        platform::SetUserNameOverride("alice");
        office_ = AddPrinter(u"Office");
    }
    void TearDown() override
    {
        for (HANDLE printer : printers_)
            ClosePrinter(printer);
        platform::SetUserNameOverride(std::nullopt);
        platform::SetStateDirectory("");
    }

    HANDLE AddPrinter(const std::u16string& name)
    {
        platform::PrinterInstallation installation;
        installation.name = name;
        installation.port = u"FILE:";
        installation.driverName = u"Example PS";
        platform::InstallPrinter(installation);
        std::u16string opened = name;
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(opened.data(), &handle, nullptr));
        printers_.push_back(handle);
        return handle;
    }

    void StoreDatabase(const std::vector<Entry>& entries)
    {
        user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeDatabase",
                                           PasscodeManager::FormatPasscodeDatabase(Encrypted(entries)));
    }
    std::optional<std::vector<Entry>> StoredDatabase() const
    {
        try {
            return Plain(PasscodeManager::ParsePasscodeDatabase(
                user_.GetUserDataBytesFromRegistry(kSubKey, u"PasscodeDatabase")));
        } catch (const ExceptionRegistryRequest&) {
            return std::nullopt;
        }
    }
    void StoreLong(const char16_t* subKey, const char16_t* name, LONG value)
    {
        ASSERT_TRUE(user_.StoreUserDataLongInRegistry(subKey, name, true, value, false));
    }
    LONG StoredLong(const char16_t* subKey, const char16_t* name) const
    {
        return user_.GetUserDataLongFromRegistry(subKey, name, -99, false);
    }
    void StoreLegacy(const char16_t* name, const std::u16string& passcode)
    {
        user_.StoreUserDataBytesInRegistry(kSubKey, name, DataEncrypter::EncryptString(passcode));
    }

    testfiles::TempFolder state_{"renps-passcodes"};
    User user_{u"PrinterDriver"};
    std::vector<HANDLE> printers_;
    HANDLE office_ = nullptr;
};

TEST_F(PasscodeStore, HandsOutAndMovesPasscodesByTheRules)
{
    constexpr LONG kAbsent = -99;
    struct Case {
        const char* name;
        std::vector<Entry> database;
        LONG management;   // kAbsent: not stored
        LONG officeIndex;  // kAbsent: not stored
        LONG nextIndex;    // kAbsent: not stored
        std::map<std::u16string, std::u16string> legacy;
        bool sixCharacters;
        int feature;
        int family;
        // What is answered and stored after.
        std::u16string passcode;
        int state;
        std::optional<std::vector<Entry>> databaseAfter;  // nullopt: no value stored
        LONG managementAfter;
        LONG officeIndexAfter;
        LONG nextIndexAfter;
    };
    const std::vector<Entry> shared{{0, u"", u"1234"}};
    // clang-format off
    const Case cases[] = {
        {"nothing stored and nothing older", {}, kAbsent, kAbsent, kAbsent, {}, false, FEAT_SECURE_PRINT_PASSCODE,
         VAL_CONTROLLER_FAMILY_LOX, u"", PASSCODE_STATE_NO_LEGACY, std::nullopt, kAbsent, kAbsent, kAbsent},
        {"one passcode for all printers, printer without an index", shared, 0, kAbsent, kAbsent,
         {{u"PasscodeLox", u"9999"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"1234",
         PASSCODE_STATE_SHARED, shared, 0, kAbsent, kAbsent},
        {"the printer's own entry", {{0, u"", u"1234"}, {3, u"Desk", u"5678"}}, 1, 3, 4, {}, false,
         FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"5678", PASSCODE_STATE_PER_PRINTER,
         std::vector<Entry>{{0, u"", u"1234"}, {3, u"Desk", u"5678"}}, 1, 3, 4},
        {"an index that names no entry, with an older value", shared, 1, 7, kAbsent, {{u"PasscodeLox", u"4321"}},
         false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"", PASSCODE_STATE_PER_PRINTER, shared, 1, 7,
         kAbsent},
        {"moved into the shared entry, management not decided", {}, kAbsent, kAbsent, kAbsent,
         {{u"PasscodeLox", u"4321"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"4321",
         PASSCODE_STATE_SHARED, std::vector<Entry>{{0, u"", u"4321"}}, 0, 0, kAbsent},
        {"moved into a printer's entry, first index", {{0, u"", u"1111"}}, 1, kAbsent, kAbsent,
         {{u"PasscodeLox", u"4321"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"4321",
         PASSCODE_STATE_PER_PRINTER, std::vector<Entry>{{0, u"Passcode 0", u"1111"}, {1, u"Passcode 1", u"4321"}}, 1,
         1, 2},
        {"moved into a printer's entry, stored next index", {{0, u"Home", u"1111"}}, 1, kAbsent, 5,
         {{u"PasscodeLox", u"4321"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"4321",
         PASSCODE_STATE_PER_PRINTER, std::vector<Entry>{{0, u"Home", u"1111"}, {5, u"Passcode 5", u"4321"}}, 1, 5,
         6},
        {"saved job: the family's saved-job value first", {}, kAbsent, kAbsent, kAbsent,
         {{u"SavedJobPasscodeLox", u"ABCDE"}, {u"PasscodeLox", u"12345"}}, false, FEAT_SAVED_JOB_PASSCODE,
         VAL_CONTROLLER_FAMILY_LOX, u"ABCDE", PASSCODE_STATE_SHARED, std::vector<Entry>{{0, u"", u"ABCDE"}}, 0, 0,
         kAbsent},
        {"saved job: without a saved-job value the general one", {}, kAbsent, kAbsent, kAbsent,
         {{u"PasscodeLox", u"12345"}}, false, FEAT_SAVED_JOB_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"12345",
         PASSCODE_STATE_SHARED, std::vector<Entry>{{0, u"", u"12345"}}, 0, 0, kAbsent},
        {"secure print never reads the saved-job value", {}, kAbsent, kAbsent, kAbsent,
         {{u"SavedJobPasscodeLox", u"12345"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"",
         PASSCODE_STATE_NO_LEGACY, std::nullopt, kAbsent, kAbsent, kAbsent},
        {"an older value that fails the rules stays where it is", {}, kAbsent, kAbsent, kAbsent,
         {{u"PasscodeLox", u"12"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"",
         PASSCODE_STATE_NO_LEGACY, std::nullopt, kAbsent, kAbsent, kAbsent},
        {"Corvalen B reads Corvalen's values", {}, kAbsent, kAbsent, kAbsent, {{u"PasscodeCorv", u"2468"}}, false,
         FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_CORVALEN_B, u"2468", PASSCODE_STATE_SHARED,
         std::vector<Entry>{{0, u"", u"2468"}}, 0, 0, kAbsent},
        {"another family's value is not this family's", {}, kAbsent, kAbsent, kAbsent, {{u"PasscodeMo", u"2468"}},
         false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"", PASSCODE_STATE_NO_LEGACY, std::nullopt,
         kAbsent, kAbsent, kAbsent},
        {"a family without older values", {}, kAbsent, kAbsent, kAbsent, {{u"PasscodeLox", u"2468"}}, false,
         FEAT_SECURE_PRINT_PASSCODE, VAL_UNSPECIFIED, u"", PASSCODE_STATE_NO_LEGACY, std::nullopt, kAbsent, kAbsent,
         kAbsent},
        {"a stored passcode no longer valid for the product", shared, 0, 0, kAbsent, {}, true,
         FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"", PASSCODE_STATE_SHARED, shared, 0, 0, kAbsent},
        // The shared passcode is the user's; an older value never replaces it.
        {"a shared passcode invalid here keeps its place before an older value", shared, 0, kAbsent, kAbsent,
         {{u"PasscodeLox", u"654321"}}, true, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"",
         PASSCODE_STATE_SHARED, shared, 0, kAbsent, kAbsent},
        {"entries with management not decided are not replaced", shared, kAbsent, kAbsent, kAbsent,
         {{u"PasscodeLox", u"4321"}}, false, FEAT_SECURE_PRINT_PASSCODE, VAL_CONTROLLER_FAMILY_LOX, u"",
         PASSCODE_STATE_UNDECIDED, shared, kAbsent, kAbsent, kAbsent},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder state("renps-passcode-case");
        platform::SetStateDirectory(state.String());
        HANDLE printer = AddPrinter(u"Office");
        if (!c.database.empty())
            StoreDatabase(c.database);
        if (c.management != kAbsent)
            StoreLong(kSubKey, u"PasscodeManagement", c.management);
        if (c.officeIndex != kAbsent)
            StoreLong(u"Office", u"PasscodeDatabaseIndex", c.officeIndex);
        if (c.nextIndex != kAbsent)
            StoreLong(kSubKey, u"PasscodeNextAvailableIndex", c.nextIndex);
        for (const auto& [name, passcode] : c.legacy)
            StoreLegacy(name.c_str(), passcode);

        PrinterModel model(printer, kPasscodeFeatures + (c.sixCharacters ? kSixCharacterProduct : ""));
        PasscodeManager manager(model.Services());
        EXPECT_EQ(manager.GetPrinterName(), CXString(u"Office"));
        EXPECT_EQ(manager.GetPasscode(c.feature, c.family).str(), c.passcode);
        EXPECT_EQ(manager.GetManagementState(), c.state);
        EXPECT_EQ(StoredDatabase(), c.databaseAfter);
        EXPECT_EQ(StoredLong(kSubKey, u"PasscodeManagement"), c.managementAfter);
        EXPECT_EQ(StoredLong(u"Office", u"PasscodeDatabaseIndex"), c.officeIndexAfter);
        EXPECT_EQ(StoredLong(kSubKey, u"PasscodeNextAvailableIndex"), c.nextIndexAfter);
        // Older values are read, never written.
        for (const auto& [name, passcode] : c.legacy)
            EXPECT_EQ(DataEncrypter::DecryptString(user_.GetUserDataBytesFromRegistry(kSubKey, name)).str(), passcode);
        ClosePrinter(printer);
        printers_.pop_back();
    }
    platform::SetStateDirectory(state_.String());
}

TEST_F(PasscodeStore, LooksForOlderValuesOncePerObject)
{
    PrinterModel model(office_, kPasscodeFeatures);
    PasscodeManager manager(model.Services());
    EXPECT_EQ(manager.GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString());
    EXPECT_EQ(manager.GetManagementState(), PASSCODE_STATE_NO_LEGACY);
    StoreLegacy(u"PasscodeLox", u"4321");
    EXPECT_EQ(manager.GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString());
    // The next ticket's manager reads the stored values afresh.
    PasscodeManager next(model.Services());
    EXPECT_EQ(next.GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"4321"));
}

TEST_F(PasscodeStore, MovedPasscodesServeLaterJobsOfTheUserOnly)
{
    StoreLegacy(u"PasscodeLox", u"4321");
    PrinterModel model(office_, kPasscodeFeatures);
    EXPECT_EQ(PasscodeManager(model.Services()).GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"4321"));
    user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeLox", ByteBuffer());
    EXPECT_EQ(PasscodeManager(model.Services()).GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"4321"));
    // Another printer of the user's shares the one passcode.
    PrinterModel desk(AddPrinter(u"Desk"), kPasscodeFeatures);
    EXPECT_EQ(PasscodeManager(desk.Services()).GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"4321"));

    platform::SetUserNameOverride("bob");
    PasscodeManager bobs(model.Services());
    EXPECT_TRUE(bobs.GetEntries().empty());
    EXPECT_EQ(bobs.GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString());
}

TEST_F(PasscodeStore, EachPrinterKeepsItsOwnEntry)
{
    StoreLong(kSubKey, u"PasscodeManagement", 1);
    PrinterModel office(office_, kPasscodeFeatures);
    PrinterModel desk(AddPrinter(u"Desk"), kPasscodeFeatures);
    PasscodeManager(office.Services())
        .StorePasscode(u"", DataEncrypter::EncryptString(u"1111"), PASSCODE_STATE_PER_PRINTER);
    PasscodeManager(desk.Services())
        .StorePasscode(u"At the desk", DataEncrypter::EncryptString(u"2222"), PASSCODE_STATE_PER_PRINTER);
    EXPECT_EQ(PasscodeManager(office.Services()).GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"1111"));
    EXPECT_EQ(PasscodeManager(desk.Services()).GetSecurePrintPasscode(VAL_CONTROLLER_FAMILY_LOX), CXString(u"2222"));
    EXPECT_EQ(StoredDatabase(), (std::vector<Entry>{{1, u"Passcode 1", u"1111"}, {2, u"At the desk", u"2222"}}));

    // One passcode for all: the first entry's passcode is replaced, its index and label kept.
    PasscodeManager(desk.Services())
        .StorePasscode(u"ignored", DataEncrypter::EncryptString(u"3333"), PASSCODE_STATE_SHARED);
    EXPECT_EQ(StoredDatabase(), (std::vector<Entry>{{1, u"Passcode 1", u"3333"}, {2, u"At the desk", u"2222"}}));
    EXPECT_EQ(StoredLong(kSubKey, u"PasscodeManagement"), 0);
    EXPECT_EQ(StoredLong(u"Desk", u"PasscodeDatabaseIndex"), 0);
}

TEST_F(PasscodeStore, ThePrinterIsNamedByTheModelWhenItCan)
{
    // A printer-name value with a text of its own names the printer; a model without one, the
    // spooler's name of the printer.
    PrinterModel named(office_, kPasscodeFeatures + R"(, {"feature": "FEAT_PRINTER_NAME", "type": "option",
        "values": ["VAL_CONTROLLER_FAMILY_MO"], "default": "VAL_CONTROLLER_FAMILY_MO"})");
    EXPECT_EQ(PasscodeManager(named.Services()).GetPrinterName(), CXString(u"Controller family Mo"));
    PrinterModel unnamed(office_, kPasscodeFeatures);
    EXPECT_EQ(PasscodeManager(unnamed.Services()).GetPrinterName(), CXString(u"Office"));
    PrinterModel connected(AddPrinter(u"Lab"), kPasscodeFeatures);
    PasscodeManager lab(connected.Services());
    StoreLong(kSubKey, u"PasscodeManagement", 1);
    lab.StorePasscode(u"", DataEncrypter::EncryptString(u"1111"), PASSCODE_STATE_PER_PRINTER);
    EXPECT_EQ(StoredLong(u"Lab", u"PasscodeDatabaseIndex"), 1);
}

TEST_F(PasscodeStore, ADamagedDatabaseCountsAsEmpty)
{
    const ByteBuffer good =
        PasscodeManager::FormatPasscodeDatabase(Encrypted({{0, u"Home", u"1234"}, {4, u"", u"5678"}}));
    struct Case {
        const char* name;
        ByteBuffer value;
    };
    std::vector<Case> cases = {
        {"empty", ByteBuffer()},
        {"shorter than its count", ByteBuffer(good.data(), 3)},
        {"a count past the end", ByteBuffer()},
        {"cut inside an entry", ByteBuffer(good.data(), good.size() - 1)},
        {"a label length past the end", ByteBuffer()},
    };
    cases[2].value = good;
    cases[2].value.at(0) = 3;
    cases[4].value = good;
    cases[4].value.at(8) = 0xFF;  // the first label's length
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_.StoreUserDataBytesInRegistry(kSubKey, u"PasscodeDatabase", c.value);
        PrinterModel model(office_, kPasscodeFeatures);
        PasscodeManager manager(model.Services());
        EXPECT_TRUE(manager.GetEntries().empty());
        EXPECT_THROW(PasscodeManager::ParsePasscodeDatabase(c.value), ExceptionInvalidData);
    }
    // The whole value reads back; bytes after the last entry are ignored.
    ByteBuffer longer = good;
    longer.appendByte(7);
    EXPECT_EQ(Plain(PasscodeManager::ParsePasscodeDatabase(longer)),
              (std::vector<Entry>{{0, u"Home", u"1234"}, {4, u"", u"5678"}}));
}

TEST(PasscodeLabel, TheResourceTextAndTheIndexStandForAnEmptyLabel)
{
    EXPECT_EQ(MakePasscodeLabel(u"Desk", 3), CXString(u"Desk"));
    EXPECT_EQ(MakePasscodeLabel(u"", 0), CXString(u"Passcode 0"));
    EXPECT_EQ(MakePasscodeLabel(u"", 2147483647), CXString(u"Passcode 2147483647"));
}

// Sixteen jobs of one user, each on a printer of its own, store passcodes at the same moment: every
// entry arrives, under an index of its own, and every printer points at its last one.
TEST_F(PasscodeStore, SixteenProcessesStoringAtOnceLoseNothing)
{
    constexpr int kProcesses = 16;
    constexpr int kStoresEach = 3;
    StoreLong(kSubKey, u"PasscodeManagement", 1);
    std::vector<std::u16string> names;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string name = "Printer " + std::to_string(p);
        names.emplace_back(name.begin(), name.end());
        AddPrinter(names.back());
    }
    // The children wait until the pipe closes, then all start together.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(start[1]);
            char byte = 0;
            (void)!read(start[0], &byte, 1);
            int status = 0;
            try {
                std::u16string name = names[static_cast<std::size_t>(p)];
                HANDLE printer = nullptr;
                if (!OpenPrinterW(name.data(), &printer, nullptr))
                    _exit(2);
                PrinterModel model(printer, kPasscodeFeatures);
                for (int s = 0; s < kStoresEach; ++s) {
                    const std::string label = std::to_string(p) + "/" + std::to_string(s);
                    PasscodeManager(model.Services())
                        .StorePasscode(CXString::FromAscii(label),
                                       DataEncrypter::EncryptString(CXString::FromAscii(std::to_string(1000 + p))),
                                       PASSCODE_STATE_PER_PRINTER);
                }
                ClosePrinter(printer);
            } catch (...) {
                status = 3;
            }
            _exit(status);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }

    const std::optional<std::vector<Entry>> stored = StoredDatabase();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), static_cast<std::size_t>(kProcesses * kStoresEach));
    std::set<std::int32_t> indexes;
    std::map<std::u16string, Entry> byLabel;
    for (const Entry& entry : *stored) {
        EXPECT_TRUE(indexes.insert(entry.index).second) << "index " << entry.index << " twice";
        byLabel.emplace(entry.label, entry);
    }
    EXPECT_EQ(*indexes.begin(), 1);
    EXPECT_EQ(*indexes.rbegin(), kProcesses * kStoresEach);
    EXPECT_EQ(StoredLong(kSubKey, u"PasscodeNextAvailableIndex"), kProcesses * kStoresEach + 1);
    for (int p = 0; p < kProcesses; ++p) {
        SCOPED_TRACE(p);
        const std::string last = std::to_string(p) + "/" + std::to_string(kStoresEach - 1);
        const auto found = byLabel.find(CXString::FromAscii(last).str());
        ASSERT_NE(found, byLabel.end());
        EXPECT_EQ(found->second.passcode, CXString::FromAscii(std::to_string(1000 + p)).str());
        EXPECT_EQ(StoredLong(names[static_cast<std::size_t>(p)].c_str(), u"PasscodeDatabaseIndex"),
                  found->second.index);
    }
}

}  // namespace
