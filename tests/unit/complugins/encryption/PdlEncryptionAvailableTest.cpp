#include "encryption/PDLEncryption.h"

#include "DataModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

bool AvailableIn(const std::string& features)
{
    const testfiles::TempFolder folder;
    const auto file =
        coretest::WriteFile(folder.Path(), "model.json", R"({"dataModel": 1, "features": [)" + features + "]}");
    const auto manager = coretest::Populated(file);
    return IsPdlEncryptionAvailable(manager->GetFeatureServices());
}

TEST(PdlEncryptionAvailableTest, NeedsThePasscodeAndASecurePrintJobType)
{
    const std::string passcode = R"({"feature": "FEAT_JOB_PASSCODE", "type": "string"})";
    const std::string secure =
        R"({"feature": "FEAT_JOB_TYPE", "type": "option", "values": ["VAL_JOB_TYPE_NORMAL", "VAL_JOB_TYPE_SECURE"]})";
    const std::string normalOnly =
        R"({"feature": "FEAT_JOB_TYPE", "type": "option", "values": ["VAL_JOB_TYPE_NORMAL"]})";
    EXPECT_TRUE(AvailableIn(passcode + "," + secure));
    EXPECT_FALSE(AvailableIn(passcode + "," + normalOnly));
    EXPECT_FALSE(AvailableIn(secure));
    EXPECT_FALSE(AvailableIn(passcode));
}

}  // namespace
