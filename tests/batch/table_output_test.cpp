// The tables reach their destination whole or the run says they did not:
// a full device, a file-size limit, a closed or full standard output, and
// standard output chosen for the summary or the spectra.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::lines_of;
using batch_testing::TempPath;
using testing_support::data_path;
using testing_support::file_text;

// Runs the command line as its own process through the shell, so that
// `shell` can redirect and limit it (for example "ulimit -f 1; CMD >&-");
// CMD stands for the program and its arguments. Returns the exit status.
int run_shell(const std::string& shell, const std::string& args) {
  std::string command = shell;
  const std::string program = std::string(VARNELO_BATCH_DRIVER) + " " + args;
  command.replace(command.find("CMD"), 3, program);
  const int status = std::system(("bash -c '" + command + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TableOutput, TablesThatCannotBeWrittenWholeEndWithStatusTwo) {
  const std::string rwl = data_path("nm580.rwl");
  const TempPath peaks("output_peaks.csv");
  const TempPath spectra("output_spectra.csv");
  const TempPath errors("output.err");
  struct Case {
    const char* name;
    std::string shell;
    std::string args;
    std::string named;        // what the one line must mention
    bool peaksFileLeft;       // whether a file may stand at the peaks path
  };
  const bool haveFull = std::filesystem::exists("/dev/full");
  std::vector<Case> cases = {
      // 1 block of 512 bytes: the peaks of 119 series do not fit.
      {"file-size limit", "ulimit -f 1; trap \"\" XFSZ; CMD 2>" + errors.path(),
       "analyse " + rwl + " --layout 1 --peaks " + peaks.path(), "cannot write the peaks to " + peaks.path(), false},
      {"standard output closed", "CMD 2>" + errors.path() + " >&-", "analyse " + rwl + " --layout 1",
       "standard output is closed", false},
      // The spectra are written first: the peaks after them are not.
      {"spectra beyond the file-size limit", "ulimit -f 1; trap \"\" XFSZ; CMD 2>" + errors.path(),
       "analyse " + rwl + " --layout 1 --series 1 --spectra " + spectra.path() + " --peaks " + peaks.path(),
       "cannot write the spectra to " + spectra.path(), false},
  };
  if (haveFull) {
    cases.push_back({"a full device", "CMD 2>" + errors.path(),
                     "analyse " + rwl + " --layout 1 --peaks /dev/full", "No space left on device", false});
    cases.push_back({"standard output on a full device", "CMD 2>" + errors.path() + " >/dev/full",
                     "analyse " + rwl + " --layout 1", "No space left on device", false});
    cases.push_back({"spectra on a full device", "CMD 2>" + errors.path(),
                     "analyse " + rwl + " --layout 1 --peaks " + peaks.path() + " --spectra /dev/full",
                     "cannot write the spectra to /dev/full: No space left on device", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(peaks.path());
    EXPECT_EQ(run_shell(c.shell, c.args), 2);
    const std::vector<std::string> lines = lines_of(file_text(errors.path()));
    ASSERT_EQ(lines.size(), 1u) << file_text(errors.path());
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(peaks.path())) << "no table at its final name";
    EXPECT_FALSE(std::filesystem::exists(spectra.path())) << "no table at its final name";
    // No temporary file is left beside them either.
    // (The folder is shared with other tests that come and go: the walk
    // must not stop at an entry removed under it.)
    const std::filesystem::path folder = std::filesystem::path(peaks.path()).parent_path();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string peaksName = std::filesystem::path(peaks.path()).filename().string();
      const std::string spectraName = std::filesystem::path(spectra.path()).filename().string();
      EXPECT_FALSE((name.rfind(peaksName, 0) == 0 || name.rfind(spectraName, 0) == 0) &&
                   name.find(".partial") != std::string::npos)
          << it->path();
    }
  }
}

TEST(TableOutput, SummaryOnStandardOutputAndPeaksThroughDevStdout) {
  const std::string rwl = data_path("ThreeSeries.rwl");
  const TempPath out("stdout.csv");
  const TempPath errors("stdout.err");
  // The summary alone on standard output.
  EXPECT_EQ(run_shell("CMD >" + out.path() + " 2>" + errors.path(),
                      "analyse " + rwl + " --layout 1 --peaks /dev/null --summary -"),
            0)
      << file_text(errors.path());
  std::vector<std::string> lines = lines_of(file_text(out.path()));
  ASSERT_EQ(lines.size(), 4u);  // header and three series
  EXPECT_EQ(lines[0].rfind("file,series,name,", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("peaks99"), std::string::npos);
  // /dev/stdout is not a regular file: written directly, not replaced.
  EXPECT_EQ(run_shell("CMD >" + out.path() + " 2>" + errors.path(),
                      "analyse " + rwl + " --layout 1 --peaks /dev/stdout"),
            0)
      << file_text(errors.path());
  lines = lines_of(file_text(out.path()));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("frequency,period,periodMin,periodMax,significance"), std::string::npos) << lines[0];
  // The spectra written as the series come, on standard output and through
  // /dev/stdout: the header, then the rows of the three series in order.
  for (const char* spectra : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(spectra);
    EXPECT_EQ(run_shell("CMD >" + out.path() + " 2>" + errors.path(),
                        "analyse " + rwl + " --layout 1 --peaks /dev/null --spectra " + spectra),
              0)
        << file_text(errors.path());
    lines = lines_of(file_text(out.path()));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("file,series,name,frequency,period,raw,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(rwl + ",1,", 0), 0u) << lines[1];
    EXPECT_EQ(lines.back().rfind(rwl + ",3,", 0), 0u) << lines.back();
  }
}

}  // namespace
}  // namespace varnelo
