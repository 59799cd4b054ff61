// Building a data model from the shared base file (read, validate, populate without sources), and
// reading 200 settings of it through feature references, as a job ticket does.
#include "platform/Kernel.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/DataModelServices.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/ListOfValuesRef.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace DataModelIds;

namespace {

CXString BaseFile()
{
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/datamodels/base.json";
    return CXString::FromMultiByte(platform::WindowsPath(path.string()), 65001);
}

std::unique_ptr<DataModelManager> Build()
{
    auto manager = GetDataModelLibrary()->Models().CreateDataModelManager(DataModelCodes::SETTINGS_SCOPE_DOCUMENT,
                                                                          BaseFile(), nullptr, nullptr, false, true);
    manager->PopulateFromSourceData({});
    return manager;
}

void BuildFromBaseFile(benchmark::State& state)
{
    for (auto _ : state) {
        auto manager = Build();
        benchmark::DoNotOptimize(manager.get());
    }
}
BENCHMARK(BuildFromBaseFile)->Unit(benchmark::kMicrosecond);

// Fifty reads of every kind at every depth; four rounds make the 200.
std::vector<std::function<long(ListOfFeaturesRef&)>> Reads()
{
    std::vector<std::function<long(ListOfFeaturesRef&)>> reads;
    const auto option = [&](FeatureIdWithContext path) {
        reads.push_back([path](ListOfFeaturesRef& root) { return root.GetOptionFeature(path).GetValue().GetNumber(); });
    };
    const auto integer = [&](FeatureIdWithContext path) {
        reads.push_back([path](ListOfFeaturesRef& root) { return long{root.GetIntegerFeature(path).GetValue()}; });
    };
    const auto boolean = [&](FeatureIdWithContext path) {
        reads.push_back([path](ListOfFeaturesRef& root) { return long{root.GetBooleanFeature(path).GetValue()}; });
    };
    const auto text = [&](FeatureIdWithContext path) {
        reads.push_back([path](ListOfFeaturesRef& root) {
            return static_cast<long>(root.GetStringFeature(path).GetValue().GetLength());
        });
    };
    const auto dimension = [&](FeatureIdWithContext path) {
        reads.push_back([path](ListOfFeaturesRef& root) {
            return static_cast<long>(root.GetDimensionFeature(path).GetValue().GetValue(Dimension::TenthMillimeter));
        });
    };
    for (const FeatureId paper : {FEAT_MEDIA, FEAT_OUTPUT_PAPER, FEAT_DOCUMENT_PAPER}) {
        FeatureIdWithContext media =
            paper == FEAT_MEDIA ? FeatureIdWithContext(FEAT_MEDIA) : FeatureIdWithContext{paper, FEAT_MEDIA};
        option(FeatureIdWithContext(media, FEAT_PAGE_SIZE));
        option(FeatureIdWithContext(media, FEAT_MEDIA_TYPE));
        option(FeatureIdWithContext(media, FEAT_MEDIA_COLOR));
        option(FeatureIdWithContext(media, FEAT_INPUT_TRAY));
        dimension(FeatureIdWithContext(FeatureIdWithContext(media, FEAT_MEDIA_SIZE), FEAT_MEDIA_WIDTH));
        dimension(FeatureIdWithContext(FeatureIdWithContext(media, FEAT_MEDIA_SIZE), FEAT_MEDIA_LENGTH));
    }
    for (const FeatureId feature :
         {FEAT_JOB_TYPE, FEAT_COLLATION, FEAT_SIDES_IMAGED, FEAT_PRINT_QUALITY, FEAT_COLOR_MODE, FEAT_RGB_SOURCE,
          FEAT_CMYK_SOURCE, FEAT_OUTPUT_BIN, FEAT_OFFSET_STACKING, FEAT_PAGES_PER_SHEET, FEAT_SCALING, FEAT_COVER_PAGES,
          FEAT_EDGE_TO_EDGE, FEAT_OUTPUT_COLOR_CORRECTION, FEAT_BINDING_EDGE, FEAT_OUTPUT_SIZE_MODE,
          FEAT_PROOF_ONE_COPY, FEAT_TEXT_ENCODING}) {
        option(FeatureIdWithContext(feature));
    }
    option(FeatureIdWithContext{FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION});
    option(FeatureIdWithContext{FEAT_DEVICE_SETTINGS, FEAT_INSTALLED_FINISHER});
    option(FeatureIdWithContext{FEAT_FRONT_COVER, FEAT_MEDIA, FEAT_MEDIA_TYPE});
    option(FeatureIdWithContext{FEAT_BACK_COVER, FEAT_MEDIA, FEAT_INPUT_TRAY});
    integer(FeatureIdWithContext(FEAT_COPY_COUNT));
    integer(FeatureIdWithContext(FEAT_SCALE_PERCENTAGE));
    boolean(FeatureIdWithContext(FEAT_BOOKLET));
    boolean(FeatureIdWithContext(FEAT_SEND_JOB_TICKET));
    boolean(FeatureIdWithContext(FEAT_COLOR_CAPABLE));
    boolean(FeatureIdWithContext{FEAT_FRONT_COVER, FEAT_COVER_IMAGED});
    text(FeatureIdWithContext(FEAT_JOB_NAME));
    text(FeatureIdWithContext(FEAT_SENDER_NAME));
    text(FeatureIdWithContext(FEAT_USER_NAME_OVERRIDE));
    text(FeatureIdWithContext{FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_NAME});
    return reads;
}

void Read200Settings(benchmark::State& state)
{
    auto manager = Build();
    ListOfFeaturesRef root = manager->GetFeatureServices().GetRootListOfFeatures();
    const auto reads = Reads();
    if (reads.size() != 50) {
        state.SkipWithError("the reads are not fifty");
        return;
    }
    for (auto _ : state) {
        long sum = 0;
        for (int round = 0; round < 4; ++round) {
            for (const auto& read : reads) {
                sum += read(root);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(Read200Settings)->Unit(benchmark::kMicrosecond);

}  // namespace
