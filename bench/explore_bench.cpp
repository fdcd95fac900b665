// `dovra explore` on the generated story of the large-story measurements (20 chapters × 50
// scenes, 40,000 lines, 4,000 choices): the time of one whole exploration (reading every
// scene file included), the merged states walked, and the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "app/process_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "story/explore.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story_generator.h"

using namespace dovra;
namespace fs = std::filesystem;

namespace {

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ExploreGeneratedStory(benchmark::State& state) {
    fs::path content = fs::temp_directory_path() / ("dovra-explore-bench-" + std::to_string(getpid()));
    bench::GeneratedCounts counts = bench::GenerateStory(bench::TableStory(), content, DOVRA_DEFAULT_CONTENT);
    ExploreReport report;
    for (auto _ : state) {
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::SetContentRoot(content);
        DataFolder::Set(content / "data");
        Session::Current().general.strMyLanguage = "_usa";
        report = ExploreStory({}).report;
    }
    state.counters["states"] = static_cast<double>(report.states);
    state.counters["scenes_reached"] = static_cast<double>(report.scenes.size());
    state.counters["path_digits"] = static_cast<double>(report.paths.size());
    state.counters["lines"] = static_cast<double>(counts.lines);
    state.counters["choices"] = static_cast<double>(counts.choices);
    state.counters["peak_rss_MB"] = PeakRssKb() / 1024.0;
    fs::remove_all(content);
}
BENCHMARK(BM_ExploreGeneratedStory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
