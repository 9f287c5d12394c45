// The run of one series as the Python module and the command line's
// workers make it (run_series: load, settings, checks, spectrum, peaks), on
// an AR(1) series, to set the module's call against; and the whole outcome
// of that series (analyse_series: the run, then its curves and peaks as
// values), the call the R package makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "analysis/series_outcome.hpp"
#include "analysis/series_run.hpp"
#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace {

using namespace varnelo;

// An AR(1) series of n values, rho = 0.6, as the peers' series.
std::vector<float> ar1_series(std::size_t n) {
  std::vector<float> values(n);
  std::mt19937_64 engine(42);
  std::normal_distribution<double> normal;
  double x = 0.0;
  for (float& v : values) {
    x = 0.6 * x + normal(engine);
    v = static_cast<float>(x);
  }
  return values;
}

void BM_SeriesRun(benchmark::State& state) {
  const std::vector<float> values = ar1_series(static_cast<std::size_t>(state.range(0)));
  SettingsChoice choice;
  choice.resolution = static_cast<std::int32_t>(state.range(1));
  choice.tapers = static_cast<std::int32_t>(state.range(2));
  // The records a front end keeps, sized to the series once, before the loop.
  auto held = std::make_unique<SeriesRecords>();
  if (!held->fit(record_sizes(static_cast<std::int32_t>(values.size()), choice, false))) {
    state.SkipWithError("the records cannot be sized to the series");
    return;
  }
  const SeriesRunRecords records = held->run_records();
  for (auto _ : state) {
    const SeriesRun run = run_series(values, 1.0f, "AR1", choice, records);
    if (!run.analysed) {
      state.SkipWithError(run.reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(held->spectrum->specraw0.data());
  }
}
BENCHMARK(BM_SeriesRun)->ArgNames({"N", "p", "K"})->Args({32768, 4, 8})->Args({1000, 2, 3})->Unit(benchmark::kMillisecond);

void BM_AnalyseSeries(benchmark::State& state) {
  const std::vector<float> values = ar1_series(static_cast<std::size_t>(state.range(0)));
  SettingsChoice choice;
  choice.resolution = static_cast<std::int32_t>(state.range(1));
  choice.tapers = static_cast<std::int32_t>(state.range(2));
  auto records = std::make_unique<SeriesRecords>();
  for (auto _ : state) {
    const SeriesOutcome out = analyse_series(values, 1.0f, "AR1", choice, OutcomeRequest{}, *records);
    if (!out.analysed) {
      state.SkipWithError(out.reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(out.spectrum.specraw0.items().data());
  }
}
BENCHMARK(BM_AnalyseSeries)->ArgNames({"N", "p", "K"})->Args({32768, 4, 8})->Unit(benchmark::kMillisecond);

}  // namespace
