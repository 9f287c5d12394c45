// The copy of a spectral run's curves out of the fixed-capacity records.
#include "records/spectrum_curves.hpp"

namespace varnelo {

SpectrumCurves spectrum_curves(const SpectrumResult& spectrum, bool jackknife) {
  SpectrumCurves c;
  c.frequencyCount = spectrum.frequencyCount;
  c.frequencySpacing = spectrum.frequencySpacing;
  c.f0 = spectrum.f0;
  // m is points(): frequencyCount - 1, or 0 when frequencyCount is 1 or less. For example,
  // frequencyCount 513 copies elements 1..512 of each curve, so element nf of the working arrays
  // is never carried over.
  const auto m = static_cast<std::size_t>(c.points());
  c.specraw0.assign(spectrum.specraw0.range(1, m));
  c.specmed0.assign(spectrum.specmed0.range(1, m));
  c.specresh0.assign(spectrum.specresh0.range(1, m));
  c.harmonic0.assign(spectrum.harmonic0.range(1, m));
  c.specback0.assign(spectrum.specback0.range(1, m));
  c.ftest.assign(spectrum.ftest.range(1, m));
  // The limits are copied only when the caller says the jackknife ran; otherwise lower95 and
  // upper95 stay empty, which is how readers tell them apart from current limits.
  if (jackknife) {
    c.lower95.assign(spectrum.lower95.range(1, m));
    c.upper95.assign(spectrum.upper95.range(1, m));
  }
  // The level factors are fixed-size arrays, copied whole rather than cut to m.
  c.conf = spectrum.conf;
  c.fconf = spectrum.fconf;
  c.bandwidthBins = spectrum.bandwidthBins;
  c.meanRawLevel = spectrum.meanRawLevel;
  c.meanFitLevel = spectrum.meanFitLevel;
  c.rhoData = spectrum.rhoData;
  c.rhoFit = spectrum.rhoFit;
  c.tauData = spectrum.tauData;
  c.tauFit = spectrum.tauFit;
  return c;
}

}  // namespace varnelo
