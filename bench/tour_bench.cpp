// `dovra tour` on the bundled story in one language, as an author runs it: every screen, panel
// and line drawn into 1080×1920 PNGs with the contact sheet, in a throwaway folder. Target:
// under a minute. One run per iteration (it takes tens of seconds). Beside it `dovra check` on
// the bundled story, whose layout check walks the same states in every language.
//   tour_bench [--lang SUFFIX] [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string language = "_usa";

void BM_TourOneLanguage(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / ("dovra-tour-bench-" + std::to_string(getpid()));
    const std::string command = std::string("\"") + DOVRA_BINARY + "\" --data-dir \"" + (folder / "data").string() +
                                "\" tour --lang " + language + " --out \"" + (folder / "out").string() +
                                "\" > /dev/null 2>&1";
    for (auto _ : state) {
        fs::remove_all(folder);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dovra tour failed");
            break;
        }
    }
    size_t pictures = 0;
    for (const auto& f : fs::directory_iterator(folder / "out")) pictures += f.path().extension() == ".png";
    state.counters["states"] = static_cast<double>(pictures);
    fs::remove_all(folder);
}
BENCHMARK(BM_TourOneLanguage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_CheckBundled(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / ("dovra-check-bench-" + std::to_string(getpid()));
    const std::string command =
        std::string("\"") + DOVRA_BINARY + "\" --data-dir \"" + (folder / "data").string() + "\" check > /dev/null 2>&1";
    for (auto _ : state) {
        fs::remove_all(folder);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dovra check reported errors on the bundled story");
            break;
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_CheckBundled)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--lang") language = argv[i + 1];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
