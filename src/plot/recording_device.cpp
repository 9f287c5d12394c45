// The recording plot device: logs every PLplot call of the displays as one
// line of text instead of drawing.
#include <cstdio>
#include <string>

#include "plot/recording_device.hpp"

namespace varnelo {

namespace {

// A number as %g writes it (6 significant digits, no trailing zeros).
std::string num(double v) {
  // Room for any %g rendering of a double: at most a sign, six digits, a point and an exponent
  // such as "e+308", well under 32 bytes. Examples: 0.5 gives "0.5", 1e7 gives "1e+07", 1234567.0
  // gives "1.23457e+06".
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Integer arguments pick this overload over the double one, so counts, colours and indices log
// exactly: 1234567 logs as "1234567", not the rounded "1.23457e+06".
std::string num(std::int32_t v) { return std::to_string(v); }

}  // namespace

RecordingPlotDevice::RecordingPlotDevice(std::string_view deviceName, fio::Unit* echo)
    : name_(deviceName), echo_(echo) {}

// Empties the call log and all four point stores together, so a test can start a fresh recording;
// the name and the echo unit are kept.
void RecordingPlotDevice::clear() {
  calls_.clear();
  lineX_.clear();
  lineY_.clear();
  fillX_.clear();
  fillY_.clear();
}

// The line is written to the echo unit before it is moved into calls_, because the written value
// is a view of `line`, and after the move `line` would be empty. Each call therefore appends
// exactly one entry to calls_, in call order.
void RecordingPlotDevice::log(std::string line) {
  if (echo_ != nullptr) fio::write_formatted(*echo_, "(a)", {fio::Out(std::string_view(line))});
  calls_.push_back(std::move(line));
}

// Always answers true: a recorder never declines a drawing, so callers that stop on false always
// go on to issue the drawing's calls.
bool RecordingPlotDevice::begin_drawing(std::int32_t number, std::string_view kindName) {
  log("drawing " + num(number) + " " + std::string(kindName));
  return true;
}

bool RecordingPlotDevice::begin_figure(std::string_view path) {
  log("figure " + std::string(path));
  return true;
}

void RecordingPlotDevice::plsdev(std::string_view device) { log("plsdev " + std::string(device)); }

void RecordingPlotDevice::plscol0(std::int32_t icol0, std::int32_t r, std::int32_t g, std::int32_t b) {
  log("plscol0 " + num(icol0) + " " + num(r) + " " + num(g) + " " + num(b));
}

void RecordingPlotDevice::plscolbg(std::int32_t r, std::int32_t g, std::int32_t b) {
  log("plscolbg " + num(r) + " " + num(g) + " " + num(b));
}

void RecordingPlotDevice::plspage(double xp, double yp, std::int32_t xleng, std::int32_t yleng, std::int32_t xoff,
                                  std::int32_t yoff) {
  // Mixes both overloads: the page sizes go through %g and the lengths and offsets as exact
  // integers, e.g. plspage(0, 0, 800, 600, 0, 0) logs "plspage 0 0 800 600 0 0".
  log("plspage " + num(xp) + " " + num(yp) + " " + num(xleng) + " " + num(yleng) + " " + num(xoff) + " " +
      num(yoff));
}

void RecordingPlotDevice::plinit() { log("plinit"); }
void RecordingPlotDevice::plfontld(std::int32_t fnt) { log("plfontld " + num(fnt)); }
void RecordingPlotDevice::plfont(std::int32_t ifont) { log("plfont " + num(ifont)); }
void RecordingPlotDevice::plssub(std::int32_t nx, std::int32_t ny) { log("plssub " + num(nx) + " " + num(ny)); }
void RecordingPlotDevice::pladv(std::int32_t page) { log("pladv " + num(page)); }

void RecordingPlotDevice::plvpor(double xmin, double xmax, double ymin, double ymax) {
  log("plvpor " + num(xmin) + " " + num(xmax) + " " + num(ymin) + " " + num(ymax));
}

void RecordingPlotDevice::plwind(double xmin, double xmax, double ymin, double ymax) {
  log("plwind " + num(xmin) + " " + num(xmax) + " " + num(ymin) + " " + num(ymax));
}

void RecordingPlotDevice::plcol0(std::int32_t icol0) { log("plcol0 " + num(icol0)); }

void RecordingPlotDevice::plaxes(double x0, double y0, std::string_view xopt, double xtick, std::int32_t nxsub,
                                 std::string_view yopt, double ytick, std::int32_t nysub) {
  // The option strings go in as given, so plaxes(0, 0, "bcnst", 0, 0, "bcnstv", 0, 0) logs "plaxes
  // 0 0 bcnst 0 0 bcnstv 0 0".
  log("plaxes " + num(x0) + " " + num(y0) + " " + std::string(xopt) + " " + num(xtick) + " " + num(nxsub) +
      " " + std::string(yopt) + " " + num(ytick) + " " + num(nysub));
}

void RecordingPlotDevice::pllab(std::string_view xlabel, std::string_view ylabel, std::string_view tlabel) {
  // The labels are joined with '|' rather than blanks because labels may contain blanks; three
  // empty labels log as "pllab ||".
  log("pllab " + std::string(xlabel) + "|" + std::string(ylabel) + "|" + std::string(tlabel));
}

void RecordingPlotDevice::plmtex(std::string_view side, double disp, double pos, double just,
                                 std::string_view text) {
  log("plmtex " + std::string(side) + " " + num(disp) + " " + num(pos) + " " + num(just) + " " +
      std::string(text));
}

// Only x's size is logged. The spans do not own their points, so copies are kept. Every call adds
// one entry to lineX_ and one to lineY_, keeping the two the same length and in call order.
void RecordingPlotDevice::plline(std::span<const float> x, std::span<const float> y) {
  log("plline " + std::to_string(x.size()));
  lineX_.emplace_back(x.begin(), x.end());
  lineY_.emplace_back(y.begin(), y.end());
}

void RecordingPlotDevice::plfill(std::span<const float> x, std::span<const float> y) {
  // Same as plline, for the fill stores: one polygon appended to fillX_ and to fillY_ per call,
  // with only x's size logged.
  log("plfill " + std::to_string(x.size()));
  fillX_.emplace_back(x.begin(), x.end());
  fillY_.emplace_back(y.begin(), y.end());
}

void RecordingPlotDevice::plptex(double x, double y, double dx, double dy, double just, std::string_view text) {
  log("plptex " + num(x) + " " + num(y) + " " + num(dx) + " " + num(dy) + " " + num(just) + " " + std::string(text));
}

void RecordingPlotDevice::plschr(double def, double scale) { log("plschr " + num(def) + " " + num(scale)); }

void RecordingPlotDevice::pllsty(std::int32_t lin) { log("pllsty " + num(lin)); }
void RecordingPlotDevice::plwidth(double width) { log("plwidth " + num(width)); }
void RecordingPlotDevice::plend() { log("plend"); }

}  // namespace varnelo
