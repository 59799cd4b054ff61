// Secure-print jobs with PDL encryption, end to end: the PJL header reaches the printer in clear,
// the page description after its "@PJL ENTER LANGUAGE" line is one message that the printer's
// openssl decrypts with the job's passcode, and the decrypted job prints as the clear one does,
// whatever the core's block sizes and whether the job goes directly or is spooled to a file first.

#include "JobSupport.h"

#include "printer/Expect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const std::string kUel = "\x1b%-12345X";
const std::string kEnterLanguage = "@PJL ENTER LANGUAGE";
const std::string kPasscode = "4711";

std::string SecureSettings(bool encrypted)
{
    return "FEAT_JOB_TYPE = VAL_JOB_TYPE_SECURE\n"
           "FEAT_JOB_PASSCODE = \"" +
           kPasscode + "\"\nFEAT_PDL_ENCRYPTION = " + (encrypted ? "true" : "false") + "\n";
}

// The stream cut at the line feed that ends its ENTER LANGUAGE line and at the next UEL.
struct Cut {
    std::string header, body, tail;
};

std::optional<Cut> CutAtThePdl(const std::string& stream)
{
    const std::size_t enter = stream.find(kEnterLanguage);
    if (enter == std::string::npos)
        return std::nullopt;
    const std::size_t lineFeed = stream.find('\n', enter);
    if (lineFeed == std::string::npos)
        return std::nullopt;
    const std::size_t uel = stream.find(kUel, lineFeed + 1);
    if (uel == std::string::npos)
        return std::nullopt;
    return Cut{stream.substr(0, lineFeed + 1), stream.substr(lineFeed + 1, uel - lineFeed - 1), stream.substr(uel)};
}

// What "openssl enc -d" makes of the message with the pass phrase; nullopt when it refuses it.
std::optional<std::string> Decrypt(const std::string& message, const std::string& passPhrase, const fs::path& work)
{
    const fs::path in = work / "message.bin";
    const fs::path out = work / "clear.bin";
    const fs::path pass = work / "pass.txt";
    std::ofstream(in, std::ios::binary) << message;
    std::ofstream(pass, std::ios::binary) << passPhrase << "\n";
    const std::string command = "openssl enc -d -aes-256-cbc -pbkdf2 -pass 'file:" + pass.string() + "' -in '" +
                                in.string() + "' -out '" + out.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream result(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
}

struct Way {
    const char* name;
    std::size_t outputBlock;  // the core's block size; 0: each write as it comes
    bool diverted;
};

void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

class EncryptedJob : public ::testing::TestWithParam<Way> {
protected:
    job::Job Secure(bool encrypted) const
    {
        job::Job job;
        if (GetParam().diverted) {
            job.definition = job::DefinitionWithWorkflowType("generic-driver-pm12", state_.Folder().Path(), 2);
            job.start.clientParameters = u"S3=printer";
        } else {
            job.definition = job::ExampleFolder("generic-driver-pm12");
        }
        job.settings = SecureSettings(encrypted);
        job.options.outputBlock = GetParam().outputBlock;
        return job;
    }

    job::StateFolder state_;
};

TEST_P(EncryptedJob, ThePrinterDecryptsTheJobWithItsPasscode)
{
    const auto clear = job::PrintThroughPlugin(Secure(false), state_.Folder().Path());
    const auto secure = job::PrintThroughPlugin(Secure(true), state_.Folder().Path());
    ASSERT_FALSE(clear->result.aborted) << clear->result.abortReason;
    ASSERT_FALSE(secure->result.aborted) << secure->result.abortReason;
    EXPECT_EQ(secure->result.diverted, GetParam().diverted);

    const auto clearCut = CutAtThePdl(clear->stream);
    const auto secureCut = CutAtThePdl(secure->stream);
    ASSERT_TRUE(clearCut && secureCut);
    EXPECT_EQ(secureCut->body.rfind("Salted__", 0), 0u);
    EXPECT_EQ(secureCut->body.find("%!PS-Adobe"), std::string::npos);
    EXPECT_EQ(secureCut->tail, clearCut->tail);

    // A wrong pass phrase passes openssl's padding check about once in 256 tries, so what counts is
    // that it never gives back the job.
    const auto wrong = Decrypt(secureCut->body, "4712", state_.Folder().Path());
    EXPECT_TRUE(!wrong.has_value() || wrong->find("%%EOF") == std::string::npos);
    const auto body = Decrypt(secureCut->body, kPasscode, state_.Folder().Path());
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->rfind(clearCut->body.substr(0, 64), 0), 0u) << body->substr(0, 64);
    EXPECT_NE(body->find("%%EOF"), std::string::npos);
    EXPECT_EQ(body->size(), clearCut->body.size());
    EXPECT_PRINTS(secureCut->header + *body + secureCut->tail, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, EncryptedJob,
                         ::testing::Values(Way{"DirectEachWrite", 0, false}, Way{"DirectByte", 1, false},
                                           Way{"DirectSeven", 7, false}, Way{"DirectPage", 4096, false},
                                           Way{"Diverted", 0, true}, Way{"DivertedSeven", 7, true}),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

TEST(EncryptedJobs, TwoDocumentsOnOneDeviceContextAreEachEncryptedOnce)
{
    // The second job starts in clear and is one message of its own, not the first one's continuation.
    job::StateFolder state;
    job::Job job;
    job.definition = job::ExampleFolder("generic-driver-pm12");
    job.settings = SecureSettings(true);
    const auto twice = job::PrintDocumentsThroughPlugin(job, state.Folder().Path(), 2);
    ASSERT_EQ(twice.size(), 2u);
    for (const auto& printed : twice) {
        ASSERT_FALSE(printed->result.aborted) << printed->result.abortReason;
        EXPECT_EQ(printed->stream.rfind(kUel, 0), 0u);
        const auto cut = CutAtThePdl(printed->stream);
        ASSERT_TRUE(cut.has_value());
        const auto body = Decrypt(cut->body, kPasscode, state.Folder().Path());
        ASSERT_TRUE(body.has_value());
        EXPECT_PRINTS(cut->header + *body + cut->tail, 2);
    }
}

}  // namespace
