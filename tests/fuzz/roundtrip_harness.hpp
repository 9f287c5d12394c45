// Writes known series in one of the layouts the command line reads, damages
// the file in one of the ways a reader can see (a dated line repeated or
// left out, a value that is not a plain number, a tab or NUL byte inside a
// data line), reads it back as `varnelo analyse` does, and checks the rule
// every reading keeps: a reading that would exit 0 (no warning, no series
// refused) holds exactly the series that were written, each value at its
// year. Shared by the libFuzzer target and the regression tests, which
// run it over a fixed range of seeds.
//
// Input: a stream of bytes from which the layout, the series and the
// damage are drawn; an input that runs out draws zeros.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/whole_file.hpp"
#include "readers_harness.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::fuzzing {

// Draws small numbers from the input bytes.
class Draw {
 public:
  Draw(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A number from 0 to n - 1 (n >= 1).
  std::uint32_t below(std::uint32_t n) {
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) v = v << 8 | next();
    return v % n;
  }
  std::int32_t between(std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(below(static_cast<std::uint32_t>(hi - lo + 1)));
  }

 private:
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// One series as written: its name, first year and values (each the number
// its field or token holds, scaled as the layout scales it).
struct WrittenSeries {
  std::string name;
  std::int32_t first = 0;
  std::vector<float> values;
};

// A written file: its lines, which of them are data lines, and which data
// lines carry their own year (a repeated or missing one can be seen).
struct WrittenFile {
  std::int32_t layout = 0;
  ReaderAnswers answers;
  std::vector<std::string> lines;
  std::vector<bool> data;   // the line holds values
  std::vector<bool> dated;  // ... and a year of its own, inside a series
  std::vector<WrittenSeries> series;

  void add(std::string line, bool isData, bool isDated) {
    lines.push_back(std::move(line));
    data.push_back(isData);
    dated.push_back(isDated);
  }
};

inline std::string series_name(Draw& d, std::size_t place) {
  std::string name;
  const std::int32_t length = d.between(2, 5);
  for (std::int32_t i = 0; i < length; ++i) name += static_cast<char>('A' + d.below(26));
  return name + static_cast<char>('0' + place);  // distinct within the file
}

inline std::string format(const char* pattern, std::int32_t a, std::int32_t b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// Ring widths: decade lines "NAME    YEAR" and hundredths in fields of
// six, closed by 999.
inline void write_ring_widths(Draw& d, std::size_t count, WrittenFile& f) {
  for (std::size_t s = 0; s < count; ++s) {
    WrittenSeries w{series_name(d, s), d.between(1000, 1980), {}};
    const std::int32_t last = w.first + d.between(0, 45);
    for (std::int32_t y = w.first; y <= last;) {
      const bool inside = y != w.first && y - y % 10 + 9 < last;  // neither the first line nor the last
      std::string line = w.name + std::string(8 - w.name.size(), ' ') + format("%4d", y);
      for (const std::int32_t end = std::min(last, y - y % 10 + 9); y <= end; ++y) {
        const std::int32_t v = d.between(0, 998);
        line += format("%6d", v);
        w.values.push_back(static_cast<float>(v) * 0.01f);
      }
      if (y > last) line += format("%6d", 999);
      f.add(line, true, inside);
    }
    f.series.push_back(std::move(w));
  }
}

// Chronologies: three header lines, then decade lines of index (thousandths)
// and sample depth pairs, the year's pairs after the last value filled with
// the end marker 9990 and depth 0.
inline void write_chronologies(Draw& d, std::size_t count, WrittenFile& f) {
  for (std::size_t s = 0; s < count; ++s) {
    WrittenSeries w{series_name(d, s), d.between(1000, 1980), {}};
    w.name.resize(std::min<std::size_t>(w.name.size(), 6));
    const std::string id = w.name + std::string(6 - w.name.size(), ' ');
    f.add(id + "1 A SITE NAME", false, false);
    f.add(id + "2 A PLACE", false, false);
    f.add(id + "3 SOMEONE", false, false);
    const std::int32_t last = w.first + d.between(0, 45);
    for (std::int32_t decade = w.first - w.first % 10; decade <= last + 1; decade += 10) {
      std::string line = id + format("%4d", std::max(decade, w.first));
      for (std::int32_t y = decade; y < decade + 10; ++y) {
        if (y < w.first) {
          line += format("%4d%3d", 9990, 0);
        } else if (y <= last) {
          const std::int32_t v = d.between(1, 8999);
          line += format("%4d%3d", v, d.between(1, 99));
          w.values.push_back(static_cast<float>(v) * 0.001f);
        } else {
          line += format("%4d%3d", 9990, 0);
        }
      }
      f.add(line, true, decade > w.first - w.first % 10 && decade <= last);
    }
    f.series.push_back(std::move(w));
  }
}

// A value written with three decimals, and the number it is.
inline std::string decimal_value(Draw& d, std::vector<float>& values) {
  const std::int32_t v = d.between(0, 99999);
  const std::string text = format("%d.%03d", v / 1000, v % 1000);
  values.push_back(std::strtof(text.c_str(), nullptr));
  return text;
}

// Single column: a name line, a first-year line, then a value a line.
inline void write_single_column(Draw& d, std::size_t count, WrittenFile& f) {
  for (std::size_t s = 0; s < count; ++s) {
    WrittenSeries w{series_name(d, s), d.between(1, 2500), {}};
    f.add(w.name, false, false);
    f.add(format("%d", w.first), false, false);
    const std::int32_t n = d.between(1, 40);
    for (std::int32_t i = 0; i < n; ++i) f.add(decimal_value(d, w.values), true, false);
    f.series.push_back(std::move(w));
  }
}

// Two columns: a heading, then "time value" lines a year apart.
inline void write_two_columns(Draw& d, WrittenFile& f) {
  f.answers.skip = 0;
  WrittenSeries w{"value", d.between(1, 2500), {}};
  f.add("time    value", false, false);
  const std::int32_t n = d.between(5, 60);  // enough steps for the usual one to show
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string v = decimal_value(d, w.values);
    f.add(format("%d ", w.first + i) + v, true, i > 0 && i + 1 < n);
  }
  f.series.push_back(std::move(w));
}

// Multiple columns: a heading "YEAR A B ...", then a row a year, each
// series a run of rows with the filler outside it.
inline void write_multiple_columns(Draw& d, std::size_t count, WrittenFile& f) {
  const std::string filler = "-9.9";
  f.answers.skip = 0;
  f.answers.columns = static_cast<std::int32_t>(count + 1);
  f.answers.filler = filler;
  const std::int32_t start = d.between(1, 2400);
  const std::int32_t rows = d.between(2, 50);
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;  // rows of each series
  std::string heading = "YEAR";
  for (std::size_t s = 0; s < count; ++s) {
    const std::int32_t a = d.between(0, rows - 1);
    const std::int32_t b = d.between(a, rows - 1);
    spans.emplace_back(a, b);
    WrittenSeries w{series_name(d, s), start + a, {}};
    heading += " " + w.name;
    f.series.push_back(std::move(w));
  }
  f.add(heading, false, false);
  for (std::int32_t r = 0; r < rows; ++r) {
    std::string line = format("%d", start + r);
    bool inside = false;
    for (std::size_t s = 0; s < count; ++s) {
      const bool in = r >= spans[s].first && r <= spans[s].second;
      line += " " + (in ? decimal_value(d, f.series[s].values) : filler);
      inside = inside || (in && r > spans[s].first && r < spans[s].second);
    }
    f.add(line, true, inside);
  }
}

inline WrittenFile write_file(Draw& d) {
  WrittenFile f;
  f.layout = d.between(1, 5);
  const auto count = static_cast<std::size_t>(d.between(1, 3));
  switch (f.layout) {
    case 1: write_ring_widths(d, count, f); break;
    case 2: write_chronologies(d, count, f); break;
    case 3: write_single_column(d, count, f); break;
    case 4: write_two_columns(d, f); break;
    default: write_multiple_columns(d, count, f); break;
  }
  return f;
}

// The damage done to a file.
enum class Damage : std::uint8_t { none, repeat_line, drop_line, odd_value, control_byte };

// A place of the file's lines with `want` set, or -1 when there is none.
inline std::int32_t pick_line(Draw& d, const std::vector<bool>& want) {
  std::vector<std::int32_t> places;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i]) places.push_back(static_cast<std::int32_t>(i));
  }
  if (places.empty()) return -1;
  return places[d.below(static_cast<std::uint32_t>(places.size()))];
}

// Damages `f` in place; the kind of damage done (none when the file has no
// line it applies to).
inline Damage damage_file(Draw& d, WrittenFile& f) {
  const auto kind = static_cast<Damage>(d.below(5));
  switch (kind) {
    case Damage::none: return Damage::none;
    case Damage::repeat_line:
    case Damage::drop_line: {
      // Layouts whose lines carry no year cannot tell a line repeated or
      // left out: only dated lines inside a series are damaged so.
      const std::int32_t at = pick_line(d, f.dated);
      if (at < 0) return Damage::none;
      const auto pos = f.lines.begin() + at;
      if (kind == Damage::repeat_line) {
        f.lines.insert(pos, *pos);
      } else {
        f.lines.erase(pos);
      }
      return kind;
    }
    case Damage::odd_value: {
      // A value field given something that is not a plain number of its
      // width: the ring widths' and chronologies' fields are fixed.
      static const char* const odd[] = {"2x3", "1-3", "3*5", "1,4", "1..2", "--", "1e"};
      const std::int32_t at = pick_line(d, f.data);
      if (at < 0) return Damage::none;
      std::string& line = f.lines[static_cast<std::size_t>(at)];
      const std::uint32_t which = d.below(7);
      if (f.layout == 1 || f.layout == 2) {
        const std::size_t width = f.layout == 1 ? 6 : 7;
        const std::size_t start = f.layout == 1 ? 12 : 10;
        const std::size_t fields = (line.size() - start) / width;
        if (fields == 0) return Damage::none;
        const std::size_t field = start + width * d.below(static_cast<std::uint32_t>(fields));
        // Right-aligned in the value's field: six columns, or the index's four.
        const std::string token = odd[which];
        const std::string text = std::string((f.layout == 1 ? 6 : 4) - token.size(), ' ') + token;
        line.replace(field, text.size(), text);
      } else {
        // The last token of the line (its value, or the last column's).
        const std::size_t cut = line.rfind(' ');
        line = (cut == std::string::npos ? std::string() : line.substr(0, cut + 1)) + odd[which];
      }
      return kind;
    }
    case Damage::control_byte: {
      const std::int32_t at = pick_line(d, f.data);
      if (at < 0) return Damage::none;
      std::string& line = f.lines[static_cast<std::size_t>(at)];
      const std::size_t where = d.below(static_cast<std::uint32_t>(line.size() + 1));
      line.insert(where, 1, d.below(2) == 0 ? '\t' : '\0');
      return kind;
    }
  }
  return Damage::none;
}

// The file every run writes and reads (one per process).
inline const std::string& roundtrip_file() {
  static const std::string path = new_scratch_file("varnelo-roundtrip");
  return path;
}

// What a reading that raised no word holds against what was written: an
// empty string when they agree, otherwise what differs.
inline std::string difference(const std::vector<FileSeries>& read, const std::vector<WrittenSeries>& written) {
  if (read.size() != written.size()) {
    return std::to_string(read.size()) + " series read, " + std::to_string(written.size()) + " written";
  }
  for (std::size_t s = 0; s < read.size(); ++s) {
    const FileSeries& r = read[s];
    const WrittenSeries& w = written[s];
    const std::string which = "series " + std::to_string(s + 1) + " \"" + w.name + "\": ";
    if (r.name != w.name) return which + "read as \"" + r.name + "\"";
    if (r.first != w.first) return which + "first year " + std::to_string(r.first) + ", written " + std::to_string(w.first);
    if (r.values.size() != w.values.size()) {
      return which + std::to_string(r.values.size()) + " values read, " + std::to_string(w.values.size()) + " written";
    }
    for (std::size_t i = 0; i < w.values.size(); ++i) {
      const float tolerance = 1e-5f * std::max(1.0f, std::fabs(w.values[i]));
      if (!(std::fabs(r.values[i] - w.values[i]) <= tolerance)) {
        return which + "value " + std::to_string(i + 1) + " read as " + std::to_string(r.values[i]) + ", written " +
               std::to_string(w.values[i]);
      }
    }
  }
  return {};
}

// The result of one round trip.
struct RoundTrip {
  WrittenFile file;
  Damage damage = Damage::none;
  bool silent = false;     // read without a warning or a refused series: exit status 0
  std::string difference;  // what a silent reading got wrong; empty when nothing
};

inline RoundTrip round_trip(const std::uint8_t* data, std::size_t size) {
  Draw d(data, size);
  RoundTrip trip;
  trip.file = write_file(d);
  trip.damage = damage_file(d, trip.file);
  if (std::FILE* out = std::fopen(roundtrip_file().c_str(), "wb")) {
    for (const std::string& line : trip.file.lines) {
      std::fwrite(line.data(), 1, line.size(), out);
      std::fputc('\n', out);
    }
    std::fclose(out);
  }
  static auto store = std::make_unique<SeriesStore>();
  static auto tables = std::make_unique<ReaderTables>();
  std::vector<FileSeries> series;
  std::vector<std::string> messages;
  const ReadOutcome outcome = read_whole_file(roundtrip_file(), trip.file.layout, trip.file.answers, *store,
                                              *tables, series, messages);
  trip.silent = outcome == ReadOutcome::read && messages.empty() &&
                std::none_of(series.begin(), series.end(), [](const FileSeries& s) { return !s.refusal.empty(); });
  if (trip.silent) trip.difference = difference(series, trip.file.series);
  return trip;
}

// The file's text, for a failure's message.
inline std::string file_text(const WrittenFile& f) {
  std::string text;
  for (const std::string& line : f.lines) {
    for (const char c : line) {
      if (c == '\t') {
        text += "\\t";
      } else if (c == '\0') {
        text += "\\0";
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  return text;
}

// Runs one input: aborts when a silent reading differs from what was written.
inline void run_round_trip(const std::uint8_t* data, std::size_t size) {
  const RoundTrip trip = round_trip(data, size);
  if (!trip.difference.empty()) {
    std::fprintf(stderr, "layout %d, damage %d: %s\n%s", trip.file.layout, static_cast<int>(trip.damage),
                 trip.difference.c_str(), file_text(trip.file).c_str());
    std::abort();
  }
}

}  // namespace varnelo::fuzzing
