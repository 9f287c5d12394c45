// The spectral run and the peak detection of every series, one set of
// analysis records per worker thread. Workers share nothing but the
// read-only series and settings, and each writes only its own outcomes.
#include "batch/series_analysis.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace varnelo::batch {
namespace {

// How often the calling thread looks at the work done while workers run.
constexpr std::chrono::milliseconds kProgressInterval{100};

// Series a worker may run ahead of the last one delivered, per worker.
constexpr std::size_t kAheadPerWorker = 4;

}  // namespace

OutcomeRequest outcome_request(const FileSeries& series, const ExportChoice& exports) {
  OutcomeRequest request;
  request.surrogates = exports.surrogates;
  request.streamSeed = series_stream_seed(exports.seed, series.fileNumber, series.number);
  request.familySelect = exports.familySelect;
  request.alpha = exports.alpha;
  request.reconstructLevel = exports.reconstructLevel;
  request.reconstructFmin = exports.reconstructFmin;
  request.reconstructFmax = exports.reconstructFmax;
  return request;
}

SeriesOutcome analyse_file_series(const FileSeries& series, const SettingsChoice& choice,
                                  const ExportChoice& exports, SeriesRecords& records, SeriesProgress* progress) {
  // A series whose values the reading lost or misdated is not analysed.
  if (!series.refusal.empty()) {
    SeriesOutcome refused;
    refused.reason = series.refusal;
    return refused;
  }
  const std::size_t n = std::min(series.values.size(), static_cast<std::size_t>(std::max(series.count, 0)));
  OutcomeRequest request = outcome_request(series, exports);
  request.progress = progress;
  return analyse_series(std::span<const float>(series.values.data(), n), series.dt, series.name, choice, request,
                        records);
}

void analyse_all(const std::vector<const FileSeries*>& series, const SettingsChoice& choice,
                 const ExportChoice& exports, std::int32_t jobs, std::vector<SeriesOutcome>& outcomes,
                 const ProgressCall& progress,
                 const std::function<void(std::size_t)>& deliver,
                 const std::vector<const SettingsChoice*>& choiceOf) {
  const std::size_t total = series.size();
  const auto choice_for = [&](std::size_t i) -> const SettingsChoice& {
    return i < choiceOf.size() && choiceOf[i] != nullptr ? *choiceOf[i] : choice;
  };
  outcomes.assign(total, SeriesOutcome{});
  const std::size_t workerCount =
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), total));
  std::vector<std::unique_ptr<SeriesRecords>> workers;
  for (std::size_t w = 0; w < workerCount; ++w) workers.push_back(std::make_unique<SeriesRecords>());

  // One worker without rows to deliver runs on this thread; with rows, the
  // worker runs on its own so that writing them overlaps the analysis.
  if (workerCount == 1 && !deliver) {
    for (std::size_t i = 0; i < total; ++i) {
      outcomes[i] = analyse_file_series(*series[i], choice_for(i), exports, *workers[0]);
      if (progress) progress(i + 1, 0.0);
    }
    if (total == 0 && progress) progress(0, 0.0);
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
  // Each worker's series in progress: busy while it runs one.
  struct WorkerProgress {
    SeriesProgress series;
    std::atomic<bool> busy{false};
  };
  std::vector<WorkerProgress> running(workerCount);
  auto work = [&](SeriesRecords& worker, WorkerProgress& mine) {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> guard(lock);
        workerWake.wait(guard, [&] { return next >= total || next < delivered + ahead; });
        if (next >= total) return;
        i = next++;
      }
      mine.series.steps.store(0, std::memory_order_relaxed);
      mine.busy.store(true, std::memory_order_relaxed);
      SeriesOutcome outcome = analyse_file_series(*series[i], choice_for(i), exports, worker, &mine.series);
      mine.busy.store(false, std::memory_order_relaxed);
      {
        const std::lock_guard<std::mutex> guard(lock);
        outcomes[i] = std::move(outcome);
        done[i] = 1;
        ++doneCount;
      }
      callerWake.notify_one();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workerCount; ++w) threads.emplace_back(work, std::ref(*workers[w]), std::ref(running[w]));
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
      double within = 0.0;
      for (const WorkerProgress& r : running) {
        if (r.busy.load(std::memory_order_relaxed)) within += r.series.share();
      }
      progress(count, within);
      lastShown = now;
    }
  }
  for (std::thread& t : threads) t.join();
  if (progress) progress(total, 0.0);
}

}  // namespace varnelo::batch
