// Figures and plot-data files of every series, named by series number,
// name and kind; two runs side by side in one folder; folders and files
// that cannot be written; names too long for a file system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "batch/series_plots.hpp"
#include "batch_test_support.hpp"
#include "plot/plot_test_support.hpp"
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
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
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
  FileSeries s;
  s.number = 7;
  s.name = "BCS05B";
  EXPECT_EQ(batch::file_stem(s), "007-BCS05B");
  s.number = 1234;
  s.name = " Ti1 (%)";
  EXPECT_EQ(batch::file_stem(s), "1234-_Ti1____");
  s.name = "a/b,c";
  EXPECT_EQ(batch::file_stem(s), "1234-a_b_c");
  EXPECT_FALSE(batch::stem_shortened(s));
}

// A stem of up to 210 bytes is kept; a longer one keeps its first 193
// bytes, then "-" and 16 hex digits of the whole stem's hash: the same for
// the same name, different for names that differ only beyond the cut.
TEST(FileStem, LongNamesShortenedApart) {
  FileSeries s;
  s.number = 7;
  s.name = std::string(206, 'a');  // "007-" and 206 letters: 210 bytes
  EXPECT_EQ(batch::file_stem(s), "007-" + s.name);
  EXPECT_FALSE(batch::stem_shortened(s));
  s.name += "b";
  const std::string shortened = batch::file_stem(s);
  EXPECT_TRUE(batch::stem_shortened(s));
  ASSERT_EQ(shortened.size(), 210u);
  EXPECT_EQ(shortened.substr(0, 194), "007-" + std::string(189, 'a') + "-");
  EXPECT_EQ(shortened.find_first_not_of("0123456789abcdef", 194), std::string::npos) << shortened;
  EXPECT_EQ(batch::file_stem(s), shortened);
  FileSeries other = s;
  other.name.back() = 'c';
  EXPECT_NE(batch::file_stem(other), shortened);
  EXPECT_EQ(batch::file_stem(other).substr(0, 194), shortened.substr(0, 194));
}

// The texts of a figure's svg file.
std::vector<std::string> texts_of(const std::string& path) { return testing_support::read_svg(path).texts; }

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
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
  std::set<std::string> drawings;
  for (const std::string k : {"spectrum", "reshaped-harmonic", "median-spectrum", "f-test"}) {
    drawings.insert("002-538141-" + k + ".svg");
  }
  std::set<std::string> numbers;
  for (const std::string k : {"raw-spectrum", "reshaped-harmonic", "median-spectrum", "f-test"}) {
    numbers.insert("002-538141-" + k + ".txt");
  }
  EXPECT_EQ(files_in(plots), drawings);
  EXPECT_EQ(files_in(data), numbers);
  EXPECT_TRUE(files_in(root_ + "/work").empty());  // nothing passes through the working folder
  const std::vector<std::string> texts = texts_of(plots + "/002-538141-spectrum.svg");
  EXPECT_TRUE(has(texts, "538141: spectrum, noise background and significance levels"));
  EXPECT_TRUE(has(texts, "Period (years)"));
  EXPECT_TRUE(has(texts, "99 % level"));

  const std::vector<std::string> lines = lines_of(file_text(data + "/002-538141-raw-spectrum.txt"));
  ASSERT_EQ(lines.size(), 513u);  // the header and 512 frequencies
  for (std::size_t j : {std::size_t{1}, std::size_t{103}, std::size_t{512}}) {
    EXPECT_NEAR(std::strtod(lines[j].c_str(), nullptr), static_cast<double>(j - 1) / 1024.0, 0.5e-4) << lines[j];
  }
}

// Two runs started together in one working folder, each with its own plots
// folder: each folder holds exactly its own series' figures, each figure
// names its own series, and the working folder gets nothing else.
TEST_F(PlotFiles, TwoRunsAtOnceKeepToTheirOwnFolders) {
  const std::string driver = VARNELO_BATCH_DRIVER;
  const std::string a = driver + " analyse " + data_path("nm580.rwl") +
                        " --layout 1 --series 1-3 --plots pa --peaks a.csv 2> a.err; echo $? > a.status";
  const std::string b = driver + " analyse " + data_path("ca533.rwl") +
                        " --layout 1 --series 1-3 --plots pb --plot-format png --plot-size 640x400 --peaks b.csv 2> b.err; "
                        "echo $? > b.status";
  const std::string both = "(" + a + ") & (" + b + ") & wait";
  const int status = std::system(both.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(file_text("a.status"), "0\n") << file_text("a.err");
  EXPECT_EQ(file_text("b.status"), "0\n") << file_text("b.err");
  EXPECT_EQ(file_text("a.err"), "");
  EXPECT_EQ(file_text("b.err"), "");

  struct Run {
    std::string dir, extension;
    std::vector<std::string> stems;
  };
  const Run runs[] = {{"pa", "svg", {"001-BCS05B", "002-BCS06A", "003-BCS06B"}},
                      {"pb", "png", {"001-CAM011", "002-CAM021", "003-CAM031"}}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.dir);
    std::set<std::string> expected;
    for (const std::string& stem : r.stems) {
      for (const std::string k : {"spectrum", "reshaped-harmonic", "median-spectrum", "f-test"}) {
        expected.insert(stem + "-" + k + "." + r.extension);
      }
    }
    EXPECT_EQ(files_in(r.dir), expected);
    for (const std::string& name : files_in(r.dir)) {
      EXPECT_GT(std::filesystem::file_size(r.dir + "/" + name), 1000u) << name;
    }
  }
  for (const std::string& stem : runs[0].stems) {
    const std::string name = stem.substr(4);
    EXPECT_TRUE(has(texts_of("pa/" + stem + "-f-test.svg"), name + ": harmonic F-test")) << stem;
  }
  // A PNG begins with its signature; its header gives the width and the
  // height as 32-bit big-endian numbers at bytes 16 and 20.
  const std::string png = file_text("pb/002-CAM021-spectrum.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[i]);
    return v;
  };
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 400u);
  EXPECT_EQ(files_in("."), (std::set<std::string>{"pa", "pb", "a.csv", "b.csv", "a.err", "b.err", "a.status",
                                                  "b.status"}));
}

// A plots or plot-data folder that cannot be made (its parent is a file)
// or written is a usage error, found before anything is read: one line,
// no table written.
TEST_F(PlotFiles, UnwritablePlotsFolderStopsBeforeTheAnalysis) {
  {
    std::ofstream file(root_ + "/plain");
    file << "a file\n";
  }
  for (const std::string option : {"--plots", "--data"}) {
    for (const std::string& dir : {root_ + "/plain", root_ + "/plain/figures"}) {
      SCOPED_TRACE(option + " " + dir);
      const std::string peaks = root_ + "/peaks.csv";
      const batch_testing::CommandRun run =
          run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--peaks", peaks, option, dir});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.errors.rfind("varnelo: " + option + ": cannot write in the folder " + dir + ": ", 0), 0u)
          << run.errors;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
      EXPECT_FALSE(std::filesystem::exists(peaks));
      EXPECT_EQ(file_text(root_ + "/plain"), "a file\n");
    }
  }
  EXPECT_TRUE(files_in(root_ + "/work").empty());
}

// The harmonic assumption turns the background and confidence-level
// displays off: the reshaped and harmonic spectra and the F-test remain.
// --jackknife shades the band of the 95 % limits in the spectrum figure:
// PLplot writes the filled polygon as one polyline filled in its colour
// (the palette's pale blue, #cce7f7), over all 512 frequencies and back,
// inside the box; the legend names it. Without the option there is none.
TEST_F(PlotFiles, JackknifeBandInTheSpectrumFigure) {
  for (bool jackknife : {false, true}) {
    SCOPED_TRACE(jackknife);
    const std::string plots = root_ + (jackknife ? "/with" : "/without");
    std::vector<std::string> args = {"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2",
                                     "--peaks", root_ + "/peaks.csv", "--plots", plots};
    if (jackknife) args.push_back("--jackknife");
    const batch_testing::CommandRun run = run_command(args);
    ASSERT_EQ(run.status, 0) << run.errors;
    const testing_support::SvgDrawing d = testing_support::read_svg(plots + "/002-538141-spectrum.svg");
    const auto extent = [](const testing_support::SvgCurve& c) {
      double left = c.points.front().x;
      double right = left;
      for (const testing_support::SvgPoint& p : c.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
      }
      return std::pair{left, right};
    };
    // The spectrum: the black curve of the 512 frequencies 0..511/1024.
    std::pair<double, double> spectrum{0.0, 0.0};
    for (const testing_support::SvgCurve& c : d.curves) {
      if (c.stroke == "#000000" && c.points.size() == 512) spectrum = extent(c);
    }
    ASSERT_LT(spectrum.first, spectrum.second);
    std::size_t bands = 0;
    for (const testing_support::SvgCurve& c : d.curves) {
      if (c.stroke != "#cce7f7" || c.points.size() < 1024) continue;
      ++bands;
      // The band spans the spectrum's frequencies, under it.
      const auto [left, right] = extent(c);
      EXPECT_NEAR(left, spectrum.first, 0.5);
      EXPECT_NEAR(right, spectrum.second, 0.5);
    }
    EXPECT_EQ(bands, jackknife ? 1u : 0u);
    EXPECT_EQ(has(d.texts, "95 % jackknife"), jackknife);
  }
}

// --plot-band zooms the figures and nothing else: every table is the same
// byte for byte, the spectrum figure draws the frequencies of the band
// only (2 to 20 years: 0.05..0.5 of the 512 frequencies j/1024, and one
// beyond its low end), and every figure declares its size in pixels.
TEST_F(PlotFiles, PlotBandZoomsTheFiguresAndLeavesTheTablesAlone) {
  std::vector<std::string> tables[2];
  std::size_t spectrumPoints[2] = {0, 0};
  for (int zoomed = 0; zoomed < 2; ++zoomed) {
    SCOPED_TRACE(zoomed);
    const std::string out = root_ + (zoomed == 1 ? "/zoomed" : "/whole");
    std::vector<std::string> args = {"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2",
                                     "--peaks", out + "-peaks.csv", "--summary", out + "-summary.csv", "--spectra",
                                     out + "-spectra.csv", "--plots", out, "--plot-size", "900x600"};
    if (zoomed == 1) {
      for (const char* a : {"--plot-band", "20y:2y"}) args.emplace_back(a);
    }
    const batch_testing::CommandRun run = run_command(args);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* table : {"-peaks.csv", "-summary.csv", "-spectra.csv"}) tables[zoomed].push_back(file_text(out + table));
    for (const std::string& name : files_in(out)) {
      const std::string head = file_text(out + "/" + name).substr(0, 400);
      EXPECT_NE(head.find("width=\"900px\""), std::string::npos) << name;
      EXPECT_NE(head.find("height=\"600px\""), std::string::npos) << name;
    }
    const testing_support::SvgDrawing d = testing_support::read_svg(out + "/002-538141-spectrum.svg");
    for (const testing_support::SvgCurve& c : d.curves) {
      if (c.stroke == "#000000") spectrumPoints[zoomed] = std::max(spectrumPoints[zoomed], c.points.size());
    }
  }
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(spectrumPoints[0], 512u);
  // 0.05 .. 511/1024: j = 52..511 inside, and j = 51 beyond the low end.
  EXPECT_EQ(spectrumPoints[1], 461u);
}

// A detrended series' figures say what was analysed: the curve used and
// the kind of index, on the value axis.
TEST_F(PlotFiles, DetrendedSeriesNamesItsIndicesOnTheAxis) {
  const std::string plots = root_ + "/detrended";
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2", "--peaks",
                   root_ + "/peaks.csv", "--plots", plots, "--detrend", "linear", "--index", "difference"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const testing_support::SvgDrawing d = testing_support::read_svg(plots + "/002-538141-spectrum.svg");
  EXPECT_TRUE(has(d.texts, "Power (squared linear differences)"));
  EXPECT_FALSE(has(d.texts, "series units"));
}

TEST_F(PlotFiles, HarmonicAssumptionShowsTwoKinds) {
  const std::string data = root_ + "/data";
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "1", "--signal", "harmonic",
                   "--peaks", root_ + "/peaks.csv", "--data", data});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(files_in(data), (std::set<std::string>{"001-538132-f-test.txt", "001-538132-reshaped-harmonic.txt"}));
}

// A plot-data file that cannot be written is named, the other files and
// the tables are still written, and the run does not end as a success.
TEST_F(PlotFiles, APlotDataFileThatCannotBeWrittenEndsWithStatusOne) {
  const std::string data = root_ + "/data";
  std::filesystem::create_directories(data + "/002-538141-median-spectrum.txt");  // a folder in the file's place
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2", "--peaks",
                   root_ + "/peaks.csv", "--data", data});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("cannot write the plot data " + data + "/002-538141-median-spectrum.txt"),
            std::string::npos)
      << run.errors;
  EXPECT_TRUE(std::filesystem::is_regular_file(data + "/002-538141-raw-spectrum.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(data + "/002-538141-f-test.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/peaks.csv"));
}

// A figure whose name is taken by a folder is named with the system's
// reason; the series' other figures are written, no temporary file stays,
// and the run ends with status 1.
TEST_F(PlotFiles, AFigureThatCannotBeWrittenEndsWithStatusOne) {
  const std::string plots = root_ + "/plots";
  std::filesystem::create_directories(plots + "/002-538141-f-test.svg");  // a folder in the file's place
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2", "--peaks",
                   root_ + "/peaks.csv", "--plots", plots});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(run.errors, "varnelo analyse: cannot write the figure " + plots +
                            "/002-538141-f-test.svg: Is a directory\n");
  EXPECT_EQ(files_in(plots), (std::set<std::string>{"002-538141-spectrum.svg", "002-538141-reshaped-harmonic.svg",
                                                    "002-538141-median-spectrum.svg", "002-538141-f-test.svg"}));
  EXPECT_TRUE(std::filesystem::is_directory(plots + "/002-538141-f-test.svg"));
  EXPECT_TRUE(has(texts_of(plots + "/002-538141-spectrum.svg"), "Period (years)"));
}

// Files that outgrow what the system lets a file hold (a file-size limit
// of 64 KiB, the signal at the limit ignored, so that each write fails as
// on a full disk): every figure (over 100 KiB) is named with the reason of
// the failed write, the plot-data files (under 30 KiB) are written, no
// file stays under a temporary name, and the run ends with status 1.
TEST_F(PlotFiles, FilesThatCannotGrowAreNamedWithTheirReason) {
  const std::string plots = root_ + "/plots";
  const std::string data = root_ + "/data";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 64 * 1024;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--series", "2", "--peaks",
                   root_ + "/peaks.csv", "--plots", plots, "--data", data});
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(run.status, 1) << run.errors;
  std::string expected;
  for (const std::string k : {"spectrum", "reshaped-harmonic", "median-spectrum", "f-test"}) {
    expected += "varnelo analyse: cannot write the figure " + plots + "/002-538141-" + k + ".svg: File too large\n";
  }
  EXPECT_EQ(run.errors, expected);
  EXPECT_TRUE(files_in(plots).empty());
  EXPECT_EQ(files_in(data).size(), 4u);
  for (const std::string& name : files_in(data)) EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
}

// A series whose name is too long for a file name: its figures and
// plot-data files take the shortened stem, each name within 255 bytes, and
// the shortening is said once for the series; the run is a success.
TEST_F(PlotFiles, LongSeriesNamesGiveShortenedFileNames) {
  const std::string longName = "Site_" + std::string(300, 'x');
  const std::string table = root_ + "/long.csv";
  {
    std::ofstream file(table);
    file << "year," << longName << "\n";
    for (int t = 0; t < 120; ++t) file << 1800 + t << "," << 1.0 + 0.5 * ((t * 7919) % 13) / 13.0 << "\n";
  }
  const std::string plots = root_ + "/plots";
  const std::string data = root_ + "/data";
  const batch_testing::CommandRun run =
      run_command({"analyse", table, "--layout", "csv", "--peaks", root_ + "/peaks.csv", "--plots", plots, "--data",
                   data});
  EXPECT_EQ(run.status, 0) << run.errors;
  FileSeries series;
  series.number = 1;
  series.name = longName;
  const std::string stem = batch::file_stem(series);
  EXPECT_EQ(run.errors, "varnelo analyse: series 1 (" + longName + "): its figures and plot-data files are named " +
                            stem + "-KIND, as its name is too long for a file name\n");
  EXPECT_EQ(files_in(plots).size(), 4u);
  EXPECT_EQ(files_in(data).size(), 4u);
  for (const std::string& dir : {plots, data}) {
    for (const std::string& name : files_in(dir)) {
      EXPECT_EQ(name.rfind(stem + "-", 0), 0u) << name;
      EXPECT_LE(name.size(), 255u - 16u) << name;  // room for the temporary suffix
    }
  }
}

}  // namespace
}  // namespace varnelo
