// Reading Heidelberg files: header keys in any order, the data blocks of
// single ring widths and of rings with their counts, padding after the
// series' length passed over.
#include "input/heidelberg.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace varnelo {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// True when `line` begins with `tag` (letter case aside).
bool starts_with_tag(std::string_view line, std::string_view tag) {
  return line.size() >= tag.size() && lower(line.substr(0, tag.size())) == tag;
}

// Years and lengths beyond this are not taken: no series reaches them, and
// the sums that date a series stay far from overflow.
constexpr std::int32_t kLargestKey = 100000000;

// The integer value of `key`, or nothing when it is absent, not an integer
// or beyond kLargestKey.
std::optional<std::int32_t> integer_key(const std::map<std::string, std::string>& keys, const char* key) {
  const auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  const std::string_view text = trim(it->second);
  std::int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || v > kLargestKey || v < -kLargestKey) {
    return std::nullopt;
  }
  return v;
}

// The numbers of a data line; false when some item is not a number.
bool line_numbers(std::string_view line, std::vector<float>& numbers) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    float v = 0.0f;
    const auto [ptr, ec] = std::from_chars(line.data() + i, line.data() + end, v);
    if (ec != std::errc() || ptr != line.data() + end || !std::isfinite(v)) return false;
    numbers.push_back(v);
    i = end;
  }
  return true;
}

// Numbers a ring of each kind of data block, 0 for a kind not known.
std::int32_t numbers_per_ring(const std::string& kind) {
  if (kind == "single" || kind == "tree") return 1;
  if (kind == "double" || kind == "halfchrono") return 2;
  if (kind == "quadro" || kind == "chrono") return 4;
  return 0;
}

// One series as it is gathered: its header, its data block and its lines.
struct Block {
  std::map<std::string, std::string> keys;  // keys in lower case
  std::int32_t headerLine = 0;
  std::int32_t dataLine = 0;
  std::int32_t perRing = 1;
  std::vector<float> numbers;
  bool hasData = false;
};

// Turns a finished block into a series, with a warning where its header
// and its data disagree.
void finish(const Block& b, PlainReading& out) {
  if (!b.hasData) return;
  PlainSeries s;
  s.line = b.headerLine > 0 ? b.headerLine : b.dataLine;
  const auto name = b.keys.find("keycode") != b.keys.end() ? b.keys.find("keycode") : b.keys.find("keyno");
  s.name = name != b.keys.end() ? std::string(trim(name->second)) : std::string();
  if (s.name.empty()) s.name = "series " + std::to_string(out.series.size() + 1);
  const std::size_t rings = b.numbers.size() / static_cast<std::size_t>(b.perRing);
  const std::optional<std::int32_t> begin = integer_key(b.keys, "datebegin");
  const std::optional<std::int32_t> end = integer_key(b.keys, "dateend");
  std::optional<std::int32_t> length = integer_key(b.keys, "length");
  if (!length && begin && end && *end >= *begin) length = *end - *begin + 1;
  std::size_t n = rings;
  if (length && *length >= 0) {
    if (static_cast<std::size_t>(*length) > rings) {
      out.report.diagnostics.push_back(plain_diagnostic(
          Problem::block_values_cut_short, Severity::warning, b.dataLine,
          "series " + s.name + " has " + std::to_string(rings) + " values where its header gives " +
              std::to_string(*length) + ": the values there are kept"));
    } else {
      n = static_cast<std::size_t>(*length);
    }
  } else {
    // Without a length the zeros that fill the last line are padding.
    while (n > 0 && b.numbers[(n - 1) * static_cast<std::size_t>(b.perRing)] == 0.0f) --n;
  }
  for (std::size_t i = 0; i < n; ++i) s.values.push_back(b.numbers[i * static_cast<std::size_t>(b.perRing)]);
  if (s.values.empty()) {
    out.report.diagnostics.push_back(plain_diagnostic(Problem::series_lost, Severity::warning, b.dataLine,
                                                      "series " + s.name + " has no values"));
    return;
  }
  const auto count = static_cast<std::int32_t>(s.values.size());
  if (begin) {
    s.first = *begin;
    if (end && *end != *begin + count - 1) {
      out.report.diagnostics.push_back(plain_diagnostic(
          Problem::block_values_cut_short, Severity::warning, b.headerLine,
          "series " + s.name + ": DateEnd=" + std::to_string(*end) + " does not match DateBegin=" +
              std::to_string(*begin) + " and its " + std::to_string(count) + " values: DateBegin is used"));
    }
  } else if (end) {
    s.first = *end - count + 1;
  } else {
    s.first = 1;
    out.report.diagnostics.push_back(plain_diagnostic(Problem::block_values_cut_short, Severity::warning,
                                                      b.headerLine,
                                                      "series " + s.name + " has no DateBegin nor DateEnd that reads: "
                                                      "its values are numbered from 1"));
  }
  s.last = s.first + count - 1;
  out.series.push_back(std::move(s));
}

}  // namespace

PlainReading read_heidelberg(fio::FileUnit& file) {
  PlainReading out;
  Block block;
  bool inData = false;
  std::string record;
  while (file.read_record(record)) {
    const std::int32_t lineNo = file.line();
    const std::string_view line = trim(record);
    if (starts_with_tag(line, "header:")) {
      finish(block, out);
      block = Block{};
      block.headerLine = lineNo;
      inData = false;
      continue;
    }
    if (starts_with_tag(line, "data:")) {
      const std::string kind = lower(trim(line.substr(5)));
      if (block.hasData) {  // a data block without a header of its own
        finish(block, out);
        block = Block{};
      }
      block.perRing = numbers_per_ring(kind);
      block.dataLine = lineNo;
      if (block.perRing == 0) {
        out.report.status = ReadStatus::stopped;
        out.series.clear();
        out.report.diagnostics.push_back(plain_diagnostic(Problem::unreadable_line, Severity::error, lineNo,
                                                          "data block of a kind not known: " + std::string(line)));
        return out;
      }
      block.hasData = true;
      inData = true;
      continue;
    }
    if (line.empty()) continue;
    if (inData) {
      if (!line_numbers(line, block.numbers)) {
        out.report.status = ReadStatus::stopped;
        out.series.clear();
        out.report.diagnostics.push_back(plain_diagnostic(Problem::block_values_unreadable, Severity::error, lineNo,
                                                          "a line of the data block that is not numbers"));
        return out;
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      out.report.diagnostics.push_back(
          plain_diagnostic(Problem::text_line, Severity::note, lineNo, "a header line that is not Key=Value"));
      continue;
    }
    block.keys[lower(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
  }
  finish(block, out);
  out.report.seriesKept = static_cast<std::int32_t>(out.series.size());
  out.report.seriesInFile = out.report.seriesKept;
  return out;
}

}  // namespace varnelo
