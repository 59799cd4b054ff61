// Runs the booklet DSC fuzz target without libFuzzer: over seed spool files in every mode, then over
// a fixed number of deterministic mutations of them (DSC comments inserted at line starts, lines
// dropped or doubled, truncations, byte changes, splices, another mode). Usage: see FuzzDriverMain.h.
#include "DscSample.h"
#include "FuzzDriverMain.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Random = FuzzRandom;

std::vector<std::string> Seeds()
{
    std::vector<std::string> jobs;
    dscsample::Shape shape;
    jobs.push_back(dscsample::Job(shape));
    shape.pages = 1;
    jobs.push_back(dscsample::Job(shape));
    shape.pages = 9;
    shape.pageSizes = {{2, "842 595"}, {5, "595.28 841.89"}};
    shape.trailers = 2;
    jobs.push_back(dscsample::Job(shape));
    shape = {};
    shape.pjl = false;
    shape.lineEnd = "\n";
    shape.trailers = 0;
    shape.headerComments =
        "%%OID_ATT_CONTENT_ORIENTATION OID_VAL_CONTENT_ORIENTATION_PORTRAIT;\n"
        "%%ViewingOrientation: 0 -1 1 0\n";
    jobs.push_back(dscsample::Job(shape));
    // A one-page job holding a whole job, and one holding a picture.
    dscsample::Shape nested;
    nested.pages = 3;
    nested.pjl = false;
    const std::string inner = dscsample::Job(nested);
    shape = {};
    shape.pages = 1;
    shape.pageBody = [inner](int) { return "%%BeginDocument: job.ps\r\n" + inner + "%%EndDocument\r\nshowpage\r\n"; };
    jobs.push_back(dscsample::Job(shape));
    shape.pages = 2;
    shape.pageBody = [](int page) {
        return page == 2 ? std::string(
                               "%%BeginDocument: a.eps\r\n%!PS-Adobe-3.0 EPSF-3.0\r\n%%Page: 1 1\r\n"
                               "%%EOF\r\n%%EndDocument\r\nshowpage\r\n")
                         : std::string();
    };
    jobs.push_back(dscsample::Job(shape));
    // A separator before the job, a long comment line and binary data in a page.
    shape = {};
    shape.pageBody = [](int page) {
        return page == 1
                   ? "%%" + std::string(300, 'x') + "\r\n" + std::string("\0\xff\r\n%%Bin\0\r\n", 10) + "showpage\r\n"
                   : std::string();
    };
    jobs.push_back(
        "\x1b%-12345X@PJL\r\n%!PS-Adobe-3.0\r\n% banner\r\n%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n" +
        dscsample::Job(shape));

    std::vector<std::string> seeds;
    for (const std::string& job : jobs) {
        for (const char mode : {'\x00', '\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\xE0'})
            seeds.push_back(std::string(1, mode) + job);
    }
    return seeds;
}

// A position at the start of a line (after a line feed), or anywhere.
std::size_t Where(Random& random, const std::string& text, bool lineStart)
{
    if (text.size() <= 1)
        return text.size();
    std::size_t at = 1 + random.Below(text.size() - 1);
    if (lineStart) {
        const std::size_t feed = text.find('\n', at);
        at = feed == std::string::npos ? text.size() : feed + 1;
    }
    return at;
}

void Mutate(std::string& text, Random& random, const std::vector<std::string>& seeds)
{
    static const char* const Comments[] = {"%%Page: 1 1\r\n",
                                           "%%page: 9 9\n",
                                           "%%Trailer\r\n",
                                           "%%EOF\r\n",
                                           "%%BeginDocument: x\r\n",
                                           "%%EndDocument\r\n",
                                           "%%BeginPageSetup\r\n",
                                           "%%EndPageSetup\r\n",
                                           "%%BeginSetup\r\n",
                                           "%%EndSetup\r\n",
                                           "%%BeginProlog\r\n",
                                           "%!PS-Adobe-3.0\r\n",
                                           "%!PS-Adobe-3.0 EPSF-3.0\r\n",
                                           "%%TLV X3DBMIncluded\r\n",
                                           "%!PS-Adobe-3.0 TLV Separator File End Job Begin\r\n",
                                           "<< /PageSize [1 65535] >> setpagedevice\r\n",
                                           "%%BeginFeature: *XInputSlot x\r\n",
                                           "%%EndFeature\r\n",
                                           "%%ViewingOrientation: 1 0 0 1\r\n",
                                           "\r",
                                           "\n",
                                           "%",
                                           " %%Page: 2 2\r\n"};
    switch (random.Below(9)) {
        case 0:
        case 1:
        case 2: {  // a DSC comment at a line start
            const std::string comment = Comments[random.Below(std::size(Comments))];
            text.insert(Where(random, text, true), comment);
            break;
        }
        case 3: {  // drop a line
            const std::size_t at = Where(random, text, true);
            const std::size_t end = text.find('\n', at);
            text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            break;
        }
        case 4: {  // double a line
            const std::size_t at = Where(random, text, true);
            const std::size_t end = text.find('\n', at);
            text.insert(at, text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
            break;
        }
        case 5:  // truncate
            text.resize(Where(random, text, random.Below(2) == 0));
            break;
        case 6:  // change a byte
            if (text.size() > 1)
                text[1 + random.Below(text.size() - 1)] = static_cast<char>(random.Next());
            break;
        case 7:  // another mode
            if (!text.empty())
                text[0] = static_cast<char>(random.Next());
            break;
        default: {  // splice in lines of another seed
            const std::string& other = seeds[random.Below(seeds.size())];
            const std::size_t from = Where(random, other, true);
            const std::size_t count = random.Below(400);
            text.insert(Where(random, text, true), other.substr(from, count));
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fuzzdriver::Bytes> seeds;
    for (const std::string& seed : Seeds())
        seeds.push_back(fuzzdriver::ToBytes(seed));
    return fuzzdriver::Main(argc, argv, "booklet DSC fuzz", seeds, 0xB00C1E7u, 10000,
                            [](fuzzdriver::Bytes& input, FuzzRandom& random, const std::vector<fuzzdriver::Bytes>& all) {
                                std::string text(input.begin(), input.end());
                                std::vector<std::string> others;
                                others.reserve(all.size());
                                for (const fuzzdriver::Bytes& seed : all)
                                    others.emplace_back(seed.begin(), seed.end());
                                Mutate(text, random, others);
                                input.assign(text.begin(), text.end());
                            });
}
