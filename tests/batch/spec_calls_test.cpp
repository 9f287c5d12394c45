// Every output of the command line reads the one outcome of each series:
// the spectral run `spec` is called once per series (and once per
// surrogate of a calibration), whatever tables, figures, plot-data files
// and report are asked for. The calls are counted by the linker's symbol
// wrapping of `spec` in this test program (see CMakeLists.txt), so the
// count is of real calls into the spectral library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "spectral/spec.hpp"
#include "support/test_support.hpp"

namespace {

std::atomic<int> specCalls{0};

}  // namespace

// The real `spec` and its counting wrapper, under the names the linker's
// --wrap option gives them.
varnelo::SpecStatus real_spec(const varnelo::TimeSeries& series, const varnelo::AnalysisSettings& settings,
                              varnelo::SpectralRecords& rec, varnelo::BackgroundWork& work,
                              varnelo::SpectrumResult& result, bool tapersReady)
    asm("__real__ZN7varnelo4specERKNS_10TimeSeriesERKNS_16AnalysisSettingsERNS_15SpectralRecordsERNS_"
        "14BackgroundWorkERNS_14SpectrumResultEb");
varnelo::SpecStatus counted_spec(const varnelo::TimeSeries& series, const varnelo::AnalysisSettings& settings,
                                 varnelo::SpectralRecords& rec, varnelo::BackgroundWork& work,
                                 varnelo::SpectrumResult& result, bool tapersReady)
    asm("__wrap__ZN7varnelo4specERKNS_10TimeSeriesERKNS_16AnalysisSettingsERNS_15SpectralRecordsERNS_"
        "14BackgroundWorkERNS_14SpectrumResultEb");
varnelo::SpecStatus counted_spec(const varnelo::TimeSeries& series, const varnelo::AnalysisSettings& settings,
                                 varnelo::SpectralRecords& rec, varnelo::BackgroundWork& work,
                                 varnelo::SpectrumResult& result, bool tapersReady) {
  ++specCalls;
  return real_spec(series, settings, rec, work, result, tapersReady);
}

namespace varnelo {
namespace {

using batch_testing::run_command;
using testing_support::data_path;

class SpecCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "varnelo_spec_calls_" + std::to_string(::getpid());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The calls of `spec` made by `varnelo analyse ThreeSeries.rwl` (three
  // series) with the options `more`.
  int calls_with(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--peaks",
                                     root_ + "/peaks.csv", "--jobs", "2"};
    args.insert(args.end(), more.begin(), more.end());
    specCalls = 0;
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 0) << run.errors;
    return specCalls.load();
  }
  std::string root_;
};

TEST_F(SpecCalls, OncePerSeriesWhateverTheOutputs) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"peaks alone", {}},
      {"figures", {"--plots", root_ + "/plots"}},
      {"plot-data files", {"--data", root_ + "/data"}},
      {"report", {"--report", root_ + "/report.html"}},
      {"every output",
       {"--plots", root_ + "/plots", "--data", root_ + "/data", "--report", root_ + "/report.html", "--summary",
        root_ + "/summary.csv", "--spectra", root_ + "/spectra.csv", "--reconstruct", "95", "--signals",
        root_ + "/signals.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calls_with(c.options), 3);
  }
}

TEST_F(SpecCalls, ACalibrationAddsOneCallPerSurrogate) {
  EXPECT_EQ(calls_with({"--calibrate", "4", "--report", root_ + "/report.html", "--plots", root_ + "/plots"}),
            3 + 3 * 4);
}

}  // namespace
}  // namespace varnelo
