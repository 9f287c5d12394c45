// The pool of run records that the module lends to its calls.
#include "python/run_records.hpp"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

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

}  // namespace varnelo::python
