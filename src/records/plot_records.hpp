// The working records of the plot displays: the plot style, the curves of the plot on screen and the count of drawings, kept for the whole run by the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"
#include "records/text.hpp"

namespace varnelo {

// Longest plot device name kept in the style ("pngcairo", "xcairo", ...).
inline constexpr std::size_t plotDeviceNameLength = 16;

// Colours, line style and width, ticks and axis limits of the plot on
// screen. Colour numbers are entries of PLplot's colour map 0 as the
// displays arrange it (0 white, 15 black on the white background).
// The reset values are those of option 99 of the plot options menu; the
// limits start inverted (maximum below minimum) to mark them as not yet
// derived from the data.
struct PlotStyle {
  Text<plotDeviceNameLength> device;  // given to plsdev
  std::int32_t bgRed = 254;
  std::int32_t bgGreen = 254;
  std::int32_t bgBlue = 254;
  std::int32_t blackBackground = 0;
  std::int32_t styleSet = 0;  // 0: the next drawing prepares its kind afresh
  std::int32_t frameColour = 15;
  std::int32_t textColour = 15;
  std::int32_t lineColour = 15;
  std::int32_t curveColour = 1;
  std::int32_t lineStyle = 1;
  std::int32_t curveWidth = 2;
  float xMajorTick = 0.0f;
  std::int32_t xMinorTicks = 0;
  float yMajorTick = 0.0f;
  std::int32_t yMinorTicks = 0;
  float zMajorTick = 0.0f;  // asked for by the menu, used by no display
  std::int32_t zMinorTicks = 0;
  float xMax = -1.0e6f;
  float xMin = 1.0e6f;
  float yMax = -1.0e6f;
  float yMin = 1.0e6f;
};

// Everything the plot displays keep between drawings: the style, the kind
// on screen and its filled curves (reused by every redraw of one display
// and by the plot-data file), and the number of drawings made so far in the
// session (it numbers the files of file devices).
struct PlotRecords {
  PlotStyle style;
  std::int32_t kind = 0;
  std::int32_t npts = 0;  // points of every curve of the kind on screen
  // Kinds 1-5: the frequencies X and up to five curves Y0, C1..C4.
  Array1<float, spectrumCapacity> x;
  Array1<float, spectrumCapacity> y0;
  Array1<float, spectrumCapacity> c1;
  Array1<float, spectrumCapacity> c2;
  Array1<float, spectrumCapacity> c3;
  Array1<float, spectrumCapacity> c4;
  // Kind 6: the times T, the summed reconstruction R and the demeaned series D.
  Array1<float, seriesCapacity> t;
  Array1<float, seriesCapacity> r;
  Array1<float, seriesCapacity> d;
  std::int32_t drawingCount = 0;
};

}  // namespace varnelo
