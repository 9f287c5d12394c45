// The run records of the module's calls, kept in a pool and lent to one
// call at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/frequency_reconstruction.hpp"
#include "analysis/series_outcome.hpp"
#include "analysis/settings_choice.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"

namespace varnelo::python {

// What a call needs beyond the spectral run.
struct RecordsNeed {
  bool reconstruction = false;
  bool calibration = false;
};

// Records lent by the pool, given back when this goes.
class LentRecords {
 public:
  LentRecords() = default;
  explicit LentRecords(std::unique_ptr<SeriesRecords> records) : records_(std::move(records)) {}
  LentRecords(LentRecords&&) = default;
  LentRecords& operator=(LentRecords&&) = delete;
  LentRecords(const LentRecords&) = delete;
  LentRecords& operator=(const LentRecords&) = delete;
  ~LentRecords();
  SeriesRecords& operator*() const { return *records_; }
  SeriesRecords* operator->() const { return records_.get(); }

 private:
  std::unique_ptr<SeriesRecords> records_;
};

// Records with what `need` asks for; lending, giving back and releasing
// records happen under the interpreter lock.
LentRecords lend_records(RecordsNeed need);

}  // namespace varnelo::python
