// The report of a whole-file analysis: one self-contained HTML page with the
// run's settings, a sortable table of every series, and per series its
// figures and its significant peaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_options.hpp"
#include "analysis/series_outcome.hpp"
#include "batch/report_figures.hpp"
#include "plot/figures.hpp"
#include "batch/table_stream.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

// `text` as HTML text or attribute value: &, <, >, " and ' as entities.
std::string html_escaped(std::string_view text);

// An SVG document written shorter with the same drawing: blanks between
// tags dropped, blanks inside a tag made one, trailing zeros of decimals in
// attribute values removed ("1.500000" as "1.5", "2.000000" as "2"), and
// fill and stroke opacities of 1 (the default) left out.
std::string compact_svg(std::string_view svg);

// An SVG document made fit to sit inside a page: everything before the
// <svg element (XML declaration, document type, comments) removed, the
// rest compact_svg'd, and
// every id given the prefix `prefix`, with the references to it
// (url(#id), href="#id") changed to match, so that figures of one page do
// not share ids. A text without an <svg element gives an empty string.
std::string inline_svg(std::string_view svg, std::string_view prefix);

// What the page says about the run.
struct ReportRun {
  std::string file;     // the data file as named on the command line
  std::int32_t layout = 0;
  std::string command;  // the command line, words separated by blanks
  std::int32_t surrogates = 0;  // --calibrate: surrogates per series, 0 for none
  std::uint64_t seed = 0;       // their seed
  DetrendChoice detrend = {};   // --detrend and --index
};

// The page up to and including the table of every series, one row per
// series with the columns of the summary table; each row links to the
// series' section. `settings` are those of a series analysed in the run
// (the choices common to every series), or null when none was.
std::string report_head(const ReportRun& run, const AnalysisSettings* settings,
                        const std::vector<const FileSeries*>& series, const std::vector<SeriesOutcome>& results);

// The section of one series: its name, years, N and dt, its band, its
// figures (inline_svg'd) and the table of its peaks (frequency, period,
// level, statistic); or the reason it was not analysed.
std::string series_section(const FileSeries& series, const SeriesOutcome& result, const AnalysisSettings* settings,
                           const std::vector<std::string>& figureCaptions, const std::vector<std::string>& figureSvgs);

// The end of the page: the sorting script and the closing tags.
std::string report_tail();

// The page built as the series come: each series' section, with its
// figures drawn from its outcome, is held in a temporary file (so that only
// one series' figures are in memory at a time), and the page is written at
// the end, when the table of every series can be made.
class ReportBuilder {
 public:
  explicit ReportBuilder(const FigureStyle& style);
  ~ReportBuilder();
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;

  // The section of `series` from its outcome, after those added before.
  // Problems with figures are appended to `problems`; the section is still
  // written without them.
  void add_series(const FileSeries& series, const SeriesOutcome& outcome, std::vector<std::string>& problems);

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

  ReportFigureSource figures_;
  std::FILE* held_ = nullptr;
  std::size_t heldBytes_ = 0;  // the bytes of the sections written whole to `held_`
  std::string inMemory_;       // the sections after those, when `held_` failed
  std::string lost_;           // why sections were lost, when they were
  std::unique_ptr<AnalysisSettings> common_;
};

}  // namespace varnelo::batch
