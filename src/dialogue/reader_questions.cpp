// The data-file questions and the readers' messages as the dialogue shows
// them.
#include "dialogue/reader_questions.hpp"

#include <cmath>
#include <string>

#include "input/reader_support.hpp"

namespace varnelo {
namespace {

using fio::In;
using fio::Out;

// Messages of the readers that stop.
constexpr std::string_view kSeriesIdError = "(1x,'Rd1col: Error reading series ID')  ";
constexpr std::string_view kFirstYearError = "(1x,'Rd1col: Error reading series IYR value')   ";
constexpr std::string_view kSeriesLine = "(8x,'Series: ',a,' Number: ',i5)";
constexpr std::string_view kExitPause = " Hit return to exit ";
constexpr std::string_view kValueTokenError = "(1x,'Error reading ys values check sentinel if ******* enter *')";
constexpr std::string_view kYearTokenError = "error reading iyr";

// The multi-column questions.
constexpr std::string_view kColumnsLine = "(/1x,'Enter the total number of columns in your file')  ";
constexpr std::string_view kColumnsPrompt = "(1x,'[Program assumes Col_1 contains the X values] : ',$)   ";
constexpr std::string_view kFillerLine = "(/1x,'Enter the sentinal value or character used to ')  ";
constexpr std::string_view kFillerPrompt = "(1x,'pad the records [can not be spaces, if ******* enter *] : ',$) ";
constexpr std::string_view kColumnRange = "WARNING: enter a number of columns between 2 and 11";
constexpr std::int32_t kMinColumns = 2;
constexpr std::int32_t kMaxColumns = storeSeriesCapacity + 1;

// The ring-width layout lists its series as they are read.
constexpr std::int32_t kRingWidthLayout = 1;

// The end of the single-column reader on a block it cannot read.
[[noreturn]] void stop_on_block(fio::Unit& console, std::string_view message, const ReadDiagnostic& d) {
  fio::write_formatted(console, message);
  fio::write_formatted(console, kSeriesLine, {Out(printable(d.name.view())), Out(d.series)});
  fio::pause_line(console, kExitPause);
  fio::stop_run(1);
}

void show_diagnostic(fio::Unit& console, const fio::FileUnit& file, const ReadDiagnostic& d) {
  static const fio::Format firstTitle("(/1x,'title of data:'/1x,a) ");
  static const fio::Format furtherTitle("(1x,a)  ");
  switch (d.problem) {
    case Problem::text_line:
    case Problem::unreadable_values:
      fio::write_formatted(console, d.count == 1 ? firstTitle : furtherTitle, {Out(printable(d.text.view()))});
      return;
    case Problem::row_passed_over:
    case Problem::dating_lost:
    case Problem::series_lost:
      // The dialogue reads as the layouts are described and shows the
      // lines it does not read as title lines; these are for the command
      // line.
      return;
    case Problem::series_split:
    case Problem::header_line_is_data:
    case Problem::values_passed_over:
    case Problem::years_closed_up:
      say(console, "WARNING: " + printable(d.message));
      return;
    case Problem::end_marker_missing:
      // A chronology that the file ends: its values are all read.
      return;
    case Problem::block_values_unreadable:
      fio::write_formatted(console, "('>> sbr datar:  error reading data')   ");
      return;
    case Problem::block_values_cut_short:
      fio::write_formatted(console, "('>> sbr datar:  unexpected end reading data')  ");
      return;
    case Problem::too_many_series: {
      const std::string n = std::to_string(d.count);
      say(console, "WARNING: the file holds more than " + n + " series; only the first " + n + " are kept");
      return;
    }
    case Problem::series_too_long:
      say(console, "WARNING: a series holds more than " + std::to_string(seriesCapacity) +
                       " values; the values beyond are skipped");
      return;
    case Problem::too_many_text_lines:
      fio::stop_with_error("sbr trrw:  over 25 text lines", 1);
    case Problem::series_name_unreadable:
      stop_on_block(console, kSeriesIdError, d);
    case Problem::first_year_unreadable:
      stop_on_block(console, kFirstYearError, d);
    case Problem::value_token_unreadable:
      fio::write_formatted(console, kValueTokenError);
      fio::stop_run(1);
    case Problem::year_token_unreadable:
      fio::write_list(console, {kYearTokenError});
      fio::stop_run(1);
    case Problem::chronology_unreadable:
      fio::write_list(console, {Out("Error reading data ")});
      fio::write_list(console, {Out("Program terminating ")});
      fio::stop_run(1);
    case Problem::unreadable_line:
      fio::fail_unhandled("read", file.describe(), printable(d.detail));
    case Problem::answer_refused:
      say(console, "WARNING: " + d.message);
      return;
  }
}

}  // namespace

void say(fio::Unit& console, std::string_view line) { fio::write_list(console, {Out(line)}); }

std::int32_t ask_integer(fio::Unit& console, std::string_view promptFormat, std::string_view answerFormat,
                         std::int32_t lo, std::int32_t hi, std::string_view warning) {
  for (;;) {
    fio::write_formatted(console, promptFormat);
    std::int32_t answer = 0;
    fio::read_formatted(console, answerFormat, {In(answer)});
    if (answer >= lo && answer <= hi) return answer;
    say(console, warning);
  }
}

std::int32_t ask_lines_to_skip(fio::Unit& console) {
  // "(i2)" can also give -9..-1, which are refused like 100 and above.
  return ask_integer(console, "(/1x,'Enter number of lines to skip from top of file : ',$) ", "(i2)", 0, 99,
                     "WARNING: the number of lines to skip must be between 0 and 99");
}

void ask_nothing(fio::Unit& /*console*/, LayoutAnswers& /*answers*/) {}

void ask_two_column(fio::Unit& console, LayoutAnswers& answers) {
  answers.twoColumn.linesToSkip = ask_lines_to_skip(console);
}

void ask_multi_column(fio::Unit& console, LayoutAnswers& answers) {
  MultiColumnAnswers& a = answers.multiColumn;
  a.linesToSkip = ask_lines_to_skip(console);
  for (;;) {
    fio::write_formatted(console, kColumnsLine);
    fio::write_formatted(console, kColumnsPrompt);
    fio::read_formatted(console, "(i4)", {In(a.columns)});
    if (a.columns >= kMinColumns && a.columns <= kMaxColumns) break;
    fio::write_list(console, {kColumnRange});
  }
  fio::write_formatted(console, kFillerLine);
  fio::write_formatted(console, kFillerPrompt);
  fio::read_formatted(console, "(a) ", {In(a.filler)});
}

void ask_monthly(fio::Unit& console, LayoutAnswers& answers) {
  MonthlyAnswers& a = answers.monthly;
  a.linesToSkip = ask_lines_to_skip(console);
  a.variablesPerLine = ask_integer(console, "(1x,'Enter the number of climate variables/line : ',$)  ", "(i2)", 1,
                                   99, "WARNING: the number of variables per line must be between 1 and 99");
  a.multiplier = 1.0f;
  for (;;) {
    fio::write_formatted(console, "(1x,'If your data are in integer format enter a multiplier')");
    fio::write_formatted(console, "(1x,'to rescale their values to the proper units. Otherwise')   ");
    fio::write_formatted(console, "(1x,'enter a [1.0] : ',$)   ");
    fio::read_list(console, {In(a.multiplier)});
    if (std::isfinite(a.multiplier)) break;
    say(console, "WARNING: the multiplier must be a finite number");
  }
}

void ask_rows(fio::Unit& console, LayoutAnswers& answers) {
  RowAnswers& a = answers.rows;
  a.linesToSkip = ask_lines_to_skip(console);
  // The row format is checked when typed: a format that does not parse, or
  // has nothing to read a value with, could never read a row.
  for (;;) {
    fio::write_formatted(console, "(/1x,'Enter format [within ( parentheses )] : ',$)  ");
    fio::read_formatted(console, "(a) ", {In(a.format)});
    // The answer as typed: the blanks that pad its 40-character field are
    // not part of it, so positions in a message count from its first
    // character.
    fio::Format rowFormat;
    if (!rowFormat.parse(a.format.trimmed())) {
      say(console, "WARNING: format not accepted: " + rowFormat.error());
    } else if (!rowFormat.has_data_descriptor()) {
      say(console, "WARNING: format not accepted: it holds no data descriptor");
    } else {
      break;
    }
  }
  a.columns = ask_integer(console, "(/1x,'Enter number of columns to read: ',$) ", "(i4)", 0, storeSeriesCapacity,
                          "WARNING: the number of columns must be between 0 and 10");
}

void show_report(fio::Unit& console, const fio::FileUnit& file, std::int32_t layout, const ReadReport& report,
                 const SeriesStore& store) {
  std::size_t next = 0;
  if (layout == kRingWidthLayout) {
    // Series k follows what was met before it was read to its end.
    for (std::int32_t k = 1; k <= store.nser; ++k) {
      while (next < report.diagnostics.size() && report.diagnostics[next].seriesBefore < k) {
        show_diagnostic(console, file, report.diagnostics[next++]);
      }
      const auto kk = static_cast<std::size_t>(k);
      fio::write_list(console, {k, store.names[kk], store.first[kk], store.last[kk], store.npts[kk]});
    }
  }
  while (next < report.diagnostics.size()) show_diagnostic(console, file, report.diagnostics[next++]);
}

}  // namespace varnelo
