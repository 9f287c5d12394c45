// The analysis of each series of a file on workers that each own their
// analysis records, in parallel: one outcome per series, in file order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/series_outcome.hpp"
#include "batch/batch_options.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

// What the command line's exports ask of the run of `series`: the
// calibration with the series' own stream, the family selection and the
// reconstruction level.
OutcomeRequest outcome_request(const FileSeries& series, const ExportChoice& exports);

// The outcome of one series with the chosen settings on `records`; a
// series with a refusal from the reading is not run: its reason is that.
// `progress`, when given, follows the series' steps.
SeriesOutcome analyse_file_series(const FileSeries& series, const SettingsChoice& choice,
                                  const ExportChoice& exports, SeriesRecords& records,
                                  SeriesProgress* progress = nullptr);

// The progress display's call: the series done, and the share done of
// those in progress (each 0 to 1, summed), so that a long series moves
// the display on before it ends.
using ProgressCall = std::function<void(std::size_t done, double within)>;

// Analyses `series` on `jobs` workers (at least 1), outcomes[i] for
// series[i]. `progress` is called on the calling thread now and then with
// the number of series done and the share done of those in progress, last
// with all of them; it may be empty.
// `deliver` (may be empty) is called on the calling thread with each index
// in file order as soon as that series and all before it are done, to
// write its outputs and release its curves; workers run at most a few
// series ahead of the last delivered, so the curves held stay bounded for
// files of any length. `choiceOf`, when not empty, gives series i its own
// settings where choiceOf[i] is not null (a chronology, whose values are
// indices already, is not detrended again).
void analyse_all(const std::vector<const FileSeries*>& series, const SettingsChoice& choice,
                 const ExportChoice& exports, std::int32_t jobs, std::vector<SeriesOutcome>& outcomes,
                 const ProgressCall& progress,
                 const std::function<void(std::size_t)>& deliver = {},
                 const std::vector<const SettingsChoice*>& choiceOf = {});

}  // namespace varnelo::batch
