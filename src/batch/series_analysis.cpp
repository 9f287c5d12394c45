// The spectral run and the peak detection of every series, one set of
// analysis records per worker thread. Workers share nothing but the
// read-only series and settings, and each writes only its own results.
#include "batch/series_analysis.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "analysis/spectral_run.hpp"
#include "spectral/fft.hpp"
#include "spectral/spec.hpp"

namespace varnelo::batch {
namespace {

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// How often the calling thread looks at the work done while workers run.
constexpr std::chrono::milliseconds kProgressInterval{100};

}  // namespace

bool KeptLines::write_record(std::string_view record, bool keepOpen) {
  open_ += record;
  if (!keepOpen) {
    lines_.push_back(trimmed(open_));
    open_.clear();
  }
  return true;
}

std::vector<std::string> KeptLines::take() {
  if (!open_.empty()) {
    lines_.push_back(trimmed(open_));
    open_.clear();
  }
  std::vector<std::string> lines;
  lines.swap(lines_);
  std::erase_if(lines, [](const std::string& l) { return l.empty(); });
  return lines;
}

Worker::~Worker() { destroy_fft_plans(spectral->fourier); }

void analyse_series(const FileSeries& series, const SettingsChoice& choice, Worker& worker, SeriesResult& result) {
  result = SeriesResult{};
  TimeSeries& ts = *worker.series;

  // The series as the selection fills it; positions beyond its values are
  // zero, as after data input.
  const std::int32_t previous = ts.count;
  const std::int32_t n = std::clamp(series.count, 0, seriesCapacity);
  for (std::int32_t i = 1; i <= n; ++i) ts.values[static_cast<std::size_t>(i)] = series.values[static_cast<std::size_t>(i - 1)];
  for (std::int32_t i = n + 1; i <= previous; ++i) ts.values[static_cast<std::size_t>(i)] = 0.0f;
  ts.count = n;
  ts.dt = series.dt;
  ts.title = series.name;

  AnalysisSettings& a = worker.settings;
  const std::string bandProblem = apply_settings(choice, n, series.dt, a);
  const RunRefusal refusal = check_run(ts, a);
  if (refusal != RunRefusal::none) {
    result.reason = std::string(refusal_text(refusal));
    return;
  }
  if (!bandProblem.empty()) {
    result.reason = bandProblem;
    return;
  }

  const SpectralRunOutcome outcome = spectral_run(
      ts, a, SpectralRunRecords{*worker.spectral, *worker.background, *worker.spectrum, *worker.peakWork, *worker.peaks},
      worker.messages);
  result.messages = worker.messages.take();
  if (outcome.status != SpectralRunStatus::completed) {
    if (outcome.refusal != RunRefusal::none) {
      result.reason = std::string(refusal_text(outcome.refusal));
    } else {
      result.reason = outcome.status == SpectralRunStatus::refused ? "the spectral analysis refused the series"
                                                                    : "the spectral analysis could not be completed";
    }
    return;
  }

  const SpectrumResult& r = *worker.spectrum;
  result.analysed = true;
  result.fTest = a.signalAssumption == SignalAssumption::harmonic;
  result.rhoData = r.rhoData;
  result.rhoFit = r.rhoFit;
  result.tauFit = r.tauFit;
  result.meanRawLevel = r.meanRawLevel;
  result.meanFitLevel = r.meanFitLevel;
  const PeakList& found = *worker.peaks;
  for (std::int32_t i = 1; i <= found.count; ++i) {
    const Peak& peak = found.peaks[i];
    PeakRow p;
    p.frequency = peak.frequency;
    p.significance = peak.level;
    p.statistic = peak.statistic;
    p.trend = p.frequency < a.bandwidth;
    result.peaks.push_back(p);
  }
}

void prepare_worker(Worker& worker, const std::vector<const FileSeries*>& series) {
  std::set<std::int32_t> lengths;
  for (const FileSeries* s : series) {
    if (s->count >= 3 && s->count <= spectralSeriesLimit) lengths.insert(transform_length(s->count));
  }
  // A transform of each length makes its plan; the buffer's contents do
  // not matter, every run fills it before transforming.
  for (std::int32_t n : lengths) fft2(worker.spectral->fourier, n);
}

void analyse_all(const std::vector<const FileSeries*>& series, const SettingsChoice& choice, std::int32_t jobs,
                 std::vector<SeriesResult>& results, const std::function<void(std::size_t)>& progress) {
  const std::size_t total = series.size();
  results.assign(total, SeriesResult{});
  const std::size_t workerCount =
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), total));
  std::vector<std::unique_ptr<Worker>> workers;
  for (std::size_t w = 0; w < workerCount; ++w) {
    workers.push_back(std::make_unique<Worker>());
    prepare_worker(*workers.back(), series);
  }

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  auto work = [&](Worker& worker) {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= total) return;
      analyse_series(*series[i], choice, worker, results[i]);
      done.fetch_add(1);
    }
  };

  if (workerCount == 1) {
    for (std::size_t i = 0; i < total; ++i) {
      analyse_series(*series[i], choice, *workers[0], results[i]);
      if (progress) progress(i + 1);
    }
    if (total == 0 && progress) progress(0);
    return;
  }
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workerCount; ++w) threads.emplace_back(work, std::ref(*workers[w]));
  if (progress) {
    while (done.load() < total) {
      progress(done.load());
      std::this_thread::sleep_for(kProgressInterval);
    }
  }
  for (std::thread& t : threads) t.join();
  if (progress) progress(total);
}

}  // namespace varnelo::batch
