// Benchmark of the whole-file analysis: every series of the largest shared
// ring-width file (nm580.rwl, 119 series) with the start settings, from
// reading the file to the peaks and summary tables written, on one worker
// and on one worker per core, without and with the spectra of every series
// (--spectra); and the same file calibrated against R surrogates per series
// (--calibrate), whose time over R times that of the plain run is the
// calibration's cost per surrogate (at most 1.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include <cstddef>

#include "command_line.hpp"

namespace {

// `varnelo analyse nm580.rwl --layout 1 --jobs J` with both tables written
// to temporary files, and with S = 1 the spectra too (119 x 512 rows).
// Wall time: the workers run on threads of their own.
void BM_WholeFile(benchmark::State& state) {
  const std::string file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  const std::string peaks = "/tmp/varnelo_bench_peaks.csv";
  const std::string summary = "/tmp/varnelo_bench_summary.csv";
  const std::string spectra = "/tmp/varnelo_bench_spectra.csv";
  std::vector<std::string> words = {"analyse", file,    "--layout", "1",       "--jobs",
                                    std::to_string(state.range(0)), "--peaks", peaks, "--summary", summary};
  if (state.range(1) != 0) {
    words.push_back("--spectra");
    words.push_back(spectra);
  }
  for (auto _ : state) {
    if (varnelo_bench::run_varnelo(words) != 0) state.SkipWithError("the whole-file analysis did not end with status 0");
  }
  std::remove(peaks.c_str());
  std::remove(summary.c_str());
  std::remove(spectra.c_str());
  state.counters["series"] = 119;
}
BENCHMARK(BM_WholeFile)
    ->ArgNames({"jobs", "spectra"})
    ->ArgsProduct({{1, static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()))}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// `varnelo analyse nm580.rwl --layout 1 --jobs 1 --calibrate R`: R = 0 is
// the plain run; the counter `perSurrogate` is the run's time over R times
// the plain run's time, measured in the same process before the loop.
void BM_Calibration(benchmark::State& state) {
  const std::string file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  const std::string peaks = "/tmp/varnelo_bench_calibrated_peaks.csv";
  const std::string summary = "/tmp/varnelo_bench_calibrated_summary.csv";
  const auto run = [&](std::int64_t surrogates) {
    return varnelo_bench::run_varnelo({"analyse", file, "--layout", "1", "--jobs", "1", "--peaks", peaks, "--summary",
                                       summary, "--calibrate", std::to_string(surrogates)});
  };
  const std::int64_t r = state.range(0);
  // The plain run's time, the best of five.
  double plain = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run(0);
    plain = std::min(plain, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  double total = 0.0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run(r) != 0) state.SkipWithError("the calibrated analysis did not end with status 0");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++rounds;
  }
  std::remove(peaks.c_str());
  std::remove(summary.c_str());
  if (rounds > 0 && r > 0) state.counters["perSurrogate"] = total / static_cast<double>(rounds) / (static_cast<double>(r) * plain);
}
BENCHMARK(BM_Calibration)->ArgName("R")->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The analysis options beyond the dialogue, each alone, against the
// default run: `varnelo analyse nm580.rwl --layout 1 --jobs 1` plus the
// option's words (row 0 is the default run itself). The counter
// `overDefault` is the run's time over the default run's, measured in the
// same process before the loop.
struct OptionCase {
  const char* label;
  std::vector<std::string> words;
};
const std::vector<OptionCase>& option_cases() {
  static const std::vector<OptionCase> cases = {
      {"default", {}},
      {"detrend-spline", {"--detrend", "spline"}},
      {"detrend-negexp", {"--detrend", "negexp"}},
      {"pad-4", {"--pad", "4"}},
      {"concentrations-exact", {"--concentrations", "exact"}},
      {"jackknife", {"--jackknife"}},
  };
  return cases;
}

void BM_AnalysisOption(benchmark::State& state) {
  const std::string file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  const std::string peaks = "/tmp/varnelo_bench_option_peaks.csv";
  const std::string summary = "/tmp/varnelo_bench_option_summary.csv";
  const OptionCase& option = option_cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(option.label);
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> words = {"analyse", file, "--layout", "1", "--jobs", "1", "--peaks", peaks, "--summary",
                                      summary};
    words.insert(words.end(), extra.begin(), extra.end());
    return varnelo_bench::run_varnelo(words);
  };
  double plain = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run({});
    plain = std::min(plain, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  double total = 0.0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run(option.words) != 0) state.SkipWithError("the analysis with this option did not end with status 0");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++rounds;
  }
  std::remove(peaks.c_str());
  std::remove(summary.c_str());
  if (rounds > 0) state.counters["overDefault"] = total / static_cast<double>(rounds) / plain;
}
BENCHMARK(BM_AnalysisOption)
    ->ArgName("option")
    ->DenseRange(0, 5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
