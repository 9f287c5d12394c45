// The curves of one spectral run as values of their own, sized to the run:
// what every figure, plot-data file, table and front end reads once the
// run's working records have gone on to the next series.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"
#include "records/vector1.hpp"

namespace varnelo {

// Elements 1..M of the spectral arrays (M = frequencyCount - 1, the points
// that the plots draw and the tables list), with the grid, the level
// factors and the scalars of the run. The names are those of SpectrumResult.
struct SpectrumCurves {
  std::int32_t frequencyCount = 0;  // nf of the run: M = nf - 1 points
  float frequencySpacing = 0.0f;
  float f0 = 0.0f;
  // The frequency of element i in 32-bit, as the tables and figures give it.
  float frequency(std::int32_t i) const { return f0 + static_cast<float>(i - 1) * frequencySpacing; }
  std::int32_t points() const { return frequencyCount > 1 ? frequencyCount - 1 : 0; }
  Vector1<float> specraw0;
  Vector1<float> specmed0;
  Vector1<float> specresh0;
  Vector1<float> harmonic0;
  Vector1<float> specback0;
  Vector1<float> ftest;
  // The jackknife's 95 % limits of specraw0; empty when not computed.
  Vector1<float> lower95;
  Vector1<float> upper95;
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

// The curves of `spectrum`, elements 1..M; the jackknife's limits only
// when `jackknife` says they are current.
SpectrumCurves spectrum_curves(const SpectrumResult& spectrum, bool jackknife = false);

}  // namespace varnelo
