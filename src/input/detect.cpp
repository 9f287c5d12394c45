// Detection of a data file's layout from its first lines: the fixed columns
// of the decade layouts, the tags of Heidelberg files, the header row of
// CSV tables and the shapes of the column layouts.
#include "input/detect.hpp"

#include <charconv>
#include <string_view>
#include <vector>

#include "input/csv_table.hpp"

namespace varnelo {
namespace {

// Lines looked at: enough for a few series of any layout.
constexpr std::size_t kLinesLooked = 400;

// The decade layouts' records are 80 columns; what stands beyond (a block
// label) is not looked at.
constexpr std::size_t kDecadeRecord = 80;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool is_integer(std::string_view s) {
  s = trim(s);
  if (s.empty()) return false;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool is_number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool starts_with_tag(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tag[i]) return false;
  }
  return true;
}

// A line of a Heidelberg file's own: "HEADER:" alone, or "DATA:" and the
// kind of the block in one word.
bool heidelberg_tag(std::string_view line) {
  if (line.size() == 7 && starts_with_tag(line, "HEADER:")) return true;
  if (line.size() <= 5 || !starts_with_tag(line, "DATA:")) return false;
  for (char c : line.substr(5)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// True when every blank-parted item of `line` from index `from` on is an
// integer ending at a column that `end_fits` accepts (columns from 1), and
// there is at least one.
template <class Fits>
bool integers_ending_at(std::string_view line, std::size_t from, Fits end_fits) {
  std::size_t i = from;
  std::int32_t items = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ') ++end;
    if (!is_integer(line.substr(i, end - i)) || !end_fits(end)) return false;
    ++items;
    i = end;
  }
  return items > 0;
}

std::string_view decade_record(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return line.substr(0, std::min(line.size(), kDecadeRecord));
}

// A ring-width line: a name in columns 1-8, a year in 9-12, and up to
// eleven values (ten and an end marker) right-aligned in fields of six.
bool ring_width_line(std::string_view raw) {
  const std::string_view line = decade_record(raw);
  if (line.size() < 13 || trim(line.substr(0, 8)).empty() || !is_integer(line.substr(8, 4))) return false;
  return integers_ending_at(line, 12, [](std::size_t end) { return end >= 18 && (end - 12) % 6 == 0 && end <= 78; });
}

// A chronology line: a name in columns 1-6, a year in 7-10, and pairs of a
// four-column index and a three-column sample count.
bool chronology_line(std::string_view raw) {
  const std::string_view line = decade_record(raw);
  if (line.size() < 14 || trim(line.substr(0, 6)).empty() || !is_integer(line.substr(6, 4))) return false;
  return integers_ending_at(line, 10, [](std::size_t end) {
    return end >= 14 && ((end - 14) % 7 == 0 || (end - 17) % 7 == 0);
  });
}

// The blank- or comma-parted items of a line.
std::vector<std::string_view> items_of(std::string_view line) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  const auto parts = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
  while (i < line.size()) {
    while (i < line.size() && parts(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !parts(line[end])) ++end;
    items.push_back(line.substr(i, end - i));
    i = end;
  }
  return items;
}

bool pair_line(std::string_view line) {
  const std::vector<std::string_view> items = items_of(line);
  return items.size() == 2 && is_number(items[0]) && is_number(items[1]);
}

bool single_number_line(std::string_view line) {
  const std::vector<std::string_view> items = items_of(line);
  return items.size() == 1 && is_number(items[0]);
}

// A header row parted by commas or semicolons, its first cell not a
// number, over rows whose first cell is a number and that have no more
// cells than the header.
bool csv_table(const std::vector<std::string>& lines) {
  std::size_t k = 0;
  while (k < lines.size() && trim(lines[k]).empty()) ++k;
  if (k >= lines.size()) return false;
  const std::string_view header = lines[k];
  const char separator = header.find(';') != std::string_view::npos &&
                                 csv_cells(header, ';').size() > csv_cells(header, ',').size()
                             ? ';'
                             : ',';
  const std::vector<std::string> names = csv_cells(header, separator);
  if (names.size() < 2 || is_number(names[0])) return false;
  std::int32_t rows = 0;
  for (std::size_t i = k + 1; i < lines.size() && rows < 50; ++i) {
    if (trim(lines[i]).empty()) continue;
    const std::vector<std::string> cells = csv_cells(lines[i], separator);
    std::string first = cells[0];
    if (separator == ';') {
      for (char& c : first) {
        if (c == ',') c = '.';
      }
    }
    if (cells.size() < 2 || cells.size() > names.size() || !is_number(first)) return false;
    ++rows;
  }
  return rows > 0;
}

}  // namespace

Detection detect_layout(fio::FileUnit& file) {
  std::vector<std::string> lines;
  std::string record;
  while (lines.size() < kLinesLooked && file.read_record(record)) lines.push_back(record);

  std::size_t nonBlank = 0;
  std::size_t rings = 0;
  std::size_t chronologies = 0;
  for (const std::string& line : lines) {
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    if (heidelberg_tag(t)) return {layoutHeidelberg, 0, "Heidelberg"};
    ++nonBlank;
    if (ring_width_line(line)) ++rings;
    if (chronology_line(line)) ++chronologies;
  }
  if (nonBlank == 0) return {};
  // Most lines of a decade file are data; its few others are titles.
  const std::size_t decade = std::max(rings, chronologies);
  if (decade >= 1 && 2 * decade >= nonBlank) {
    if (rings >= chronologies) return {1, 0, "decade ring widths (layout 1)"};
    return {2, 0, "decade chronology (layout 2)"};
  }
  if (csv_table(lines)) return {layoutCsv, 0, "CSV table"};

  // The column layouts, by the shape of the lines after the first ones.
  std::vector<std::string_view> filled;
  for (const std::string& line : lines) {
    if (!trim(line).empty()) filled.push_back(line);
  }
  if (filled.size() >= 3 && !is_number(trim(filled[0])) && is_integer(filled[1]) && single_number_line(filled[2])) {
    return {3, 0, "single column (layout 3)"};
  }
  // Two columns: a heading line over pairs, after lines to skip.
  for (std::size_t i = 0; i + 2 < lines.size() && i <= 99; ++i) {
    if (trim(lines[i]).empty() || pair_line(lines[i])) continue;
    if (pair_line(lines[i + 1]) && pair_line(lines[i + 2])) {
      const std::string skipped = i == 1 ? "1 line" : std::to_string(i) + " lines";
      return {4, static_cast<std::int32_t>(i), "two columns (layout 4, " + skipped + " skipped)"};
    }
  }
  return {};
}

}  // namespace varnelo
