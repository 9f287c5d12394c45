// The report of a whole-file analysis: one self-contained HTML page with the
// run's settings, a sortable table of every series, and per series its
// charts (drawn in the page from its numbers) and its significant peaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/chronology.hpp"
#include "batch/batch_options.hpp"
#include "analysis/series_outcome.hpp"
#include "batch/table_stream.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

// `text` as HTML text or attribute value: &, <, >, " and ' as entities.
std::string html_escaped(std::string_view text);

// A data file as the page names it: relative to the working folder when
// given as an absolute path inside it, otherwise as given.
std::string shown_file(const std::string& path, const std::string& workingFolder);

// A data file of the run and how it was read.
struct ReportInput {
  std::string file;    // as named on the command line
  std::string layout;  // the layout it was read as, in words
};

// What the page says about the run.
struct ReportRun {
  std::vector<ReportInput> inputs;
  std::string command;  // the command line, words separated by blanks
  std::int32_t surrogates = 0;  // --calibrate: surrogates per series, 0 for none
  std::uint64_t seed = 0;       // their seed
  DetrendChoice detrend = {};   // --detrend and --index
  bool linearPower = false;     // the charts' power axis starts linear rather than log
  std::string workingFolder = {};  // the folder file names are shown relative to (none when empty)
  // With chronologies: per series its chronology, or null for a core
  // (empty in a run without them).
  std::vector<const Chronology*> chronologies = {};
};

// The page up to and including the table of every series, one row per
// series with the columns of the summary table (and, calibrated, the count
// of peaks that pass the family-wise level); each row links to the
// series' section. `settings` are those of a series analysed in the run
// (the choices common to every series), or null when none was.
std::string report_head(const ReportRun& run, const AnalysisSettings* settings,
                        const std::vector<const FileSeries*>& series, const std::vector<SeriesOutcome>& results);

// The section of one series: its name, years, N and dt, its band, the
// places of its charts with their data (chart_json), and the table of its
// peaks (frequency, period, level, statistic, calibrated p-values; the
// peaks that pass the family-wise level marked); or the reason it was not
// analysed. A chronology's section adds its rbar and EPS, how it was
// built, and charts of its values and its sample depth over the years.
std::string series_section(const FileSeries& series, const SeriesOutcome& result, const AnalysisSettings* settings,
                           const Chronology* chronology = nullptr);

// The end of the page: the charting library, the page's script and the
// closing tags.
std::string report_tail();

// The page built as the series come: each series' section, with its
// chart data, is held in a temporary file (so that only one series' curves
// are in memory at a time), and the page is written at the end, when the
// table of every series can be made.
class ReportBuilder {
 public:
  ReportBuilder();
  ~ReportBuilder();
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;

  // The section of `series` from its outcome, after those added before.
  void add_series(const FileSeries& series, const SeriesOutcome& outcome, const Chronology* chronology = nullptr);

  // Writes the whole page on `page` (opened, not yet finished): the head
  // with the table of every series, the sections added, the end. The
  // settings shown are those of the first series analysed. False, with the
  // reason, when the sections held cannot be read back whole: the page is
  // then not complete and must not be kept.
  bool write_page(TableStream& page, const ReportRun& run, const std::vector<const FileSeries*>& series,
                  const std::vector<SeriesOutcome>& outcomes, std::string& reason);

 private:
  // Hands the sections held in the temporary file to `rows`, in whole
  // lines; false, with the reason, when they cannot be read back whole.
  bool copy_held(const std::function<void(std::string_view)>& rows, std::string& reason);

  std::FILE* held_ = nullptr;
  std::size_t heldBytes_ = 0;  // the bytes of the sections written whole to `held_`
  std::string inMemory_;       // the sections after those, when `held_` failed
  std::string lost_;           // why sections were lost, when they were
  std::unique_ptr<AnalysisSettings> common_;
};

}  // namespace varnelo::batch
