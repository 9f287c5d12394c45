// The records shared between the subsystems. One instance of each lives for
// the whole run; every array has its fixed capacity and is never resized.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "records/array1.hpp"
#include "records/analysis_settings.hpp"
#include "records/text.hpp"

namespace varnelo {

// Capacities fixed for the whole program.
inline constexpr std::int32_t seriesCapacity = 50000;    // values of one series
inline constexpr std::int32_t storeSeriesCapacity = 10;  // series held per data file
inline constexpr std::int32_t storePairCapacity = 5;     // two-column pairs
inline constexpr std::int32_t spectrumCapacity = 32768;  // spectral arrays
inline constexpr std::int32_t spectralSeriesLimit = 32768;  // values a spectral run takes
inline constexpr std::int32_t signalCapacity = 100;      // signal list entries
inline constexpr std::int32_t fileNameLength = 80;
inline constexpr std::int32_t seriesNameLength = 8;

using FileName = Text<fileNameLength>;
using SeriesName = Text<seriesNameLength>;

// The series under analysis. Positions 1..count of `values` are valid, the
// rest are zero. The analysis treats it as evenly spaced with spacing dt.
struct TimeSeries {
  Array1<float, seriesCapacity> values;
  std::int32_t count = 0;
  float dt = 0.0f;
  SeriesName title;
};

// Every series that one data file yielded, kept for the whole run so that
// another series of the same file can be chosen without reading it again.
struct SeriesStore {
  std::array<Array1<float, seriesCapacity>, storeSeriesCapacity> rows;  // y[k][i]
  Array1<SeriesName, storeSeriesCapacity> names;
  Array1<std::int32_t, storeSeriesCapacity> first;
  Array1<std::int32_t, storeSeriesCapacity> last;
  Array1<std::int32_t, storeSeriesCapacity> npts;
  std::int32_t nser = 0;
  std::int32_t layout = 0;
  std::int32_t nvar = 0;
  Text<2> kind;
  Array1<float, seriesCapacity> x;  // time values of the chosen series

  // Row k (1-based) of y.
  Array1<float, seriesCapacity>& y(std::size_t k) {
    assert(k >= 1 && k <= storeSeriesCapacity);
    return rows[k - 1];
  }
  const Array1<float, seriesCapacity>& y(std::size_t k) const {
    assert(k >= 1 && k <= storeSeriesCapacity);
    return rows[k - 1];
  }
};

// The spectrum of the last spectral run.
struct SpectrumResult {
  std::int32_t frequencyCount = 0;
  float frequencySpacing = 0.0f;
  // Frequency of element 1: element i is frequency f0 + (i - 1) * spacing.
  // It is imin * spacing, 0 unless the band starts above zero.
  float f0 = 0.0f;
  // The frequency of element i in 32-bit, as the tables and figures give it.
  float frequency(std::int32_t i) const { return f0 + static_cast<float>(i - 1) * frequencySpacing; }
  Array1<float, spectrumCapacity> specraw0;
  Array1<float, spectrumCapacity> specmed0;
  Array1<float, spectrumCapacity> specresh0;
  Array1<float, spectrumCapacity> harmonic0;
  Array1<float, spectrumCapacity> specback0;
  Array1<float, spectrumCapacity> ftest;
  // With the jackknife (command line and module only, K >= 2): the lower
  // and upper 95 % limits of specraw0 from the delete-one-taper jackknife;
  // not current otherwise.
  Array1<float, spectrumCapacity> lower95;
  Array1<float, spectrumCapacity> upper95;
  Array1<float, 4> conf;
  Array1<float, 6> fconf;
  std::int32_t bandwidthBins = 0;
  float meanRawLevel = 0.0f;
  float meanFitLevel = 0.0f;
  float rhoData = 0.0f;
  float rhoFit = 0.0f;
  float tauData = 0.0f;
  float tauFit = 0.0f;
};

// Signal frequencies found by peak detection or added by the user.
struct SignalList {
  Array1<float, signalCapacity> frequency;
  Array1<float, signalCapacity> significance;  // 99, 95, 90, or 0 for a user's frequency
  Array1<std::int32_t, signalCapacity> reconstruct;
  std::int32_t count = 0;
};

// The reconstruction buffers: the signal rebuilt last and the sum of a run.
struct Reconstruction {
  Array1<float, seriesCapacity> signal;
  Array1<float, seriesCapacity> sum;
};

}  // namespace varnelo
