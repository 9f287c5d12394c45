// The spectral run and the peak detection of every series, one set of
// analysis records per worker thread. Workers share nothing but the
// read-only series and settings, and each writes only its own results.
#include "batch/series_analysis.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/findpeaks.hpp"
#include "analysis/reconstruction_run.hpp"
#include "analysis/series_run.hpp"
#include "analysis/spectral_run.hpp"
#include "batch/series_exports.hpp"
#include "recon/recon.hpp"
#include "spectral/fft.hpp"
#include "spectral/spec.hpp"

namespace varnelo::batch {
namespace {

// A number as the shortest text that reads back to it.
std::string number_text(float v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

// The listed signals at or above the level marked and rebuilt with the
// dialogue's default constraint; each peak row says whether its signal is
// in the sum, and each signal left out is one message.
void reconstruct_signals(const ExportChoice& exports, Worker& worker, SeriesResult& result) {
  SignalList& signals = *worker.signals;
  signals.reconstruct.fill(0);
  to_signal_list(*worker.peaks, signals);
  mark_signals(signals, static_cast<float>(exports.reconstructLevel));
  AnalysisSettings& a = worker.settings;
  a.constraintOption = 0;
  const ReconRunOutcome run =
      reconstruction_run(signals, *worker.series, a, *worker.spectral, *worker.reconWork, *worker.reconstruction);
  // The failures come in list order: walk the marked entries beside them.
  std::int32_t failure = 1;
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    if (signals.reconstruct[i] != 1) continue;
    const bool failed = failure <= run.failed && run.failures[failure].frequency == signals.frequency[i];
    if (failed) {
      result.messages.push_back("frequency " + number_text(signals.frequency[i]) + " not reconstructed: " +
                                left_out_reason(run.failures[failure].status));
      ++failure;
    }
    result.peaks[static_cast<std::size_t>(i - 1)].reconstructed = !failed;
  }
}

// The series' run calibrated against surrogates; with a family selection,
// only the peaks whose pFamily is at most alpha stay in the list (both the
// rows and the worker's list, which the reconstruction takes), and none
// when the calibration could not be made.
void calibrate_series(const FileSeries& series, const ExportChoice& exports, Worker& worker, SeriesResult& result) {
  const Calibration c =
      calibrate(*worker.series, worker.settings, *worker.spectrum, *worker.peaks, exports.surrogates,
                series_stream_seed(exports.seed, series.fileNumber, series.number), *worker.surrogates);
  result.calibrated = c.refusal == CalibrationRefusal::none;
  if (!result.calibrated) {
    result.calibrationReason = std::string(refusal_text(c.refusal));
  } else {
    result.exceed = c.exceed;
    result.falsePeaks = c.falsePeaks;
    for (std::size_t p = 0; p < result.peaks.size(); ++p) {
      result.peaks[p].pLocal = c.pLocal[p];
      result.peaks[p].pFamily = c.pFamily[p];
    }
  }
  if (!exports.familySelect) return;
  PeakList& list = *worker.peaks;
  std::vector<PeakRow> kept;
  std::int32_t count = 0;
  for (std::size_t p = 0; p < result.peaks.size(); ++p) {
    if (!result.calibrated || !(result.peaks[p].pFamily <= exports.alpha)) continue;
    kept.push_back(result.peaks[p]);
    ++count;
    list.peaks[static_cast<std::size_t>(count)] = list.peaks[p + 1];
  }
  list.count = count;
  result.peaks = std::move(kept);
}

// How often the calling thread looks at the work done while workers run.
constexpr std::chrono::milliseconds kProgressInterval{100};

// Series a worker may run ahead of the last one delivered, per worker.
constexpr std::size_t kAheadPerWorker = 4;

}  // namespace

void analyse_series(const FileSeries& series, const SettingsChoice& choice, Worker& worker, SeriesResult& result,
                    const ExportChoice& exports) {
  result = SeriesResult{};
  // A series whose values the reading lost or misdated is not analysed.
  if (!series.refusal.empty()) {
    result.reason = series.refusal;
    return;
  }
  TimeSeries& ts = *worker.series;
  AnalysisSettings& a = worker.settings;
  const std::size_t n = std::min(series.values.size(), static_cast<std::size_t>(std::max(series.count, 0)));
  SeriesRun run = run_series(std::span<const float>(series.values.data(), n), series.dt, series.name, choice,
                             worker.run_records());
  result.messages = std::move(run.messages);
  result.detrendUsed = run.detrendUsed;
  result.detrendIndex = choice.detrend.index;
  if (!run.analysed) {
    result.reason = std::move(run.reason);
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
  if (exports.surrogates > 0 && worker.surrogates) calibrate_series(series, exports, worker, result);
  if (exports.spectra) append_spectra_rows(series, a, r, result.spectraRows);
  if (exports.reconstructLevel != 0 && worker.reconWork) {
    reconstruct_signals(exports, worker, result);
    if (exports.signals) append_signal_rows(series, ts, *worker.reconstruction, result.signalRows);
  }
}

void prepare_worker(Worker& worker, const std::vector<const FileSeries*>& series, const ExportChoice& exports,
                    std::int32_t padFactor) {
  const bool rebuild = exports.reconstructLevel != 0;
  if (rebuild && !worker.reconWork) {
    worker.signals = std::make_unique_for_overwrite<SignalList>();
    worker.reconWork = std::make_unique_for_overwrite<ReconstructionWork>();
    worker.reconstruction = std::make_unique_for_overwrite<Reconstruction>();
  }
  if (exports.surrogates > 0 && !worker.surrogates) worker.surrogates = std::make_unique_for_overwrite<SurrogateRecords>();
  std::set<std::int32_t> lengths;
  for (const FileSeries* s : series) {
    if (s->count >= 3 && s->count <= spectralSeriesLimit) {
      lengths.insert(transform_length(s->count));
      // The padded grid of the spectral run and of the surrogates; a padded
      // length beyond the capacity is refused by the run.
      if (pad_factor_valid(padFactor) && transform_length(s->count, padFactor) <= transformCapacity) {
        lengths.insert(transform_length(s->count, padFactor));
      }
      // The reconstruction's grid.
      if (rebuild) lengths.insert(recon_grid_length(s->count));
    }
  }
  // A transform of each length makes its plan; the buffer's contents do
  // not matter, every run fills it before transforming.
  for (std::int32_t n : lengths) {
    fft2(worker.spectral->fourier, n);
    if (worker.surrogates) fft2(worker.surrogates->spectral.fourier, n);
  }
}

void analyse_all(const std::vector<const FileSeries*>& series, const SettingsChoice& choice, std::int32_t jobs,
                 std::vector<SeriesResult>& results, const std::function<void(std::size_t)>& progress,
                 const ExportChoice& exports, const std::function<void(std::size_t)>& deliver) {
  const std::size_t total = series.size();
  results.assign(total, SeriesResult{});
  const std::size_t workerCount =
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), total));
  std::vector<std::unique_ptr<Worker>> workers;
  for (std::size_t w = 0; w < workerCount; ++w) {
    workers.push_back(std::make_unique<Worker>());
    prepare_worker(*workers.back(), series, exports, choice.pad.value_or(1));
  }

  // One worker without rows to deliver runs on this thread; with rows, the
  // worker runs on its own so that writing them overlaps the analysis.
  if (workerCount == 1 && !deliver) {
    for (std::size_t i = 0; i < total; ++i) {
      analyse_series(*series[i], choice, *workers[0], results[i], exports);
      if (progress) progress(i + 1);
    }
    if (total == 0 && progress) progress(0);
    return;
  }

  // The workers take series in file order, at most `ahead` beyond the next
  // one to deliver; this thread delivers each as soon as those before it
  // are, and reports the progress.
  const std::size_t ahead = kAheadPerWorker * workerCount;
  std::mutex lock;
  std::condition_variable workerWake;
  std::condition_variable callerWake;
  std::size_t next = 0;       // the next series to hand out
  std::size_t delivered = 0;  // series 0..delivered-1 are delivered
  std::size_t doneCount = 0;
  std::vector<char> done(total, 0);
  auto work = [&](Worker& worker) {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> guard(lock);
        workerWake.wait(guard, [&] { return next >= total || next < delivered + ahead; });
        if (next >= total) return;
        i = next++;
      }
      analyse_series(*series[i], choice, worker, results[i], exports);
      {
        const std::lock_guard<std::mutex> guard(lock);
        done[i] = 1;
        ++doneCount;
      }
      callerWake.notify_one();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workerCount; ++w) threads.emplace_back(work, std::ref(*workers[w]));
  auto lastShown = std::chrono::steady_clock::now();
  while (delivered < total) {
    std::size_t ready = delivered;
    std::size_t count = 0;
    {
      std::unique_lock<std::mutex> guard(lock);
      callerWake.wait_for(guard, kProgressInterval, [&] { return done[delivered] != 0; });
      while (ready < total && done[ready] != 0) ++ready;
      count = doneCount;
    }
    // Delivered outside the lock: the workers go on meanwhile.
    for (std::size_t i = delivered; i < ready; ++i) {
      if (deliver) deliver(i);
    }
    if (ready != delivered) {
      {
        const std::lock_guard<std::mutex> guard(lock);
        delivered = ready;
      }
      workerWake.notify_all();
    }
    const auto now = std::chrono::steady_clock::now();
    if (progress && now - lastShown >= kProgressInterval) {
      progress(count);
      lastShown = now;
    }
  }
  for (std::thread& t : threads) t.join();
  if (progress) progress(total);
}

}  // namespace varnelo::batch
