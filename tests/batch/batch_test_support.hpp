// Running the command line inside a test: argv built from strings, the
// error stream kept, the tables read back as rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "batch/batch.hpp"
#include "batch/csv_tables.hpp"
#include "formatted_io/formatted_io.hpp"
#include "support/test_support.hpp"

namespace varnelo::batch_testing {

// What one run of the command line gave.
struct CommandRun {
  int status = -1;
  std::string errors;  // the error stream's text
};

// Runs `varnelo <args...>` in this process, its error stream kept.
inline CommandRun run_command(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"varnelo"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::FILE* err = std::tmpfile();
  fio::error_stream().rebind(stdin, err);
  CommandRun run;
  run.status = run_command_line(static_cast<int>(words.size()), argv.data(), fio::console(), fio::error_stream());
  std::fflush(err);
  run.errors = testing_support::reached_file(err);
  fio::error_stream().rebind(stdin, stderr);
  std::fclose(err);
  return run;
}

// The lines of `text`.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields of one CSV row, quotes undone.
using batch::csv_fields;

// The fields of a row of a table after its first, the file column, which
// must name `file`.
inline std::vector<std::string> series_fields(const std::string& row, const std::string& file) {
  std::vector<std::string> fields = csv_fields(row);
  EXPECT_EQ(fields.front(), file) << row;
  fields.erase(fields.begin());
  return fields;
}

// A path in the test's temporary folder, removed with the object.
class TempPath {
 public:
  // The process number keeps test programs that run at the same time (two
  // builds' tests, say) out of each other's files.
  explicit TempPath(const std::string& name)
      : path_(::testing::TempDir() + "varnelo_batch_" + std::to_string(::getpid()) + "_" + name) {
    std::remove(path_.c_str());
  }
  ~TempPath() { std::remove(path_.c_str()); }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Checks that the lines of `errors` about the file `path` are exactly the
// warnings `expected`, in order: each "PATH:LINE: warning: " with its line
// number, holding its piece of text.
inline void expect_file_warnings(const std::string& errors, const std::string& path,
                                 const std::vector<std::pair<int, std::string>>& expected) {
  std::vector<std::string> fileLines;
  for (const std::string& line : lines_of(errors)) {
    if (line.rfind(path + ":", 0) == 0) fileLines.push_back(line);
  }
  ASSERT_EQ(fileLines.size(), expected.size()) << errors;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string head = path + ":" + std::to_string(expected[i].first) + ": warning: ";
    EXPECT_EQ(fileLines[i].rfind(head, 0), 0u) << fileLines[i];
    EXPECT_NE(fileLines[i].find(expected[i].second), std::string::npos) << fileLines[i];
  }
}

}  // namespace varnelo::batch_testing
