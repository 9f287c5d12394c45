// Benchmark of the command line's figures: one figure of each kind drawn
// into an svg or png file, and the whole of nm580.rwl (119 series, 476
// figures) analysed with and without its figures, on one worker and on one
// worker per core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/series_analysis.hpp"
#include "batch/series_plots.hpp"
#include "command_line.hpp"
#include "input/whole_file.hpp"
#include "formatted_io/formatted_io.hpp"
#include "plot/figures.hpp"
#include "plot/plot_device.hpp"
#include "records/reader_tables.hpp"

namespace {

using varnelo::FigureKind;

// Series 1 of nm580.rwl (BCS05B, 621 years), read and analysed once.
struct FirstSeries {
  std::vector<varnelo::FileSeries> all;
  std::unique_ptr<varnelo::batch::Worker> worker = std::make_unique<varnelo::batch::Worker>();
  varnelo::batch::SeriesResult result;
  bool ready = false;
  FirstSeries() {
    varnelo::batch::BatchOptions options;
    options.file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
    options.layout = 1;
    auto store = std::make_unique<varnelo::SeriesStore>();
    auto tables = std::make_unique<varnelo::ReaderTables>();
    std::vector<std::string> messages;
    if (varnelo::read_whole_file(options.file, options.layout, options.answers, *store, *tables, all, messages) != varnelo::ReadOutcome::read) {
      return;
    }
    const std::vector<const varnelo::FileSeries*> one = {&all[0]};
    varnelo::batch::prepare_worker(*worker, one);
    varnelo::batch::analyse_series(all[0], {}, *worker, result);
    ready = result.analysed;
  }
};

// A unit that drops the device's line per file.
class Dropped final : public varnelo::fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  bool write_record(std::string_view /*record*/, bool /*keepOpen*/) override { return true; }
  std::string describe() const override { return "dropped"; }
};

// One figure of kind range(0) (0 spectrum, 1 F-test, 2 reshaped and
// harmonic, 3 median-smoothed) into a file of format range(1) (0 svg, 1 png).
void BM_OneFigure(benchmark::State& state) {
  static FirstSeries first;
  if (!first.ready) {
    state.SkipWithError("nm580.rwl series 1 was not analysed");
    return;
  }
  const bool png = state.range(1) != 0;
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  const std::string path = std::string("/tmp/varnelo_bench_figure.") + (png ? "png" : "svg");
  Dropped err;
  const std::unique_ptr<varnelo::PlotDevice> device = varnelo::open_plot_device(png ? "pngcairo" : "svg", nullptr, err);
  const std::vector<varnelo::FigurePeak> peaks = varnelo::batch::figure_peaks(first.result);
  const varnelo::FigureSource source = varnelo::batch::figure_source(first.all[0], *first.worker, first.result, false, peaks);
  const auto kind = static_cast<FigureKind>(state.range(0));
  for (auto _ : state) {
    if (!varnelo::draw_figure(*device, source, kind, {}, path)) state.SkipWithError("the figure was not drawn");
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_OneFigure)
    ->ArgNames({"kind", "png"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// `varnelo analyse nm580.rwl --layout 1 --jobs J`, with F = 1 the figures
// of every series into a temporary folder as svg files. Wall time.
void BM_WholeFileFigures(benchmark::State& state) {
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  const std::string file = std::string(VARNELO_TEST_DATA) + "/nm580.rwl";
  const std::string peaks = "/tmp/varnelo_bench_figures_peaks.csv";
  const std::string plots = "/tmp/varnelo_bench_figures";
  std::vector<std::string> words = {"analyse", file, "--layout", "1", "--jobs", std::to_string(state.range(0)),
                                    "--peaks", peaks};
  if (state.range(1) != 0) {
    words.push_back("--plots");
    words.push_back(plots);
  }
  for (auto _ : state) {
    if (varnelo_bench::run_varnelo(words) != 0) state.SkipWithError("the whole-file analysis did not end with status 0");
  }
  std::remove(peaks.c_str());
  std::filesystem::remove_all(plots);
  state.counters["figures"] = state.range(1) != 0 ? 476 : 0;
}
BENCHMARK(BM_WholeFileFigures)
    ->ArgNames({"jobs", "figures"})
    ->ArgsProduct({{1, static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()))}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
