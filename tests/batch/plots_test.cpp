// Drawings and plot-data files of every series: the kinds the run step
// shows after a spectral run, named by series number and name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/series_plots.hpp"
#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::lines_of;
using batch_testing::run_command;
using testing_support::data_path;
using testing_support::file_text;

// The names of the files in `dir`.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

class PlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
    // A folder per test: tests may run side by side.
    root_ = ::testing::TempDir() + "varnelo_batch_plots_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "/work");
    // The device writes each drawing in the working folder first.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ + "/work");
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  std::string root_;
  std::filesystem::path previous_;
};

TEST(FileStem, NumberAndNameSafeForFileNames) {
  batch::FileSeries s;
  s.number = 7;
  s.name = "BCS05B";
  EXPECT_EQ(batch::file_stem(s), "007-BCS05B");
  s.number = 1234;
  s.name = " Ti1 (%)";
  EXPECT_EQ(batch::file_stem(s), "1234-_Ti1____");
  s.name = "a/b,c";
  EXPECT_EQ(batch::file_stem(s), "1234-a_b_c");
}

// ThreeSeries.rwl: series 2 (538141) is yearly, 1754 onward; its spectrum
// of nfft = 1024 points lists nf - 1 = 512 frequencies j/1024, j = 0..511.
TEST_F(PlotFiles, EveryShownKindDrawnAndItsNumbersWritten) {
  const std::string plots = root_ + "/plots";
  const std::string data = root_ + "/data";
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2", "--peaks",
                   root_ + "/peaks.csv", "--plots", plots, "--data", data});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::set<std::string> kinds = {"raw-spectrum", "reshaped-harmonic", "median-spectrum", "f-test"};
  std::set<std::string> drawings;
  std::set<std::string> numbers;
  for (const std::string& k : kinds) {
    drawings.insert("002-538141-" + k + ".svg");
    numbers.insert("002-538141-" + k + ".txt");
  }
  EXPECT_EQ(files_in(plots), drawings);
  EXPECT_EQ(files_in(data), numbers);
  EXPECT_TRUE(files_in(root_ + "/work").empty());  // every drawing moved
  EXPECT_NE(file_text(plots + "/002-538141-raw-spectrum.svg").find("<svg"), std::string::npos);

  const std::vector<std::string> lines = lines_of(file_text(data + "/002-538141-raw-spectrum.txt"));
  ASSERT_EQ(lines.size(), 513u);  // the header and 512 frequencies
  for (std::size_t j : {std::size_t{1}, std::size_t{103}, std::size_t{512}}) {
    EXPECT_NEAR(std::strtod(lines[j].c_str(), nullptr), static_cast<double>(j - 1) / 1024.0, 0.5e-4) << lines[j];
  }
}

// The harmonic assumption turns the background and confidence-level
// displays off: the reshaped and harmonic spectra and the F-test remain.
TEST_F(PlotFiles, HarmonicAssumptionShowsTwoKinds) {
  const std::string data = root_ + "/data";
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "1", "--signal", "harmonic",
                   "--peaks", root_ + "/peaks.csv", "--data", data});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(files_in(data), (std::set<std::string>{"001-538132-f-test.txt", "001-538132-reshaped-harmonic.txt"}));
}

}  // namespace
}  // namespace varnelo
