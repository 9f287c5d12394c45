// Reading CSV tables of series in columns, each series cut at its gaps so
// that every value keeps its time.
#include "input/csv_table.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace varnelo {
namespace {

// Times beyond this are refused: the years of a series are whole numbers
// of 32 bits.
constexpr double kLargestTime = 1.0e8;

// Only blanks and tabs are cut from the front; a trailing carriage return is cut as well. The
// result views the same text, so it must not outlive `s`.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The separator of the header row: a semicolon when it holds more
// semicolons than commas outside quotes.
char separator_of(std::string_view header) {
  // Each double quote flips `quoted`, so a doubled quote inside a quoted name flips twice and
  // leaves counting unchanged. A tie, including a header with neither sign, gives a comma;
  // "Year;A,1;B" has 2 semicolons to 1 comma and gives ';'.
  std::int32_t commas = 0;
  std::int32_t semicolons = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ',') ++commas;
    if (!quoted && c == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

// A cell as a number; with the semicolon separator a decimal comma is a
// decimal point.
bool cell_number(std::string_view cell, char separator, double& value) {
  // The cell is copied because it is rewritten: under ';' the cell "1,5" becomes "1.5". A leading
  // '+' is dropped before parsing.
  std::string text(trim(cell));
  if (separator == ';') {
    for (char& c : text) {
      if (c == ',') c = '.';
    }
  }
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  if (text.empty()) return false;
  // The whole text must be consumed ("12a" fails), and infinities and NaN are refused.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

bool is_missing(std::string_view cell) {
  const std::string_view t = trim(cell);
  // Only an empty cell or these four spellings count as missing; any other text must parse as a
  // number or the reading stops.
  return t.empty() || t == "NA" || t == "na" || t == "NaN" || t == "nan";
}

// A time as a text: whole numbers without a decimal point.
std::string time_text(double t) {
  // 1950.0 gives "1950"; other values take the shortest form that reads back the same, or "?" if
  // it does not fit.
  if (t == std::floor(t) && std::fabs(t) < 1e9) return std::to_string(static_cast<long long>(t));
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, t);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Equal ends give one time, so a gap of one row reads "1952" rather than "1952-1952".
std::string span_text(double a, double b) { return a == b ? time_text(a) : time_text(a) + "-" + time_text(b); }

// A row of the table: its time, line, and cells (missing when absent).
struct Row {
  double time = 0.0;
  std::int32_t line = 0;
  // One entry per series column, empty where the cell was missing or absent from a short row.
  std::vector<std::optional<float>> cells;
};

}  // namespace

// A separator inside quotes stays in the cell, and a carriage return outside quotes is dropped. At
// least one cell is always returned: an empty line gives one empty cell, and a trailing separator
// gives an empty last cell.
std::vector<std::string> csv_cells(std::string_view line, char separator) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

PlainReading read_csv_table(fio::FileUnit& file) {
  PlainReading out;
  // Clearing the series means a stopped reading returns only its report, never a partial set of
  // series.
  auto stop = [&out](Problem p, std::int32_t line, std::string message) {
    out.report.status = ReadStatus::stopped;
    out.report.diagnostics.push_back(plain_diagnostic(p, Severity::error, line, std::move(message)));
    out.series.clear();
  };
  std::string record;
  std::vector<std::string> names;
  char separator = ',';
  std::int32_t headerLine = 0;
  while (file.read_record(record)) {
    if (trim(record).empty()) continue;
    headerLine = file.line();
    separator = separator_of(record);
    names = csv_cells(record, separator);
    break;
  }
  if (names.size() < 2) {
    stop(Problem::unreadable_line, headerLine, "no header row of a time column and series columns");
    return out;
  }
  const std::size_t columns = names.size() - 1;
  std::vector<Row> rows;
  while (file.read_record(record)) {
    if (trim(record).empty()) continue;
    const std::int32_t line = file.line();
    const std::vector<std::string> cells = csv_cells(record, separator);
    Row row;
    row.line = line;
    // `cells[0]` always exists, since `csv_cells` returns at least one cell.
    if (!cell_number(cells[0], separator, row.time)) {
      stop(Problem::unreadable_line, line, "the time \"" + std::string(trim(cells[0])) + "\" is not a number");
      return out;
    }
    if (std::fabs(row.time) > kLargestTime) {
      stop(Problem::unreadable_line, line, "the time " + time_text(row.time) + " is out of range");
      return out;
    }
    // Equal times stop the reading too, because each row must be strictly later than the one
    // before.
    if (!rows.empty() && !(row.time > rows.back().time)) {
      stop(Problem::unreadable_line, line,
           "the times of the first column do not increase: " + time_text(row.time) + " after " +
               time_text(rows.back().time));
      return out;
    }
    // Rows shorter than the header are allowed: their absent cells stay empty.
    if (cells.size() > names.size()) {
      stop(Problem::unreadable_line, line,
           std::to_string(cells.size()) + " cells where the header row has " + std::to_string(names.size()));
      return out;
    }
    row.cells.resize(columns);
    for (std::size_t c = 1; c < cells.size(); ++c) {
      if (is_missing(cells[c])) continue;
      double v = 0.0;
      if (!cell_number(cells[c], separator, v)) {
        stop(Problem::value_token_unreadable, line,
             "the value \"" + std::string(trim(cells[c])) + "\" of " + std::string(trim(names[c])) +
                 " is not a number (nor empty, nor NA)");
        return out;
      }
      // Cell c is series column c-1, since cell 0 holds the time.
      row.cells[c - 1] = static_cast<float>(v);
    }
    rows.push_back(std::move(row));
  }
  // The regular step of the times: the first one; a longer step between
  // two rows is a gap of the rows missing there.
  const double step = rows.size() >= 2 ? rows[1].time - rows[0].time : 1.0;
  // The 1% margin absorbs rounding. With a step of 1, times 1950 then 1952 differ by 2 > 1.01,
  // which marks the rows between them as missing.
  const auto rows_missing_between = [step](double a, double b) { return b - a > step * 1.01; };
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string name(trim(names[c + 1]));
    // `rows.size()` marks "no value yet".
    std::size_t firstRow = rows.size();
    std::size_t lastRow = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r].cells[c]) continue;
      if (firstRow == rows.size()) firstRow = r;
      lastRow = r;
    }
    if (firstRow == rows.size()) {
      out.report.diagnostics.push_back(plain_diagnostic(Problem::series_lost, Severity::warning, headerLine,
                                                        "column " + name + " holds no values"));
      continue;
    }
    // The parts of the run between its gaps, and the gaps' times.
    std::vector<PlainSeries> parts;
    std::vector<std::string> gaps;
    PlainSeries part;
    double lastTime = 0.0;
    for (std::size_t r = firstRow; r <= lastRow; ++r) {
      const std::optional<float>& v = rows[r].cells[c];
      if (!v) continue;
      const bool gapBefore = !part.values.empty() && (!rows[r - 1].cells[c] || rows_missing_between(lastTime, rows[r].time));
      if (gapBefore) {
        gaps.push_back(span_text(lastTime + step, rows[r].time - step));
        parts.push_back(std::move(part));
        part = PlainSeries{};
      }
      if (part.values.empty()) {
        // Times are rounded to whole years for `first` and `last`.
        part.first = static_cast<std::int32_t>(std::lround(rows[r].time));
        part.line = rows[r].line;
      }
      part.values.push_back(*v);
      part.last = static_cast<std::int32_t>(std::lround(rows[r].time));
      lastTime = rows[r].time;
    }
    parts.push_back(std::move(part));
    // Every part takes the regular step of the table as its spacing.
    for (PlainSeries& p : parts) p.dt = static_cast<float>(step);
    // An unbroken series keeps its plain name, and no warning is given.
    if (parts.size() == 1) {
      parts[0].name = name;
      out.series.push_back(std::move(parts[0]));
      continue;
    }
    std::string listed;
    // The names read "A.1 (1950-1951), A.2 (1953-1960) and A.3 (...)": commas between parts and
    // "and" before the last.
    for (std::size_t k = 0; k < parts.size(); ++k) {
      parts[k].name = name + "." + std::to_string(k + 1);
      if (k > 0) listed += k + 1 == parts.size() ? " and " : ", ";
      listed += parts[k].name + " (" + std::to_string(parts[k].first) + "-" + std::to_string(parts[k].last) + ")";
    }
    std::string gapList;
    for (std::size_t k = 0; k < gaps.size(); ++k) gapList += (k > 0 ? ", " : "") + gaps[k];
    // The warning points at the line where the second part begins, the first value after a gap.
    out.report.diagnostics.push_back(plain_diagnostic(
        Problem::dating_lost, Severity::warning, parts[1].line,
        "series " + name + " has no values for " + gapList + ": read as " + listed));
    for (PlainSeries& p : parts) out.series.push_back(std::move(p));
  }
  out.report.seriesKept = static_cast<std::int32_t>(out.series.size());
  // Every part counts as a series of the file, so this equals the number kept.
  out.report.seriesInFile = out.report.seriesKept;
  return out;
}

}  // namespace varnelo
