// Benchmark of the whole-file analysis: every series of the largest shared
// ring-width file (nm580.rwl, 119 series) with the start settings, from
// reading the file to the peaks and summary tables written, on one worker
// and on one worker per core, without and with the spectra of every series
// (--spectra).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.hpp"

namespace {

// `varnelo analyse nm580.rwl --layout 1 --jobs J` with both tables written
// to temporary files, and with S = 1 the spectra too (119 x 512 rows).
// Wall time: the workers run on threads of their own.
void BM_WholeFile(benchmark::State& state) {
  const std::string file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  const std::string peaks = "/tmp/varnelo_bench_peaks.csv";
  const std::string summary = "/tmp/varnelo_bench_summary.csv";
  const std::string spectra = "/tmp/varnelo_bench_spectra.csv";
  std::vector<std::string> words = {"varnelo", "analyse", file,      "--layout",  "1",
                                    "--jobs",  std::to_string(state.range(0)),     "--peaks",
                                    peaks,     "--summary", summary};
  if (state.range(1) != 0) {
    words.push_back("--spectra");
    words.push_back(spectra);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    const int status = varnelo::run_command_line(static_cast<int>(words.size()), argv.data(), varnelo::fio::console(),
                                                 varnelo::fio::error_stream());
    if (status != 0) state.SkipWithError("the whole-file analysis did not end with status 0");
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

}  // namespace
