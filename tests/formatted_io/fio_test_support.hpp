// Helpers shared by the tests of the formatted-record engine: a console
// over temporary streams, a private folder for file tests, one-statement
// writers, and read cases with typed targets and their expected values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "support/test_support.hpp"

// Readable names in failure messages.
namespace varnelo::fio {
inline void PrintTo(Outcome o, std::ostream* os) {
  *os << (o == Outcome::ok ? "ok" : o == Outcome::error ? "error" : "end_of_file");
}
}  // namespace varnelo::fio

namespace varnelo::fio_test {

namespace fio = varnelo::fio;
using fio::Handles;
using fio::Outcome;
using namespace varnelo::testing_support;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Helpers

// A console unit that reads `input` and writes into a temporary file.
class ScratchConsole {
 public:
  explicit ScratchConsole(std::string_view input = {})
      : in_(stream_with(input)), out_(std::tmpfile()), unit_(in_, out_) {}
  ~ScratchConsole() {
    std::fclose(in_);
    std::fclose(out_);
  }
  ScratchConsole(const ScratchConsole&) = delete;
  ScratchConsole& operator=(const ScratchConsole&) = delete;

  fio::ConsoleUnit& unit() { return unit_; }
  std::FILE* in() { return in_; }
  std::FILE* out() { return out_; }
  // Everything written so far.
  std::string written() {
    std::fflush(out_);
    return reached_file(out_);
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
  fio::ConsoleUnit unit_;
};

// A private folder for the file tests, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fio-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Creates `name` with exactly these bytes and returns its path.
  std::string file(const std::string& name, std::string_view bytes) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Output of one formatted write statement on a fresh console.
inline std::string formatted(std::string_view format, const std::vector<fio::Out>& items) {
  ScratchConsole console;
  fio::write_formatted(console.unit(), format, fio::OutList(items));
  return console.written();
}

// Output of one formatted write statement with a parsed format.
inline std::string formatted_with(const fio::Format& format, const std::vector<fio::Out>& items) {
  ScratchConsole console;
  fio::write_formatted(console.unit(), format, fio::OutList(items));
  return console.written();
}

// Output of one list-directed write statement on a fresh console.
inline std::string listed(const std::vector<fio::Out>& items) {
  ScratchConsole console;
  fio::write_list(console.unit(), fio::OutList(items));
  return console.written();
}

// Values of input targets. A std::string stands for a text variable of
// exactly its length, holding exactly those characters.
using Value = std::variant<std::int32_t, float, double, bool, std::string>;

inline Value text(std::string s) { return Value(std::move(s)); }

inline std::string describe(const Value& v) {
  switch (v.index()) {
    case 0: return "int " + std::to_string(std::get<0>(v));
    case 1: return "float " + std::to_string(std::get<1>(v));
    case 2: return "double " + std::to_string(std::get<2>(v));
    case 3: return std::get<3>(v) ? "true" : "false";
    default: return "text \"" + std::get<4>(v) + "\"";
  }
}

// Starting values of targets: different from every expected value, so that
// an untouched target shows.
inline Value sentinel_for(const Value& want) {
  switch (want.index()) {
    case 0: return std::int32_t{-77};
    case 1: return -7.5f;
    case 2: return -7.5;
    case 3: return !std::get<3>(want);
    default: return text(std::string(std::get<4>(want).size(), '?'));
  }
}

// Input targets built from values; the In list points into them.
class Targets {
 public:
  explicit Targets(std::vector<Value> initial) : values_(std::move(initial)) {
    for (Value& v : values_) {
      if (auto* i = std::get_if<std::int32_t>(&v)) {
        ins_.emplace_back(*i);
      } else if (auto* f = std::get_if<float>(&v)) {
        ins_.emplace_back(*f);
      } else if (auto* d = std::get_if<double>(&v)) {
        ins_.emplace_back(*d);
      } else if (auto* b = std::get_if<bool>(&v)) {
        ins_.emplace_back(*b);
      } else {
        std::string& s = std::get<std::string>(v);
        ins_.emplace_back(fio::TextRef{s.data(), s.size()});
      }
    }
  }
  fio::InList list() const { return ins_; }
  const std::vector<Value>& values() const { return values_; }

 private:
  std::vector<Value> values_;
  std::vector<fio::In> ins_;
};

// Compares the first want.size() targets with the expected values.
inline void expect_values(const std::vector<Value>& got, const std::vector<Value>& want) {
  ASSERT_LE(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("target " + std::to_string(i + 1) + ", expected " + describe(want[i]));
    ASSERT_EQ(got[i].index(), want[i].index());
    switch (want[i].index()) {
      case 1: EXPECT_FLOAT_EQ(std::get<1>(got[i]), std::get<1>(want[i])); break;
      case 2: EXPECT_DOUBLE_EQ(std::get<2>(got[i]), std::get<2>(want[i])); break;
      default: EXPECT_EQ(got[i], want[i]) << describe(got[i]);
    }
  }
}

// One read statement: `format` empty means list-directed.
struct ReadCase {
  std::string format;
  std::string input;
  std::vector<Value> want;          // expected values of the first targets
  Outcome outcome = Outcome::ok;
  std::vector<Value> before = {};   // starting values (default: sentinels)
  Handles handles = Handles::both;
};

inline void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << (c.format.empty() ? std::string("list-directed") : "format \"" + c.format + "\"")
      << " reading \"" << c.input << "\"";
}

inline std::vector<Value> starting_values(const ReadCase& c) {
  if (!c.before.empty()) return c.before;
  std::vector<Value> v;
  for (const Value& w : c.want) v.push_back(sentinel_for(w));
  return v;
}

inline Outcome run_read(fio::Unit& unit, const ReadCase& c, const Targets& t) {
  if (c.format.empty()) return fio::read_list(unit, t.list(), c.handles);
  return fio::read_formatted(unit, std::string_view(c.format), t.list(), c.handles);
}


// Runs a one-record case twice: from an internal record, and from the
// console where the same characters are one typed line.
inline void check_one_record(const ReadCase& c) {
  {
    SCOPED_TRACE("internal record");
    Targets t(starting_values(c));
    fio::InternalUnit unit(std::string_view(c.input));
    EXPECT_EQ(run_read(unit, c, t), c.outcome);
    expect_values(t.values(), c.want);
  }
  {
    SCOPED_TRACE("console line");
    Targets t(starting_values(c));
    ScratchConsole console(c.input + "\n");
    EXPECT_EQ(run_read(console.unit(), c, t), c.outcome);
    expect_values(t.values(), c.want);
  }
}

// Runs a case whose input is several console lines.
inline void check_console_lines(const ReadCase& c) {
  Targets t(starting_values(c));
  ScratchConsole console(c.input);
  EXPECT_EQ(run_read(console.unit(), c, t), c.outcome);
  expect_values(t.values(), c.want);
}

}  // namespace varnelo::fio_test
