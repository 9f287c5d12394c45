// Helpers shared by the tests of the formatted-record engine, of the
// data-file readers and of the command line: temporary data files, the
// console fed with typed answers and its output kept, and a few small text
// utilities.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::testing_support {

// The unit number the reader tests open their data files on.
inline constexpr int kDataUnit = 17;

// Path of `name` in the tests' data folder.
inline std::string data_path(std::string_view name) {
  return std::string(VARNELO_TEST_DATA) + "/" + std::string(name);
}

// Path of `name` in the examples folder.
inline std::string example_path(std::string_view name) {
  return std::string(VARNELO_EXAMPLES) + "/" + std::string(name);
}

// The bytes of the file at `path` (empty when it cannot be read).
inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `lf` with every "\n" replaced by `ending`.
inline std::string with_line_end(std::string_view lf, std::string_view ending) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') {
      out += ending;
    } else {
      out += c;
    }
  }
  return out;
}

// A temporary stdio stream holding `content`, positioned at its start.
inline std::FILE* stream_with(std::string_view content) {
  std::FILE* f = std::tmpfile();
  if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  return f;
}

// Everything that has reached a stream's file so far, read without moving
// the stream and without flushing it.
inline std::string reached_file(std::FILE* f) {
  std::string all;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fileno(f), buffer, sizeof buffer, at);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return all;
}

// A file in the test's temporary folder holding `content`, removed when the
// object goes.
class TempFile {
 public:
  explicit TempFile(std::string_view content = {}) : path_(::testing::TempDir() + "varnelo_test_XXXXXX") {
    const int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(done, content.size());
    ::close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program's console for the life of the object: it reads `answers` as
// typed input and writes into a temporary file, or into the file at
// `outPath` (which outlives a death test's child); then stdin and stdout again.
class CapturedConsole {
 public:
  explicit CapturedConsole(std::string_view answers = {}) : CapturedConsole(answers, std::tmpfile()) {}
  CapturedConsole(std::string_view answers, const std::string& outPath)
      : CapturedConsole(answers, std::fopen(outPath.c_str(), "w+b")) {}
  ~CapturedConsole() {
    fio::console().rebind(stdin, stdout);
    std::fclose(in_);
    std::fclose(out_);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  // Everything written to the console so far.
  std::string text() {
    std::fflush(out_);
    return reached_file(out_);
  }
  // What is left of the typed answers (reading it uses it up).
  std::string unread() {
    std::string left;
    for (int c = std::getc(in_); c != EOF; c = std::getc(in_)) left += static_cast<char>(c);
    return left;
  }

 private:
  CapturedConsole(std::string_view answers, std::FILE* out) : in_(stream_with(answers)), out_(out) {
    fio::console().rebind(in_, out_);
  }

  std::FILE* in_;
  std::FILE* out_;
};

// The readers' tables shared by the tests of one program, as the session
// holds them for the whole run.
inline ReaderTables& test_tables() {
  static ReaderTables tables;
  return tables;
}

// Standard normal deviates by the Box-Muller transform over a 64-bit linear
// congruential generator (Knuth's MMIX constants), so a constructed series
// is the same on every platform.
class NormalDeviates {
 public:
  explicit NormalDeviates(std::uint64_t seed) : state_(seed) {}
  double next() {
    const double u1 = uniform();
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  // A uniform deviate in (0, 1) from the top 53 bits of the state.
  double uniform() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
  }
  std::uint64_t state_;
};

}  // namespace varnelo::testing_support
