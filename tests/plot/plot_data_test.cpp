// The plot-data files of every kind, written from the menu's "s" answer,
// against text worked out by hand from the fixture; overwriting; and the
// files that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <string>

#include "plot/display.hpp"
#include "plot/plot_test_support.hpp"

namespace varnelo {
namespace {

using testing_support::file_text;
using testing_support::make_plot_fixture;
using testing_support::menu_text;
using testing_support::run_display;

// A path in the test's temporary folder, removed when the object goes.
class TempPath {
 public:
  // The process number keeps test programs that run at the same time out
  // of each other's files.
  explicit TempPath(const std::string& name) : path_(prefix() + name) {
    std::remove(path_.c_str());
  }
  ~TempPath() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  static std::string prefix() { return ::testing::TempDir() + "varnelo_plot_" + std::to_string(::getpid()) + "_"; }

 private:
  std::string path_;
};

// The save prompt, after the menu's open prompt line.
std::string save_prompt() {
  std::string prompt = "\n";
  prompt.append(13, ' ');
  prompt += "Enter plot_data file name : ";
  return prompt;
}

// The x column: f7.4 of 0, 0.05, ..., 0.45.
std::string x_field(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%7.4f", 0.05 * (i - 1));
  return buffer;
}

std::string saved(std::int32_t kind, const std::string& path, testing_support::PlotFixture& f) {
  run_display(f, kind, "s\n" + path + "\nc\n");
  return file_text(path);
}

TEST(PlotData, RawSpectrumInThousands) {
  auto f = make_plot_fixture();
  f->spectrum.specraw0[1] = 2.5f;     // 2.5/1000 = 0.002500
  f->spectrum.specraw0[2] = 12345.f;  // 12.345 does not fit f8.6: kept in exponent form
  const TempPath file("kind1.txt");
  std::string expected =
      " ff  specraw0  specback0*conf(1)  specback0*conf(2) specback0*conf(3)  specback0*conf(4)\n";
  // specback0 = 1 times conf 1.5, 2, 3, 4, over 1000.
  const std::string limits = "\t0.001500\t0.002000\t0.003000\t0.004000\n";
  expected += " 0.0000\t0.002500" + limits;
  expected += " 0.0500\t 1.234500E+01" + limits;
  for (int i = 3; i <= 10; ++i) {
    char raw[16];
    std::snprintf(raw, sizeof raw, "%8.6f", i / 1000.0);  // 0.003000 .. 0.010000
    expected += x_field(i) + "\t" + raw + limits;
  }
  EXPECT_EQ(saved(rawSpectrumPlot, file.path(), *f), expected);
}

TEST(PlotData, ReshapedAndHarmonicUndivided) {
  auto f = make_plot_fixture();
  f->spectrum.harmonic0[10] = 9.5f;  // the only harmonic value below 10; 19..11 keep their digits in exponent form
  const TempPath file("kind2.txt");
  std::string expected = " ff           specresh0     harmonic0 \n";
  for (int i = 1; i <= 10; ++i) {
    char reshaped[16];
    std::snprintf(reshaped, sizeof reshaped, "%8.6f", i / 2.0);  // i/2 is exact
    char harmonic[16];
    std::snprintf(harmonic, sizeof harmonic, " %.6E", 20.0 - i);  // 20 - i is exact
    expected += x_field(i) + " \t" + reshaped + "\t" + (i == 10 ? "9.500000" : harmonic) + "\n";
  }
  EXPECT_EQ(saved(reshapedHarmonicPlot, file.path(), *f), expected);
}

TEST(PlotData, MedianSpectrumAndOverwriting) {
  auto f = make_plot_fixture();
  const TempPath file("kind3.txt");
  // A longer file of that name first: the save replaces all of it.
  saved(rawSpectrumPlot, file.path(), *f);
  std::string expected = " ff           specmed0\n";
  for (int i = 1; i <= 10; ++i) {
    char median[16];
    std::snprintf(median, sizeof median, "%8.6f", 2.0 * i / 1000.0);
    expected += x_field(i) + " " + median + "\n";
  }
  EXPECT_EQ(saved(medianSpectrumPlot, file.path(), *f), expected);
  // Saving twice in one display keeps the second (the same numbers).
  run_display(*f, medianSpectrumPlot, "s\n" + file.path() + "\n16\n99\ns\n" + file.path() + "\nc\n");
  EXPECT_EQ(file_text(file.path()), expected);
}

// A name longer than the 80 characters of other file names is used whole:
// a file at 120 characters, none at its first 80.
TEST(PlotData, ALongNameIsUsedWhole) {
  auto f = make_plot_fixture();
  // TempPath puts the folder, "varnelo_plot_" and the process number before the name.
  const std::size_t before = TempPath::prefix().size();
  ASSERT_LT(before + 20, 120u);
  std::string name = "long_";
  name.append(120 - before - name.size() - 4, 'n');
  const TempPath file(name + ".txt");
  ASSERT_EQ(file.path().size(), 120u);
  const std::string cut = file.path().substr(0, 80);
  std::remove(cut.c_str());
  const std::string expected = saved(medianSpectrumPlot, file.path(), *f);
  EXPECT_EQ(expected.rfind(" ff           specmed0\n", 0), 0u) << expected;
  EXPECT_FALSE(std::filesystem::exists(cut));
}

TEST(PlotData, FTestWithItsThresholds) {
  auto f = make_plot_fixture();
  const TempPath file("kind5.txt");
  std::string expected =
      " ff         ftest(p)       fconf(1)       fconf(2)      fconf(3)       fconf(4)\n";
  for (int i = 1; i <= 10; ++i) {
    char ftest[16];
    std::snprintf(ftest, sizeof ftest, "%9.3f", static_cast<double>(i));
    expected += x_field(i) + "\t" + ftest + "\t    1.000\t    2.500\t    3.500\t    7.000\n";
  }
  EXPECT_EQ(saved(fTestPlot, file.path(), *f), expected);
}

// Splits a data line at tabs and blanks into its fields.
std::vector<std::string> columns_of(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  for (char c : line + " ") {
    if (c == ' ' || c == '\t') {
      if (!cell.empty()) out.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  return out;
}

// Values that their specified field would lose: each line still splits into
// its columns, no field holds asterisks, an ordinary field keeps its bytes,
// and every value reads back within its field's last decimal or, in the
// exponent form, within seven significant digits.
TEST(PlotData, FieldsThatWouldBeLostKeepSevenDigits) {
  struct Planted {
    const char* name;
    std::int32_t kind;
    std::int32_t columns;      // per data line
    std::function<void(SpectrumResult&)> plant;
    std::int32_t line;         // data line (1-based) of the planted value
    std::int32_t column;       // its column (1-based)
    double value;              // the value the column holds
    const char* expectedText;  // the field as written, or nullptr
  };
  const Planted cases[] = {
      {"ordinary value, kind 1", rawSpectrumPlot, 6, [](SpectrumResult& s) { s.specraw0[3] = 2.5f; }, 3, 2, 0.0025,
       "0.002500"},
      {"12345 in kind 1 (12.345 in thousands)", rawSpectrumPlot, 6,
       [](SpectrumResult& s) { s.specraw0[3] = 12345.0f; }, 3, 2, 12.345, "1.234500E+01"},
      {"a nonzero value that rounds to zero, kind 1", rawSpectrumPlot, 6,
       [](SpectrumResult& s) { s.specraw0[4] = 3.0e-4f; }, 4, 2, 3.0e-7, "3.000000E-07"},
      {"a value of 10 or more in kind 2", reshapedHarmonicPlot, 3,
       [](SpectrumResult& s) { s.specresh0[2] = 1234.5678f; }, 2, 2, 1234.5678, "1.234568E+03"},
      {"a nonzero value below the last decimal of kind 3", medianSpectrumPlot, 2,
       [](SpectrumResult& s) { s.specmed0[5] = 1.0e-4f; }, 5, 2, 1.0e-7, nullptr},
      {"an F of 12345.678 fits f9.3", fTestPlot, 6, [](SpectrumResult& s) { s.ftest[6] = 12345.678f; }, 6, 2,
       12345.678, "12345.678"},
      {"an F of 1234567.5 does not", fTestPlot, 6, [](SpectrumResult& s) { s.ftest[6] = 1234567.5f; }, 6, 2,
       1234567.5, "1.234568E+06"},
      {"a negative x below -99", medianSpectrumPlot, 2, [](SpectrumResult& s) { s.f0 = -150.0f; }, 1, 1, -150.0,
       "-1.500000E+02"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    c.plant(f->spectrum);
    const TempPath file("kept.txt");
    const std::string text = saved(c.kind, file.path(), *f);
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text) {
      if (ch == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += ch;
      }
    }
    ASSERT_EQ(lines.size(), 11u);  // header + 10 data lines
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(columns_of(lines[i]).size(), static_cast<std::size_t>(c.columns)) << lines[i];
      EXPECT_EQ(lines[i].find('*'), std::string::npos) << lines[i];
    }
    const std::vector<std::string> cells = columns_of(lines[static_cast<std::size_t>(c.line)]);
    const std::string& cell = cells[static_cast<std::size_t>(c.column - 1)];
    if (c.expectedText != nullptr) {
      EXPECT_EQ(cell, c.expectedText);
    }
    const double back = std::strtod(cell.c_str(), nullptr);
    const bool exponent = cell.find('E') != std::string::npos;
    // Fixed fields: half a unit of the last decimal (f8.6, f9.3, f7.4);
    // exponent fields: half a unit of the seventh significant digit.
    const double decimals = c.kind == fTestPlot ? 1e-3 : (c.column == 1 ? 1e-4 : 1e-6);
    const double tolerance = exponent ? 5e-7 * std::fabs(c.value) : 0.5 * decimals;
    EXPECT_NEAR(back, c.value, tolerance * 1.0001) << cell;
    EXPECT_NE(back, 0.0) << cell;
  }
}

TEST(PlotData, ReconstructionFreeForm) {
  auto f = make_plot_fixture();
  const TempPath file("kind6.txt");
  // N = 3, dt = 1: times 0, 1, 2; the sum; the series 1, 2, 6 minus 3.
  const std::string expected =
      " ff           signal      a\n"
      "   0.000000  0.500000 -2.00000\n"
      "   1.00000 -1.00000 -1.00000\n"
      "   2.00000  0.500000  3.00000\n";
  EXPECT_EQ(saved(reconstructionPlot, file.path(), *f), expected);
}

TEST(PlotData, OneLinePerPlottedFrequency) {
  // frequencyCount - 1 data lines: the last frequency is never written.
  for (const std::int32_t nf : {2, 11, 300}) {
    SCOPED_TRACE(nf);
    auto f = make_plot_fixture();
    f->spectrum.frequencyCount = nf;
    const TempPath file("count.txt");
    const std::string text = saved(medianSpectrumPlot, file.path(), *f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), nf);  // header + nf - 1
  }
}

TEST(PlotData, SaveShowsTheMenuAgainWithoutDrawing) {
  auto f = make_plot_fixture();
  const TempPath file("menu.txt");
  const auto run = run_display(*f, medianSpectrumPlot, "S\n" + file.path() + "\nc\n");
  EXPECT_EQ(run.console, menu_text() + save_prompt() + menu_text());
  EXPECT_EQ(testing_support::calls_starting(run.calls, "plinit").size(), 1u);
  EXPECT_FALSE(file_text(file.path()).empty());
}

TEST(PlotData, KindWithoutLayoutWritesNothing) {
  auto f = make_plot_fixture();
  const TempPath file("none.txt");
  run_display(*f, 4, "s\n" + file.path() + "\nc\n");
  EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST(PlotData, FilesThatCannotBeWritten) {
  const std::string missingFolder = ::testing::TempDir() + "varnelo_no_such_folder/data.txt";
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"empty name", "", "no file name was given"},
      {"a folder", ::testing::TempDir(), "Is a directory"},
      {"missing folder", missingFolder, "No such file or directory"},
  };
  // A full disk: the data fit the buffer and fail when the file is closed.
  if (std::filesystem::exists("/dev/full")) cases.push_back({"full disk", "/dev/full", "No space left on device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = make_plot_fixture();
    const auto run = run_display(*f, rawSpectrumPlot, "s\n" + c.path + "\nc\n");
    std::string shown = c.path;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    std::string line(13, ' ');
    line += "plot data not saved to \"" + shown + "\": " + c.reason + "\n";
    EXPECT_EQ(run.console, menu_text() + save_prompt() + line + menu_text());
  }
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // only regular files are removed
  }
}

}  // namespace
}  // namespace varnelo
