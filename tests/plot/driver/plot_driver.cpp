// Test driver of the plot displays. Two modes:
//   plot_driver draw <kind>   shows display <kind> of the test fixture on the
//       device that VARNELO_PLOT_DEVICE and DISPLAY choose, with the plot
//       options menu on standard input and output; then reads one more line
//       and prints " after display: <line>", which shows that the device
//       took none of the answers meant for the dialogue;
//   plot_driver count-pixels <file.xwd> [<x> <y> <width> <height>]
//       prints the number of pixels inside the plot box of a window that
//       differ from the window's background, then that background as six
//       hex digits (rrggbb). The dump (xwd, 24 or 32 bits per pixel) is of
//       the window itself, or of the whole screen with the place of the
//       window's inside (within its border) given by the four numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "records/spectrum_curves.hpp"
#include "plot/display.hpp"
#include "plot/plot_device.hpp"
#include "plot/plot_fixture.hpp"

namespace {

using namespace varnelo;

int draw(int kind) {
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  fio::ConsoleUnit errorStream(stdin, stderr);
  auto device = open_plot_device(std::getenv("VARNELO_PLOT_DEVICE"), std::getenv("DISPLAY"), errorStream);
  auto f = testing_support::make_plot_fixture();
  const SpectrumCurves curves = spectrum_curves(f->spectrum);
  const PlotSources sources{&curves, &f->series, &f->reconstruction};
  if (kind == reconstructionPlot) {
    display(*device, fio::console(), f->records, kind, f->series.count, f->seriesMean, f->series.dt, 0.0f,
            sources);
  } else {
    display(*device, fio::console(), f->records, kind, f->spectrum.frequencyCount, f->spectrum.f0,
            f->spectrum.frequencySpacing, f->settings.fmax, sources);
  }
  Text<40> line;
  fio::read_formatted(fio::console(), "(a)", {fio::In(line)});
  fio::write_formatted(fio::console(), "(1x,'after display: ',a)", {fio::Out(line.trimmed())});
  return 0;
}

std::uint32_t big_endian(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// Where the inside of the window lies in a dump: its left and top edges
// and its size in pixels; a size of 0 means the whole dump.
struct Region {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The plot box of the displays in window pixels: the viewport 0.12..0.90
// across and 0.20..0.85 up (kinds 2 to 6), shrunk by 4 pixels so that the
// frame itself does not count.
int count_pixels(const char* path, Region region) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return 2;
  // XWD header: 25 big-endian 32-bit fields.
  const std::uint32_t headerSize = big_endian(b, 0);
  const std::uint32_t w = big_endian(b, 16);
  const std::uint32_t h = big_endian(b, 20);
  const std::uint32_t byteOrder = big_endian(b, 28);
  const std::uint32_t bitsPerPixel = big_endian(b, 44);
  const std::uint32_t bytesPerLine = big_endian(b, 48);
  const std::uint32_t colours = big_endian(b, 76);
  const std::uint32_t dumpBorder = big_endian(b, 96);
  const std::size_t pixels = headerSize + 12u * colours;
  if ((bitsPerPixel != 32 && bitsPerPixel != 24) || b.size() < pixels + std::size_t{bytesPerLine} * h) {
    std::fprintf(stderr, "count-pixels: unexpected dump (%ux%u, %u bits)\n", w, h, bitsPerPixel);
    return 2;
  }
  // A window dump: the window is the dump; a screen dump: the region.
  const bool whole = region.width == 0 || region.height == 0;
  const std::uint32_t border = whole ? dumpBorder : 0;
  const std::uint32_t originX = whole ? 0 : region.x;
  const std::uint32_t originY = whole ? 0 : region.y;
  const std::uint32_t windowWidth = whole ? w : region.width;
  const std::uint32_t windowHeight = whole ? h : region.height;
  if (windowWidth <= 2 * border + 20 || windowHeight <= 2 * border + 20 || originX + windowWidth > w ||
      originY + windowHeight > h) {
    std::fprintf(stderr, "count-pixels: the window (%ux%u at %u,%u) does not lie in the dump (%ux%u)\n",
                 windowWidth, windowHeight, originX, originY, w, h);
    return 2;
  }
  const std::size_t step = bitsPerPixel / 8;
  auto pixel = [&](std::size_t x, std::size_t y) {
    const std::size_t at = pixels + (originY + y) * bytesPerLine + (originX + x) * step;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < step; ++k) {
      const std::size_t byte = byteOrder == 0 ? at + step - 1 - k : at + k;  // 0: least significant first
      v = (v << 8) | b[byte];
    }
    return v & 0xFFFFFFu;
  };
  // The window's inside, without its border.
  const double width = windowWidth - 2 * border;
  const double height = windowHeight - 2 * border;
  const auto left = border + static_cast<std::size_t>(0.12 * width) + 4;
  const auto right = border + static_cast<std::size_t>(0.90 * width) - 4;
  const auto top = border + static_cast<std::size_t>((1.0 - 0.85) * height) + 4;
  const auto bottom = border + static_cast<std::size_t>((1.0 - 0.20) * height) - 4;
  const std::uint32_t background = pixel(border + 2, border + 2);
  long count = 0;
  for (std::size_t y = top; y < bottom; ++y) {
    for (std::size_t x = left; x < right; ++x) count += pixel(x, y) != background ? 1 : 0;
  }
  std::printf("%ld %06x\n", count, static_cast<unsigned>(background));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "draw" && argc == 3) return draw(std::atoi(argv[2]));
  if (mode == "count-pixels" && argc == 3) return count_pixels(argv[2], Region{});
  if (mode == "count-pixels" && argc == 7) {
    const auto number = [](const char* s) { return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)); };
    return count_pixels(argv[2], Region{number(argv[3]), number(argv[4]), number(argv[5]), number(argv[6])});
  }
  std::fprintf(stderr, "usage: plot_driver draw <kind> | count-pixels <file.xwd> [<x> <y> <width> <height>]\n");
  return 2;
}
