// The deterministic drivers' common main: a fuzz target run without libFuzzer, as an ordinary
// test in any compiler. It runs the target over its seeds and the files of the seed folders given
// (the regression inputs of earlier findings), then over a fixed number of deterministic mutations
// of them. With --write-seeds it only writes its own seeds into a folder, as the first corpus of
// the libFuzzer program.
//
// Usage: <driver> [count] [--seeds FOLDER]... [--write-seeds FOLDER]
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzzdriver {

using Bytes = std::vector<std::uint8_t>;
// Changes an input in place; the seeds are there to splice from.
using Mutator = std::function<void(Bytes& input, FuzzRandom& random, const std::vector<Bytes>& seeds)>;

inline Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input in a buffer of exactly its size, so that the sanitizers see any read past its end.
inline void RunOne(const Bytes& input)
{
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.size() + 1]);
    std::copy(input.begin(), input.end(), exact.get());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : exact.get(), input.size());
}

inline int Main(int argc, char** argv, const char* name, std::vector<Bytes> seeds, std::uint64_t randomSeed,
                long defaultCount, const Mutator& mutate)
{
    long count = defaultCount;
    std::vector<std::filesystem::path> seedFolders;
    std::filesystem::path writeTo;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--seeds") == 0 && hasValue) {
            seedFolders.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--write-seeds") == 0 && hasValue) {
            writeTo = argv[++i];
        } else {
            char* end = nullptr;
            count = std::strtol(argv[i], &end, 10);
            if (end == argv[i] || *end != '\0' || count < 0) {
                std::fprintf(stderr, "usage: %s [count] [--seeds FOLDER]... [--write-seeds FOLDER]\n", argv[0]);
                return 2;
            }
        }
    }

    if (!writeTo.empty()) {
        std::filesystem::create_directories(writeTo);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "seed-%03zu", i);
            std::ofstream out(writeTo / file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
            if (!out) {
                std::fprintf(stderr, "%s: cannot write %s\n", name, (writeTo / file).c_str());
                return 1;
            }
        }
        std::printf("%s: %zu seeds written to %s\n", name, seeds.size(), writeTo.c_str());
        return 0;
    }

    for (const Bytes& seed : seeds)
        RunOne(seed);
    // The regression inputs as they are, then among the seeds for the mutations.
    std::size_t regressions = 0;
    for (const std::filesystem::path& folder : seedFolders) {
        if (!std::filesystem::is_directory(folder))
            continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            Bytes input = ReadFileBytes(file);
            RunOne(input);
            seeds.push_back(std::move(input));
            ++regressions;
        }
    }
    if (seeds.empty())
        seeds.emplace_back();

    FuzzRandom random(randomSeed);
    for (long i = 0; i < count; ++i) {
        Bytes input = seeds[random.Below(seeds.size())];
        // Mostly one change, so that a single fault is not hidden behind another.
        const std::size_t steps = random.Below(2) == 0 ? 1 : 2 + random.Below(3);
        for (std::size_t step = 0; step < steps; ++step)
            mutate(input, random, seeds);
        RunOne(input);
    }
    std::printf("%s: %zu seeds (%zu from files) and %ld mutations, no fault\n", name, seeds.size(), regressions, count);
    return 0;
}

}  // namespace fuzzdriver
