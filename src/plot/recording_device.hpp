// The recording plot device: draws nothing and logs every PLplot call of the
// displays as a line of text (tests, and plot data written without drawings).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "plot/plot_device.hpp"

namespace varnelo {

// A device that draws nothing and logs every call, one line each: the call's
// name, then its arguments separated by blanks (numbers as by %g, texts as
// given, the texts of pllab separated by '|'); plline and plfill log their
// point counts. The points of every plline and plfill are kept as well.
class RecordingPlotDevice final : public PlotDevice {
 public:
  // `deviceName` is what name() reports; `echo`, when given, receives every
  // logged line as a record too.
  explicit RecordingPlotDevice(std::string_view deviceName = "rec", fio::Unit* echo = nullptr);

  const std::vector<std::string>& calls() const { return calls_; }
  // The points of the plline calls so far, in order.
  const std::vector<std::vector<float>>& lineX() const { return lineX_; }
  const std::vector<std::vector<float>>& lineY() const { return lineY_; }
  // The polygons of the plfill calls so far, in order.
  const std::vector<std::vector<float>>& fillX() const { return fillX_; }
  const std::vector<std::vector<float>>& fillY() const { return fillY_; }
  void clear();

  std::string_view name() const override { return name_; }
  bool begin_drawing(std::int32_t number, std::string_view kindName) override;
  bool begin_figure(std::string_view path) override;
  void plsdev(std::string_view device) override;
  void plscol0(std::int32_t icol0, std::int32_t r, std::int32_t g, std::int32_t b) override;
  void plscolbg(std::int32_t r, std::int32_t g, std::int32_t b) override;
  void plspage(double xp, double yp, std::int32_t xleng, std::int32_t yleng, std::int32_t xoff,
               std::int32_t yoff) override;
  void plinit() override;
  void plfontld(std::int32_t fnt) override;
  void plfont(std::int32_t ifont) override;
  void plssub(std::int32_t nx, std::int32_t ny) override;
  void pladv(std::int32_t page) override;
  void plvpor(double xmin, double xmax, double ymin, double ymax) override;
  void plwind(double xmin, double xmax, double ymin, double ymax) override;
  void plcol0(std::int32_t icol0) override;
  void plaxes(double x0, double y0, std::string_view xopt, double xtick, std::int32_t nxsub,
              std::string_view yopt, double ytick, std::int32_t nysub) override;
  void pllab(std::string_view xlabel, std::string_view ylabel, std::string_view tlabel) override;
  void plmtex(std::string_view side, double disp, double pos, double just,
              std::string_view text) override;
  void plline(std::span<const float> x, std::span<const float> y) override;
  void plfill(std::span<const float> x, std::span<const float> y) override;
  void plptex(double x, double y, double dx, double dy, double just, std::string_view text) override;
  void plschr(double def, double scale) override;
  void pllsty(std::int32_t lin) override;
  void plwidth(double width) override;
  void plend() override;

 private:
  void log(std::string line);

  std::string name_;
  fio::Unit* echo_;
  std::vector<std::string> calls_;
  std::vector<std::vector<float>> lineX_;
  std::vector<std::vector<float>> lineY_;
  std::vector<std::vector<float>> fillX_;
  std::vector<std::vector<float>> fillY_;
};

}  // namespace varnelo
