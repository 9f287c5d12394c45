// The run records of the module's calls, kept in a pool and lent to one
// call at a time, and the reconstruction of chosen frequencies on them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// One reconstruction as plain values.
struct ReconstructionOut {
  std::string reason;                  // why nothing was rebuilt (the series refused), or empty
  std::vector<float> sum;              // n values
  std::vector<float> components;       // s rows of n values
  std::vector<bool> rebuilt;           // s flags
  std::vector<std::string> reasons;    // s reasons, empty where rebuilt
};

// The signals `frequencies` of `values` rebuilt under `constraint` (0 the
// minimum-misfit blend, 1..3 one constraint) with the resolution and tapers
// of `choice`.
ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, SeriesRecords& records);

}  // namespace varnelo::python
