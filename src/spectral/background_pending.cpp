// Stand-ins for the F-test, background and reshaping steps until their own
// files arrive: each leaves the run's arrays at their start values.
#include "spectral/background.hpp"
#include "spectral/ftest.hpp"
#include "spectral/reshape.hpp"

namespace varnelo {

float lag1_autocorrelation(const SpecRun& /*run*/, const SpectralRecords& /*rec*/) { return 0.0f; }
void robust_background(const SpecRun& /*run*/, SpectralRecords& /*rec*/, BackgroundWork& /*work*/,
                       SpectrumResult& /*result*/) {}
void noise_background(const SpecRun& /*run*/, const SpectralRecords& /*rec*/, BackgroundWork& /*work*/,
                      SpectrumResult& /*result*/) {}
void harmonic_ftest(const SpecRun& /*run*/, const SpectralRecords& /*rec*/, BackgroundWork& /*work*/,
                    SpectrumResult& /*result*/) {}
void clear_line_marks(const SpecRun& /*run*/, BackgroundWork& /*work*/) {}
void detect_and_reshape(const SpecRun& /*run*/, BackgroundWork& /*work*/, SpectrumResult& /*result*/) {}

}  // namespace varnelo
