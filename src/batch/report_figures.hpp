// The figures of one series for the report, as SVG text: one call per
// series and kind, so that the report does not depend on how they are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/series_outcome.hpp"
#include "input/whole_file.hpp"
#include "plot/figures.hpp"

namespace varnelo::batch {

// One figure of a series: what it shows and its drawing.
struct ReportFigure {
  std::string kind;   // the kind's name in file names ("raw-spectrum", ...)
  std::string title;  // a caption for people
  std::string svg;    // the whole SVG document as drawn, or empty when it could not be drawn
};

// Draws the figures of a series from its outcome, as the
// command line's `--plots` draws them, into a private temporary folder from
// which each is read back. Made once for a run and used on the thread that
// draws (the plot library is not thread-safe).
class ReportFigureSource {
 public:
  explicit ReportFigureSource(const FigureStyle& style = {});
  ~ReportFigureSource();
  ReportFigureSource(const ReportFigureSource&) = delete;
  ReportFigureSource& operator=(const ReportFigureSource&) = delete;

  // The kinds of figure drawn for a series analysed with `settings`, in the
  // order the report shows them.
  std::vector<FigureKind> kinds(const AnalysisSettings& settings) const;

  // Figure `kind` of `series` from its outcome. A figure that cannot be
  // drawn has an empty `svg`, and the reason is appended to `problems`.
  ReportFigure draw(FigureKind kind, const FileSeries& series, const SeriesOutcome& outcome,
                    std::vector<std::string>& problems);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnelo::batch
