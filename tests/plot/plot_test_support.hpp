// Helpers of the plot tests: a unit that keeps what is written to it, one
// display run on the recording device with typed answers, and a reader of
// the polylines and texts of PLplot's svg files.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "records/spectrum_curves.hpp"
#include "plot/display.hpp"
#include "plot/recording_device.hpp"
#include "plot/plot_fixture.hpp"
#include "support/test_support.hpp"

namespace varnelo::testing_support {

// A unit that keeps every record written to it (as lines) and reads nothing.
class MemoryUnit final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  bool write_record(std::string_view record, bool keepOpen) override {
    text_.append(record);
    if (!keepOpen) text_ += '\n';
    return true;
  }
  std::string describe() const override { return "memory"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What one display call left: the recorded calls and the console text.
struct DisplayRun {
  std::vector<std::string> calls;
  std::vector<std::vector<float>> lineX, lineY;
  std::string console;
};

// Shows display `kind` of fixture `f` on a recording device, with `answers`
// typed at the console.
inline DisplayRun run_display(PlotFixture& f, std::int32_t kind, std::string_view answers) {
  RecordingPlotDevice device;
  CapturedConsole console(answers);
  const SpectrumCurves curves = spectrum_curves(f.spectrum);
  const PlotSources sources{&curves, &f.series, &f.reconstruction};
  if (kind == reconstructionPlot) {
    display(device, fio::console(), f.records, kind, f.series.count, f.seriesMean, f.series.dt, 0.0f, sources);
  } else {
    display(device, fio::console(), f.records, kind, f.spectrum.frequencyCount, f.spectrum.f0,
            f.spectrum.frequencySpacing, f.settings.fmax, sources);
  }
  return {device.calls(), device.lineX(), device.lineY(), console.text()};
}

// The recorded calls whose line starts with `prefix`.
inline std::vector<std::string> calls_starting(const std::vector<std::string>& calls, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

// The plot options menu exactly as the console shows it, ending in the open
// prompt line.
inline std::string menu_text() {
  const std::string i15(15, ' ');
  return "\n\n" + i15 + "|************* plot options menu **************|\n" +  //
         i15 + "| replot             [0]  major ticks y   [10] |\n" +          //
         i15 + "| background color   [1]  minor ticks y   [11] |\n" +          //
         i15 + "| frame color        [2]  max. x          [14] |\n" +          //
         i15 + "| text color         [3]  min. x          [15] |\n" +          //
         i15 + "| major ticks x      [8]  max. y          [16] |\n" +          //
         i15 + "| minor ticks x      [9]  min. y          [17] |\n" +          //
         i15 + "|                                              |\n" +          //
         i15 + "|              reset options  [99]             |\n" +          //
         i15 + "|----------------------------------------------|\n" +          //
         i15 + "|           [s]ave data   <[c]ontinue>         |\n" +          //
         i15 + "|______________________________________________|\n" +          //
         "\n" + i15 + " enter option number > ";
}

// ---------------------------------------------------------------------------
// svg files of PLplot's svg device

struct SvgPoint {
  double x, y;
};

// One curve: consecutive polylines of one colour and width joined (PLplot
// splits long lines into pieces that share their end points).
struct SvgCurve {
  std::string stroke;  // "#rrggbb", in lower case
  double width = 0.0;
  std::vector<SvgPoint> points;
};

struct SvgDrawing {
  std::vector<SvgCurve> curves;
  std::vector<std::string> texts;
};

// The value of attribute `name` in the element text `element`.
inline std::string svg_attribute(std::string_view element, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + key.size();
  return std::string(element.substr(begin, element.find('"', begin) - begin));
}

// Text with its &#xHH; and &amp;-style entities decoded.
inline std::string svg_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      const std::size_t end = s.find(';', i);
      const std::string_view entity = s.substr(i + 1, end - i - 1);
      if (entity.size() > 2 && entity[0] == '#' && entity[1] == 'x') {
        out += static_cast<char>(std::strtol(std::string(entity.substr(2)).c_str(), nullptr, 16));
      } else if (entity.size() > 1 && entity[0] == '#') {
        out += static_cast<char>(std::strtol(std::string(entity.substr(1)).c_str(), nullptr, 10));
      } else if (entity == "amp") {
        out += '&';
      } else if (entity == "lt") {
        out += '<';
      } else if (entity == "gt") {
        out += '>';
      }
      i = end;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The curves and texts of an svg file written by PLplot (page 720 x 540
// points, y upwards after the page transform, as PLplot writes its points).
inline SvgDrawing read_svg(const std::string& path) {
  const std::string svg = file_text(path);
  SvgDrawing d;
  for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) {
    const std::string_view element(svg.data() + at, svg.find("/>", at) - at);
    SvgCurve piece;
    piece.stroke = svg_attribute(element, "stroke");
    for (char& ch : piece.stroke) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    piece.width = std::atof(svg_attribute(element, "stroke-width").c_str());
    const std::string points = svg_attribute(element, "points");
    const char* p = points.c_str();
    char* end = nullptr;
    for (;;) {
      const double x = std::strtod(p, &end);
      if (end == p || *end != ',') break;
      const double y = std::strtod(end + 1, &end);
      piece.points.push_back({x, y});
      p = end;
    }
    if (!d.curves.empty()) {
      SvgCurve& last = d.curves.back();
      if (last.stroke == piece.stroke && last.width == piece.width && !last.points.empty() &&
          !piece.points.empty() && last.points.back().x == piece.points.front().x &&
          last.points.back().y == piece.points.front().y) {
        last.points.insert(last.points.end(), piece.points.begin() + 1, piece.points.end());
        continue;
      }
    }
    d.curves.push_back(std::move(piece));
  }
  for (std::size_t at = svg.find("<tspan"); at != std::string::npos; at = svg.find("<tspan", at + 1)) {
    const std::size_t begin = svg.find('>', at) + 1;
    d.texts.push_back(svg_decode(std::string_view(svg).substr(begin, svg.find("</tspan>", begin) - begin)));
  }
  return d;
}

// The plot box of kinds 2 to 6 on PLplot's 720 x 540 svg page: the viewport
// 0.12..0.90 across and 0.20..0.85 up; kind 1 starts at 0.15.
struct SvgBox {
  double left = 0.12 * 720.0, right = 0.90 * 720.0, bottom = 0.20 * 540.0, top = 0.85 * 540.0;
};

// The world window (xMin, xMax, yMin, yMax) that maps the known world
// points a and b of a curve onto its svg points pa and pb in `box`.
struct Window {
  double xMin, xMax, yMin, yMax;
};
inline Window window_from(SvgPoint a, SvgPoint b, SvgPoint pa, SvgPoint pb, SvgBox box = {}) {
  const double sx = (pb.x - pa.x) / (b.x - a.x);  // svg points per world unit
  const double sy = (pb.y - pa.y) / (b.y - a.y);
  Window w{};
  w.xMin = a.x - (pa.x - box.left) / sx;
  w.xMax = w.xMin + (box.right - box.left) / sx;
  w.yMin = a.y - (pa.y - box.bottom) / sy;
  w.yMax = w.yMin + (box.top - box.bottom) / sy;
  return w;
}

}  // namespace varnelo::testing_support
