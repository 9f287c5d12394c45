// The pool of run records and the module's runs on them.
#include "python/run_records.hpp"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "analysis/reconstruction_run.hpp"
#include "analysis/run_refusal.hpp"
#include "analysis/series_run.hpp"
#include "recon/recon.hpp"

namespace varnelo::python {
namespace {

// The records not lent, at most `keep` of them; more are released when
// given back, so the memory held stays that of the calls made at once.
class RecordsPool {
 public:
  std::unique_ptr<SeriesRecords> take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) return nullptr;
    std::unique_ptr<SeriesRecords> r = std::move(free_.back());
    free_.pop_back();
    return r;
  }
  void give_back(std::unique_ptr<SeriesRecords> records) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (free_.size() < keep()) free_.push_back(std::move(records));
  }

 private:
  static std::size_t keep() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }
  std::mutex lock_;
  std::vector<std::unique_ptr<SeriesRecords>> free_;
};

// One pool for the process, never destroyed: records lent to a daemon
// thread of the interpreter are given back when that thread is unwound
// during exit, possibly after the process's static objects are destroyed.
// The pool stays reachable from here, so it is not a leak.
RecordsPool& pool() {
  static RecordsPool* const p = new RecordsPool;
  return *p;
}

}  // namespace

LentRecords::~LentRecords() {
  if (records_) pool().give_back(std::move(records_));
}

LentRecords lend_records(RecordsNeed need) {
  std::unique_ptr<SeriesRecords> r = pool().take();
  if (!r) r = std::make_unique_for_overwrite<SeriesRecords>();
  if (need.reconstruction && !r->reconWork) {
    r->signals = std::make_unique_for_overwrite<SignalList>();
    r->reconWork = std::make_unique_for_overwrite<ReconstructionWork>();
    r->reconstruction = std::make_unique_for_overwrite<Reconstruction>();
  }
  if (need.calibration && !r->surrogates) r->surrogates = std::make_unique_for_overwrite<SurrogateRecords>();
  return LentRecords(std::move(r));
}

ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, SeriesRecords& records) {
  ReconstructionOut out;
  if (values.size() > static_cast<std::size_t>(runSizedLimits.seriesValues)) {
    out.reason = "the series has " + std::to_string(values.size()) + " values, more than the " +
                 std::to_string(runSizedLimits.seriesValues) + " a reconstruction takes";
    return out;
  }
  if (frequencies.size() > static_cast<std::size_t>(signalCapacity)) {
    out.reason = "at most " + std::to_string(signalCapacity) + " frequencies are rebuilt at once";
    return out;
  }
  if (!records.fit(record_sizes(static_cast<std::int32_t>(values.size()), choice, true))) {
    out.reason = "the memory for a series of " + std::to_string(values.size()) + " values cannot be had";
    return out;
  }
  TimeSeries& ts = *records.series;
  load_series(values, dt, "", ts);
  AnalysisSettings& a = records.settings;
  out.reason = series_refusal(ts, a, apply_settings(choice, ts.count, dt, a));
  if (!out.reason.empty()) return out;
  a.constraintOption = constraint;
  SignalList& signals = *records.signals;
  signals.count = static_cast<std::int32_t>(frequencies.size());
  for (std::int32_t i = 1; i <= signals.count; ++i) {
    signals.frequency[i] = frequencies[static_cast<std::size_t>(i - 1)];
    signals.significance[i] = 0.0f;
    signals.reconstruct[i] = 1;
  }
  const std::size_t n = values.size();
  out.components.assign(frequencies.size() * n, 0.0f);
  RebuiltSignals rebuilt = rebuild_marked(
      signals, records, [&out, n](std::int32_t entry, const Array1<float, seriesCapacity>& signal) {
        const auto row = static_cast<std::size_t>(entry - 1);
        std::copy(signal.data(), signal.data() + n, out.components.begin() + static_cast<std::ptrdiff_t>(row * n));
      });
  out.rebuilt = std::move(rebuilt.rebuilt);
  out.reasons = std::move(rebuilt.reasons);
  out.sum.assign(records.reconstruction->sum.data(), records.reconstruction->sum.data() + n);
  return out;
}

}  // namespace varnelo::python
