// The plot device: its choice at start-up (named, defaulted, refused, with
// its one line on the error stream), and drawings through PLplot into svg
// and other files: titles, labels, legends, curves and axis windows as the
// files show them. The bad-device cases also run the driver as a process,
// whose answers on standard input must all reach the dialogue.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/spectrum_curves.hpp"
#include "plot/display.hpp"
#include "plot/plot_device.hpp"
#include "plot/plot_test_support.hpp"

namespace varnelo {
namespace {

using testing_support::file_text;
using testing_support::make_plot_fixture;
using testing_support::MemoryUnit;
using testing_support::read_svg;
using testing_support::SvgBox;
using testing_support::SvgCurve;
using testing_support::SvgDrawing;
using testing_support::SvgPoint;
using testing_support::window_from;

// Runs each test in a fresh temporary folder (the drawings' files go to the
// working directory), with PLplot's fonts found.
class PlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
    home_ = std::filesystem::current_path();
    std::string pattern = ::testing::TempDir() + "varnelo_plots_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Shows `kind` of `f` on `device` with `answers` typed.
  static void show(PlotDevice& device, testing_support::PlotFixture& f, std::int32_t kind, std::string_view answers) {
    testing_support::CapturedConsole console(answers);
    const SpectrumCurves curves = spectrum_curves(f.spectrum);
    const PlotSources sources{&curves, &f.series, &f.reconstruction};
    if (kind == reconstructionPlot) {
      display(device, fio::console(), f.records, kind, f.series.count, f.seriesMean, f.series.dt, 0.0f, sources);
    } else {
      display(device, fio::console(), f.records, kind, f.spectrum.frequencyCount, f.spectrum.f0,
              f.spectrum.frequencySpacing, f.settings.fmax, sources);
    }
  }

  std::filesystem::path home_;
  std::filesystem::path dir_;
};

// ---------------------------------------------------------------------------
// Choice of the device

TEST(PlotDeviceChoice, NamedDefaultedAndRefused) {
  const std::string svgFiles = "; plots go to svg files\n";
  struct Case {
    const char* name;
    const char* env;
    const char* display;
    const char* device;
    std::string message;
  };
  const Case cases[] = {
      {"svg by name", "svg", nullptr, "svg", ""},
      {"another file device", "pngcairo", nullptr, "pngcairo", ""},
      {"the null device", "null", nullptr, "null", ""},
      {"unknown name", "nonesuch", ":0", "svg",
       "varnelo: VARNELO_PLOT_DEVICE=nonesuch is not a PLplot device that can draw here" + svgFiles},
      {"memory device", "mem", nullptr, "svg",
       "varnelo: VARNELO_PLOT_DEVICE=mem is not a PLplot device that can draw here" + svgFiles},
      {"external-context device", "extcairo", nullptr, "svg",
       "varnelo: VARNELO_PLOT_DEVICE=extcairo is not a PLplot device that can draw here" + svgFiles},
      {"screen device without display", "xcairo", nullptr, "svg",
       "varnelo: VARNELO_PLOT_DEVICE=xcairo needs an X display, and none opens" + svgFiles},
      {"screen device, display that does not open", "xwin", ":9999", "svg",
       "varnelo: VARNELO_PLOT_DEVICE=xwin needs an X display, and none opens" + svgFiles},
      {"no name, no display", nullptr, nullptr, "svg", "varnelo: no X display (DISPLAY is not set)" + svgFiles},
      {"empty name, empty display", "", "", "svg", "varnelo: no X display (DISPLAY is not set)" + svgFiles},
      {"no name, display that does not open", nullptr, ":9999", "svg",
       "varnelo: the X display :9999 does not open" + svgFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryUnit errors;
    const auto device = open_plot_device(c.env, c.display, errors);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->name(), c.device);
    EXPECT_EQ(errors.text(), c.message);
  }
}

// ---------------------------------------------------------------------------
// svg drawings

// PLplot's colour map 0 (cmap0_default.pal): 1 red, 3 green, 9 blue, 11
// cyan; the displays make 15 black on the white background.
constexpr const char* red = "#ff0000";
constexpr const char* green = "#00ff00";
constexpr const char* blue = "#0000ff";
constexpr const char* cyan = "#00ffff";
constexpr const char* black = "#000000";

bool has_text(const SvgDrawing& d, const std::string& text) {
  for (const std::string& t : d.texts) {
    if (t == text) return true;
  }
  return false;
}

// The curves of colour `stroke` drawn with line width `width`.
std::vector<const SvgCurve*> curves_of(const SvgDrawing& d, const std::string& stroke, double width) {
  std::vector<const SvgCurve*> out;
  for (const SvgCurve& c : d.curves) {
    if (c.stroke == stroke && c.width == width) out.push_back(&c);
  }
  return out;
}

// The one curve of a colour and width (fails the test when there is not
// exactly one).
const SvgCurve& curve_of(const SvgDrawing& d, const std::string& stroke, double width) {
  const auto found = curves_of(d, stroke, width);
  EXPECT_EQ(found.size(), 1u) << stroke << " width " << width;
  static const SvgCurve none;
  return found.empty() ? none : *found.front();
}

// True when every point of `c` lies at world height `y` in a box whose y
// window is yMin..yMax, within a tenth of a point.
bool flat_at(const SvgCurve& c, double y, double yMin, double yMax, SvgBox box) {
  const double expected = box.bottom + (y - yMin) / (yMax - yMin) * (box.top - box.bottom);
  if (c.points.size() < 2) return false;
  for (const SvgPoint& p : c.points) {
    if (std::abs(p.y - expected) > 0.1) return false;
  }
  return true;
}

// The window in which the raw spectrum's main curve (specraw0(i) = i at
// x = 0.05 (i - 1)) is drawn, from its first three points; checks that the
// curve starts at the box's left edge (so the points are the data's first).
testing_support::Window raw_window(const SvgDrawing& d, SvgBox box) {
  const SvgCurve& main = curve_of(d, black, 2.0);
  EXPECT_GE(main.points.size(), 3u);
  if (main.points.size() < 3) return {};
  EXPECT_NEAR(main.points[0].x, box.left, 0.05);
  return window_from({0.05, 2.0}, {0.10, 3.0}, main.points[1], main.points[2], box);
}

TEST_F(PlotFiles, RawSpectrumSvg) {
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  auto f = make_plot_fixture();
  show(*device, *f, rawSpectrumPlot, "c\n");
  EXPECT_EQ(errors.text(), "varnelo: drawing written to varnelo-001-raw-spectrum.svg\n");
  const SvgDrawing d = read_svg(path("varnelo-001-raw-spectrum.svg"));
  for (const char* text : {"Raw Spectrum with Confidence Limits", "Frequency", "Power", "ABC", "50%", "90%", "95%", "99%"}) {
    EXPECT_TRUE(has_text(d, text)) << text;
  }
  SvgBox box;
  box.bottom = 0.15 * 540.0;  // kind 1's box starts lower
  const auto w = raw_window(d, box);
  EXPECT_NEAR(w.xMin, 0.0, 1e-3);
  EXPECT_NEAR(w.xMax, 0.5, 1e-3);
  EXPECT_NEAR(w.yMin, 1.0, 1e-2);
  EXPECT_NEAR(w.yMax, 10.0, 1e-2);
  // The main curve: all 10 points, on specraw0.
  EXPECT_EQ(curve_of(d, black, 2.0).points.size(), 10u);
  // The four limits, specback0 = 1 times conf, flat in the window 1..10.
  EXPECT_TRUE(flat_at(curve_of(d, blue, 2.0), 1.5, 1.0, 10.0, box));
  EXPECT_TRUE(flat_at(curve_of(d, cyan, 2.0), 2.0, 1.0, 10.0, box));
  EXPECT_TRUE(flat_at(curve_of(d, green, 2.0), 3.0, 1.0, 10.0, box));
  EXPECT_TRUE(flat_at(curve_of(d, red, 2.0), 4.0, 1.0, 10.0, box));
}

TEST_F(PlotFiles, ADrawingThatCannotBeWrittenIsReportedAndRemoved) {
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  auto f = make_plot_fixture();
  // A file-size limit of 1 KiB, below any drawing; the signal the system
  // sends at the limit is ignored, so the write fails as on a full disk.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tiny = before;
  tiny.rlim_cur = 1024;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  show(*device, *f, rawSpectrumPlot, "c\n");
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(errors.text(), "varnelo: drawing not written to varnelo-001-raw-spectrum.svg: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(path("varnelo-001-raw-spectrum.svg")));
  // The next drawing, with room again, is written whole.
  show(*device, *f, rawSpectrumPlot, "c\n");
  EXPECT_NE(errors.text().find("varnelo: drawing written to varnelo-002-raw-spectrum.svg"), std::string::npos);
}

TEST_F(PlotFiles, FTestSvg) {
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  auto f = make_plot_fixture();
  show(*device, *f, fTestPlot, "c\n");
  const SvgDrawing d = read_svg(path("varnelo-001-f-test.svg"));
  for (const char* text : {"F-test", "Frequency", "F-score", "50%", "90%", "95%", "99%"}) {
    EXPECT_TRUE(has_text(d, text)) << text;
  }
  // Window 0..10.8; the thresholds 1, 2.5, 3.5, 7 in blue, green, cyan, red.
  const SvgBox box;
  EXPECT_TRUE(flat_at(curve_of(d, blue, 2.0), 1.0, 0.0, 10.8, box));
  EXPECT_TRUE(flat_at(curve_of(d, green, 2.0), 2.5, 0.0, 10.8, box));
  EXPECT_TRUE(flat_at(curve_of(d, cyan, 2.0), 3.5, 0.0, 10.8, box));
  EXPECT_TRUE(flat_at(curve_of(d, red, 2.0), 7.0, 0.0, 10.8, box));
  EXPECT_EQ(curve_of(d, black, 2.0).points.size(), 10u);
}

TEST_F(PlotFiles, EveryKindHoldsItsTitleAndLabels) {
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  struct Case {
    std::int32_t kind;
    const char* file;
    std::vector<std::string> texts;
    const char* curveColour;  // of the last curve
    std::size_t curvePoints;
  };
  // Drawing numbers continue over the displays of the session.
  const Case cases[] = {
      {reshapedHarmonicPlot, "varnelo-001-reshaped-harmonic.svg", {"Specresh", "Harmonic", "Frequency", "Power"}, red, 0},
      {medianSpectrumPlot, "varnelo-002-median-spectrum.svg", {"SpecMed", "Frequency", "Power"}, black, 10},
      {reconstructionPlot, "varnelo-003-reconstruction.svg", {"Reconstruction", "Time", "Amplitude"}, black, 3},
  };
  auto f = make_plot_fixture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    show(*device, *f, c.kind, "c\n");
    const SvgDrawing d = read_svg(path(c.file));
    for (const std::string& text : c.texts) EXPECT_TRUE(has_text(d, text)) << text;
    if (c.curvePoints > 0) {
      EXPECT_EQ(curve_of(d, c.curveColour, 2.0).points.size(), c.curvePoints);
    }
  }
  // Kind 2's harmonic values (19 .. 10) lie above the shared window 0.5..5:
  // the lower panel's red curve is clipped away entirely.
  EXPECT_TRUE(curves_of(read_svg(path("varnelo-001-reshaped-harmonic.svg")), red, 2.0).empty());
}

TEST_F(PlotFiles, RedrawsKeepTheUsersLimitsUntilReset) {
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  auto f = make_plot_fixture();
  // y max 50; then x max 0.3 (y stays 50); then 99 (both from the data).
  show(*device, *f, rawSpectrumPlot, "16\n50\n14\n0.3\n99\nc\n");
  SvgBox box;
  box.bottom = 0.15 * 540.0;
  const struct {
    const char* file;
    double xMax, yMax;
  } expected[] = {{"varnelo-001-raw-spectrum.svg", 0.5, 10.0},
                  {"varnelo-002-raw-spectrum.svg", 0.5, 50.0},
                  {"varnelo-003-raw-spectrum.svg", 0.3, 50.0},
                  {"varnelo-004-raw-spectrum.svg", 0.5, 10.0}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    const auto w = raw_window(read_svg(path(e.file)), box);
    EXPECT_NEAR(w.xMin, 0.0, 1e-3);
    EXPECT_NEAR(w.xMax, e.xMax, 1e-3);
    EXPECT_NEAR(w.yMin, 1.0, 1e-2);
    EXPECT_NEAR(w.yMax, e.yMax, 1e-2 * e.yMax);
  }
  EXPECT_FALSE(std::filesystem::exists(path("varnelo-005-raw-spectrum.svg")));
}

TEST_F(PlotFiles, OtherFileDevicesNameTheirFilesByType) {
  const struct {
    const char* device;
    const char* file;
    std::string start;
  } cases[] = {{"pngcairo", "varnelo-001-median-spectrum.png", "\x89PNG"},
               {"psc", "varnelo-001-median-spectrum.ps", "%!PS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    MemoryUnit errors;
    auto device = open_plot_device(c.device, nullptr, errors);
    auto f = make_plot_fixture();
    show(*device, *f, medianSpectrumPlot, "c\n");
    EXPECT_EQ(file_text(path(c.file)).substr(0, c.start.size()), c.start);
    EXPECT_EQ(errors.text(), std::string("varnelo: drawing written to ") + c.file + "\n");
  }
}

TEST_F(PlotFiles, DrawingWhoseFileCannotBeCreatedIsSkipped) {
  // A working folder that no longer exists: no file can be created in it
  // (whoever runs the test). PLplot would ask for another name on standard
  // input and end the program; the drawing is skipped instead, and the
  // menu, its redraws and the plot-data file still work.
  MemoryUnit errors;
  auto device = open_plot_device("svg", nullptr, errors);
  std::string gone = ::testing::TempDir() + "varnelo_gone_XXXXXX";
  ASSERT_NE(::mkdtemp(gone.data()), nullptr);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  auto f = make_plot_fixture();
  const std::string data = path("data.txt");
  show(*device, *f, medianSpectrumPlot, "0\ns\n" + data + "\nc\n");
  std::filesystem::current_path(dir_);
  EXPECT_EQ(errors.text(),
            "varnelo: cannot create varnelo-001-median-spectrum.svg: No such file or directory; the drawing is skipped\n"
            "varnelo: cannot create varnelo-002-median-spectrum.svg: No such file or directory; the drawing is skipped\n");
  EXPECT_EQ(file_text(data).substr(0, 23), " ff           specmed0\n");
}

// ---------------------------------------------------------------------------
// PLplot's errors

// What a spoiling device changes in the first drawing it passes on.
enum class Spoil { exit, abort };

// Passes every call on to a PLplot device, except in its first drawing:
// Spoil::exit gives plaxes an x spacing PLplot ends the program for (pldtik:
// below 1e-4 of the spacing it would choose), Spoil::abort gives plcol0 an
// entry that colour map 0 lacks (PLplot skips the call).
class SpoilingDevice final : public PlotDevice {
 public:
  SpoilingDevice(PlotDevice& real, Spoil spoil) : real_(real), spoil_(spoil) {}
  std::string_view name() const override { return real_.name(); }
  bool begin_drawing(std::int32_t number, std::string_view kindName) override {
    ++drawings_;
    return real_.begin_drawing(number, kindName);
  }
  bool begin_figure(std::string_view path) override { return real_.begin_figure(path); }
  void plspage(double xp, double yp, std::int32_t xleng, std::int32_t yleng, std::int32_t xoff,
               std::int32_t yoff) override {
    real_.plspage(xp, yp, xleng, yleng, xoff, yoff);
  }
  void plptex(double x, double y, double dx, double dy, double just, std::string_view text) override {
    real_.plptex(x, y, dx, dy, just, text);
  }
  void plschr(double def, double scale) override { real_.plschr(def, scale); }
  void plsdev(std::string_view device) override { real_.plsdev(device); }
  void plscol0(std::int32_t icol0, std::int32_t r, std::int32_t g, std::int32_t b) override {
    real_.plscol0(icol0, r, g, b);
  }
  void plscolbg(std::int32_t r, std::int32_t g, std::int32_t b) override { real_.plscolbg(r, g, b); }
  void plinit() override { real_.plinit(); }
  void plfontld(std::int32_t fnt) override { real_.plfontld(fnt); }
  void plfont(std::int32_t ifont) override { real_.plfont(ifont); }
  void plssub(std::int32_t nx, std::int32_t ny) override { real_.plssub(nx, ny); }
  void pladv(std::int32_t page) override { real_.pladv(page); }
  void plvpor(double xmin, double xmax, double ymin, double ymax) override { real_.plvpor(xmin, xmax, ymin, ymax); }
  void plwind(double xmin, double xmax, double ymin, double ymax) override { real_.plwind(xmin, xmax, ymin, ymax); }
  void plcol0(std::int32_t icol0) override { real_.plcol0(spoiling(Spoil::abort) ? 99 : icol0); }
  void plaxes(double x0, double y0, std::string_view xopt, double xtick, std::int32_t nxsub,
              std::string_view yopt, double ytick, std::int32_t nysub) override {
    real_.plaxes(x0, y0, xopt, spoiling(Spoil::exit) ? 1e-9 : xtick, nxsub, yopt, ytick, nysub);
  }
  void pllab(std::string_view xlabel, std::string_view ylabel, std::string_view tlabel) override {
    real_.pllab(xlabel, ylabel, tlabel);
  }
  void plmtex(std::string_view side, double disp, double pos, double just, std::string_view text) override {
    real_.plmtex(side, disp, pos, just, text);
  }
  void plline(std::span<const float> x, std::span<const float> y) override { real_.plline(x, y); }
  void plfill(std::span<const float> x, std::span<const float> y) override { real_.plfill(x, y); }
  void pllsty(std::int32_t lin) override { real_.pllsty(lin); }
  void plwidth(double width) override { real_.plwidth(width); }
  void plend() override { real_.plend(); }

 private:
  // True for the first spoiled call of the first drawing.
  bool spoiling(Spoil what) {
    if (what != spoil_ || drawings_ != 1 || spoiled_) return false;
    spoiled_ = true;
    return true;
  }
  PlotDevice& real_;
  Spoil spoil_;
  std::int32_t drawings_ = 0;
  bool spoiled_ = false;
};

TEST_F(PlotFiles, PlplotErrorsReturnToTheMenu) {
  // The first drawing meets the error, the answer 0 redraws. The program
  // goes on (an exit would end this test), and the redraw is whole: PLplot
  // was ended and starts afresh.
  const struct {
    const char* name;
    Spoil spoil;
    std::string errors;
    bool firstWritten;
  } cases[] = {
      {"an error that ends the drawing", Spoil::exit,
       "varnelo: PLplot error: pldtik: magnitude of specified tick spacing is much too small; the drawing is abandoned\n"
       "varnelo: drawing written to varnelo-002-raw-spectrum.svg\n",
       false},
      {"an error that skips a call", Spoil::abort,
       "varnelo: PLplot error: plcol0: Invalid color map entry: 99; the call is skipped\n"
       "varnelo: drawing written to varnelo-001-raw-spectrum.svg\n"
       "varnelo: drawing written to varnelo-002-raw-spectrum.svg\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(entry.path());
    MemoryUnit errors;
    auto real = open_plot_device("svg", nullptr, errors);
    SpoilingDevice device(*real, c.spoil);
    auto f = make_plot_fixture();
    testing_support::CapturedConsole console("0\nc\nleft over\n");
    const SpectrumCurves curves = spectrum_curves(f->spectrum);
    const PlotSources sources{&curves, &f->series, &f->reconstruction};
    display(device, fio::console(), f->records, rawSpectrumPlot, f->spectrum.frequencyCount, f->spectrum.f0,
            f->spectrum.frequencySpacing, f->settings.fmax, sources);
    EXPECT_EQ(console.text(), testing_support::menu_text() + testing_support::menu_text());
    EXPECT_EQ(console.unread(), "left over\n");
    EXPECT_EQ(errors.text(), c.errors);
    // An abandoned drawing leaves no part of a plot behind.
    EXPECT_EQ(std::filesystem::exists(path("varnelo-001-raw-spectrum.svg")), c.firstWritten);
    const SvgDrawing d = read_svg(path("varnelo-002-raw-spectrum.svg"));
    EXPECT_TRUE(has_text(d, "Raw Spectrum with Confidence Limits"));
    EXPECT_EQ(curve_of(d, black, 2.0).points.size(), 10u);
    EXPECT_EQ(curve_of(d, red, 2.0).points.size(), 10u);
  }
}

// ---------------------------------------------------------------------------
// The driver as a process: PLplot must take nothing from standard input.

TEST_F(PlotFiles, RefusedDevicesLeaveTheAnswersToTheDialogue) {
  const struct {
    const char* name;
    const char* environment;
    const char* line;
  } cases[] = {
      {"bad device name", "env -u DISPLAY VARNELO_PLOT_DEVICE=nonesuch",
       "varnelo: VARNELO_PLOT_DEVICE=nonesuch is not a PLplot device that can draw here; plots go to svg files"},
      {"missing display", "env -u DISPLAY -u VARNELO_PLOT_DEVICE",
       "varnelo: no X display (DISPLAY is not set); plots go to svg files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("varnelo-001-median-spectrum.svg"));
    {
      std::FILE* answers = std::fopen(path("answers").c_str(), "w");
      ASSERT_NE(answers, nullptr);
      std::fputs("0\nc\nnext answer\n", answers);
      std::fclose(answers);
    }
    const std::string command = std::string("timeout 60 ") + c.environment + " " + VARNELO_PLOT_DRIVER +
                                " draw 3 <answers >out 2>err";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string err = file_text(path("err"));
    EXPECT_EQ(err.substr(0, err.find('\n')), c.line);
    EXPECT_TRUE(std::filesystem::exists(path("varnelo-001-median-spectrum.svg")));
    EXPECT_TRUE(std::filesystem::exists(path("varnelo-002-median-spectrum.svg")));  // the redraw after 0
    const std::string out = file_text(path("out"));
    EXPECT_NE(out.find(" after display: next answer\n"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace varnelo
