// Reading a whole data file for the command line: the readers ask their
// questions on the console, which is bound to the scripted answers while
// they run, and their console lines are kept in a file of their own.
#include "batch/whole_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/data_input.hpp"
#include "input/layouts.hpp"
#include "input/tree_ring.hpp"

namespace varnelo::batch {
namespace {

// The unit the data file is read on, as in the dialogue.
constexpr int kDataUnit = 17;
// The end of the data as the decade reader reports it.
constexpr std::int32_t kEndOfData = -999;
// Empty answer lines after the scripted answers: a reader that pauses
// before it stops finds its Return.
constexpr int kSpareAnswerLines = 8;

// Where the readers' console lines are kept while a file is read: one file
// per process, so that the stop hook finds it without being told.
std::string console_keep_path() {
  return (std::filesystem::temp_directory_path() / ("varnelo-analyse-" + std::to_string(getpid()) + ".console"))
      .string();
}

// Every line of the file at `path`.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return lines;
  std::string line;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(f);
  return lines;
}

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// Called instead of ending the process when a reader stops the program.
// A stop with status 2 has already written its one diagnostic line; a
// reader's own stop (status 1) left its message among its console lines,
// after the first line that names the file: those that tell of an error
// are joined into one line. Either way the file was not read: status 2.
[[noreturn]] void stopped_while_reading(int status) {
  const std::string path = console_keep_path();
  if (status != 2) {
    const std::vector<std::string> lines = file_lines(path);
    std::string message;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string line = trimmed(lines[i]);
      if (line.find("rror") == std::string::npos && line.find("Series:") == std::string::npos) continue;
      if (!message.empty()) message += "; ";
      message += line;
    }
    if (message.empty()) message = "the reader stopped on data it cannot read";
    const std::string head = lines.empty() ? std::string("varnelo analyse") : lines[0];
    fio::write_formatted(fio::error_stream(), "(a)", {fio::Out(head + ": " + message)});
  }
  std::remove(path.c_str());
  std::_Exit(2);
}

// The console bound to the scripted answers and to the file that keeps
// its lines, for the life of the object; then standard input and output.
class ScriptedConsole {
 public:
  ScriptedConsole(const std::string& answers, const std::string& head)
      : answers_(answers), path_(console_keep_path()) {
    in_ = fmemopen(answers_.data(), answers_.size(), "r");
    out_ = std::fopen(path_.c_str(), "w+b");
    if (out_ != nullptr) {
      // Unbuffered, so that the stop hook reads every line written.
      std::setvbuf(out_, nullptr, _IONBF, 0);
      std::fputs(head.c_str(), out_);
      std::fputc('\n', out_);
    }
    fio::console().rebind(in_, out_ != nullptr ? out_ : in_);
    fio::set_stop_hook(stopped_while_reading);
  }
  ~ScriptedConsole() {
    fio::set_stop_hook(nullptr);
    fio::console().rebind(stdin, stdout);
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    std::remove(path_.c_str());
  }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  // The lines the readers wrote that warn of something the user should
  // know, trimmed. The note that the store keeps only its first series is
  // left out: the file is read in groups until every series is in.
  void collect_warnings(std::vector<std::string>& warnings) const {
    if (out_ != nullptr) std::fflush(out_);
    const std::vector<std::string> lines = file_lines(path_);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].find("WARNING") == std::string::npos) continue;
      if (lines[i].find("series; only the first") != std::string::npos) continue;
      // A group read again repeats the warnings of the file's start.
      const std::string w = trimmed(lines[i]);
      if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
    }
  }

 private:
  std::string answers_;
  std::string path_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

std::string right_justified(std::int32_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// Series `k` of the store (a pair number in the two-column layout) as the
// series selection builds it: its values, name and mean time step.
FileSeries take_series(SeriesStore& store, std::int32_t k, std::int32_t number) {
  const auto kk = static_cast<std::size_t>(k);
  FileSeries s;
  s.number = number;
  s.count = std::clamp(store.npts[kk], 0, seriesCapacity);
  s.dt = build_time_values(store, k, s.count);
  const std::size_t row = store.layout == 4 ? 2 * kk : kk;
  s.name = std::string(fio::trim_right(store.names[row].view()));
  s.first = store.first[kk];
  s.last = store.last[kk];
  const Array1<float, seriesCapacity>& y = store.y(row);
  s.values.assign(y.data(), y.data() + s.count);
  return s;
}

// Layout 1: one call of the decade reader a series, to the end of the file.
void read_ring_widths(SeriesStore& store, ReaderTables& tables, std::vector<FileSeries>& out) {
  store.layout = 1;
  store.kind = "mr";
  std::int32_t status = 0;
  for (;;) {
    SeriesName name;
    std::int32_t first = 0;
    std::int32_t count = 0;
    trrw(name, first, count, tables.decadeBuffer, status, kDataUnit, tables);
    if (status == kEndOfData || count < 0) break;
    if (status <= 0) continue;
    store.names[1] = name.view();
    store.first[1] = first;
    store.npts[1] = count;
    store.last[1] = first + count - 1;
    for (std::int32_t i = 1; i <= count; ++i) store.y(1)[static_cast<std::size_t>(i)] = tables.decadeBuffer[static_cast<std::size_t>(i)];
    out.push_back(take_series(store, 1, static_cast<std::int32_t>(out.size()) + 1));
  }
}

// Layout 2: one chronology a call, always into the store's first row; a
// series cut off by the end of the file counts.
void read_chronologies(SeriesStore& store, ReaderTables& tables, std::vector<FileSeries>& out) {
  store.layout = 2;
  store.kind = "ir";
  for (;;) {
    store.nser = 1;
    bool begun = false;
    const bool atEnd = aindx(store, tables, kDataUnit, 3, &begun);
    if (begun) {
      store.last[1] = store.npts[1] + store.first[1] - 1;
      out.push_back(take_series(store, 1, static_cast<std::int32_t>(out.size()) + 1));
    }
    if (atEnd) break;
  }
}

}  // namespace

std::string reader_answer_lines(std::int32_t layout, const ReaderAnswers& a) {
  std::string lines;
  auto line = [&lines](const std::string& s) { lines += s + "\n"; };
  if (a.skip) line(right_justified(*a.skip, 2));  // read under (i2)
  if (layout == 5 && a.columns) line(right_justified(*a.columns, 4));  // (i4)
  if (layout == 5 && a.filler) line(*a.filler);
  if (layout == 6 && a.columns) line(right_justified(*a.columns, 2));  // (i2)
  if (layout == 6 && a.multiplier) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *a.multiplier);
    line(ec == std::errc() ? std::string(buffer, end) : std::string("1.0"));
  }
  if (layout == 7 && a.format) line(*a.format);
  if (layout == 7 && a.columns) line(right_justified(*a.columns, 4));  // (i4)
  for (int i = 0; i < kSpareAnswerLines; ++i) line("");
  return lines;
}

ReadOutcome read_whole_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& warnings) {
  series.clear();
  const Layout* layout = find_layout(options.layout);
  if (layout == nullptr) return ReadOutcome::no_series;
  const std::string answers = reader_answer_lines(options.layout, options.answers);
  const std::string head = "varnelo analyse: " + options.file;

  if (options.layout == 1 || options.layout == 2) {
    ScriptedConsole scripted(answers, head);
    fio::open_old(kDataUnit, options.file);
    if (options.layout == 1) {
      read_ring_widths(store, tables, series);
    } else {
      read_chronologies(store, tables, series);
    }
    fio::close_unit(kDataUnit);
    scripted.collect_warnings(warnings);
  } else {
    // The other readers keep at most a store's worth of series a reading
    // (five pairs in the two-column layout); the single-column, two-column
    // and monthly readers can start keeping further on, so the file is read
    // again for each further group.
    const bool inGroups = options.layout == 3 || options.layout == 4 || options.layout == 6;
    const std::int32_t groupSize = options.layout == 4 ? storePairCapacity : storeSeriesCapacity;
    tables.firstKept = 1;
    for (;;) {
      ScriptedConsole scripted(answers, head);
      fio::open_old(kDataUnit, options.file);
      store.layout = options.layout;
      store.nser = 0;
      tables.moreSeries = false;
      layout->read(kDataUnit, store, tables);
      fio::close_unit(kDataUnit);
      scripted.collect_warnings(warnings);
      for (std::int32_t k = 1; k <= store.nser; ++k) {
        series.push_back(take_series(store, k, static_cast<std::int32_t>(series.size()) + 1));
      }
      if (!inGroups || !tables.moreSeries || store.nser <= 0) break;
      tables.firstKept += groupSize;
    }
    tables.firstKept = 1;
    tables.moreSeries = false;
  }
  return series.empty() ? ReadOutcome::no_series : ReadOutcome::read;
}

}  // namespace varnelo::batch
