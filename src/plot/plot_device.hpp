// The plot device: the PLplot calls that the plot displays make, behind one
// interface, and the choice of the PLplot device that draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "formatted_io/formatted_io.hpp"

namespace varnelo {

// The PLplot calls of one drawing, named and ordered as PLplot's C API
// names them. A drawing is one plsdev ... plinit ... plend cycle. A screen
// device does not wait at plend: its window keeps showing the drawing until
// the next drawing's plinit replaces it in the same window.
class PlotDevice {
 public:
  virtual ~PlotDevice() = default;

  // The device name the displays give to plsdev ("xcairo", "svg", ...).
  virtual std::string_view name() const = 0;
  // Announces drawing `number` (counted over the session, from 1) of the
  // plot called `kindName`, just before its plsdev: a file device names the
  // drawing's file from them. False when the drawing cannot be made (a
  // file device whose file cannot be created: PLplot would ask for another
  // name on standard input and then end the program); the reason is then on
  // the error stream and the caller skips the drawing.
  virtual bool begin_drawing(std::int32_t number, std::string_view kindName) = 0;
  // Announces a figure of the command line drawn into the file `path`, just
  // before its plsdev: a file device writes the drawing there, under that
  // final name, instead of a name of its own in the working folder. False,
  // with the reason on the error stream, when the file cannot be created.
  virtual bool begin_figure(std::string_view path) = 0;

  virtual void plsdev(std::string_view device) = 0;
  virtual void plscol0(std::int32_t icol0, std::int32_t r, std::int32_t g, std::int32_t b) = 0;
  virtual void plscolbg(std::int32_t r, std::int32_t g, std::int32_t b) = 0;
  // The page size in pixels at `xp` x `yp` pixels per inch (before plinit).
  virtual void plspage(double xp, double yp, std::int32_t xleng, std::int32_t yleng, std::int32_t xoff,
                       std::int32_t yoff) = 0;
  virtual void plinit() = 0;
  virtual void plfontld(std::int32_t fnt) = 0;
  virtual void plfont(std::int32_t ifont) = 0;
  virtual void plssub(std::int32_t nx, std::int32_t ny) = 0;
  virtual void pladv(std::int32_t page) = 0;
  virtual void plvpor(double xmin, double xmax, double ymin, double ymax) = 0;
  virtual void plwind(double xmin, double xmax, double ymin, double ymax) = 0;
  virtual void plcol0(std::int32_t icol0) = 0;
  virtual void plaxes(double x0, double y0, std::string_view xopt, double xtick, std::int32_t nxsub,
                      std::string_view yopt, double ytick, std::int32_t nysub) = 0;
  virtual void pllab(std::string_view xlabel, std::string_view ylabel, std::string_view tlabel) = 0;
  virtual void plmtex(std::string_view side, double disp, double pos, double just,
                      std::string_view text) = 0;
  // One polyline through the points (x(i), y(i)); both spans have the same length.
  virtual void plline(std::span<const float> x, std::span<const float> y) = 0;
  // The polygon through the points (x(i), y(i)), filled in the current
  // colour; both spans have the same length.
  virtual void plfill(std::span<const float> x, std::span<const float> y) = 0;
  // A text at world coordinates (x, y), written along the direction
  // (dx, dy) and justified by `just` (0 left, 0.5 centre, 1 right).
  virtual void plptex(double x, double y, double dx, double dy, double just, std::string_view text) = 0;
  // The character height: the default times `scale` (def 0 keeps the default).
  virtual void plschr(double def, double scale) = 0;
  virtual void pllsty(std::int32_t lin) = 0;
  // The line width (PLplot's plwidth, formerly the integer plwid).
  virtual void plwidth(double width) = 0;
  virtual void plend() = 0;
};

// Chooses and checks the plot device once, at start-up, before any plinit.
//   envDevice: the value of VARNELO_PLOT_DEVICE, or null when it is not set;
//   display:   the value of DISPLAY, or null when it is not set;
//   errorStream: the unit of the error stream; the device keeps it and
//              writes its messages there (file names, PLplot's errors).
// A named device is used when PLplot lists it (plgDevs) and it can draw on
// its own; a screen device also needs an X display that opens. Without a
// name: xwin (else xcairo) when the display opens. Every other case writes
// one line on the error stream and draws into svg files. PLplot is never
// handed a name that was not checked: given an unknown one, its plinit
// asks on standard input, and xcairo without a display ends the process.
std::unique_ptr<PlotDevice> open_plot_device(const char* envDevice, const char* display,
                                             fio::Unit& errorStream);

}  // namespace varnelo
