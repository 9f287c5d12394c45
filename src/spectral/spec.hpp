// The multitaper spectrum of one series and the order of a whole spectral
// run: tapers, eigencoefficients, the adaptive or high-resolution estimate,
// confidence levels, F-test, noise background and line reshaping.
#pragma once

#include <cstdint>

#include "numeric/tridiagonal.hpp"
#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/confidence.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// How a call of `spec` ended.
enum class SpecOutcome : std::uint8_t {
  completed,         // every result of the run is current
  refused,           // series or settings outside what a run takes; nothing was changed
  taperFailure,      // the tapers could not be made (see SpecStatus::tapers); run left
  transformFailure,  // no transform of the run's length could be made; run left
};

// What a call of `spec` reports to its caller, who words the messages.
struct SpecStatus {
  SpecOutcome outcome = SpecOutcome::completed;
  // The percent points behind the confidence factors (step 6). A failed one
  // leaves a zero factor and the run goes on; all are ok for 1 <= K <= 8.
  ConfidenceReport confidence;
  // The eigen-solver's report on the tapers (taperFailure: its status and
  // the taper concerned).
  EigenReport tapers{};
};

// spec: the spectral run over series.values(1..count) with the settings.
// Fills `result` (grid, spectra, confidence factors, levels, AR(1)
// parameters) and the working records in `rec` (tapers, eigencoefficients,
// demeaned series, smoothed spectrum). The caller keeps to 3 <= N <=
// settings.limits.seriesValues, 1 <= K <= min(8, N), 1 <= p < N/2
// (p = settings.timeBandwidth, any real number) and a positive finite dt,
// with records that hold N values and the transform; otherwise the run is
// refused and nothing changes; so is a padding factor that is not one of
// padFactors or makes the transform longer than
// settings.limits.transformLength.
// Prints nothing: the status carries what the caller's messages need. With
// `tapersReady`, rec.tapers, rec.taperSum and rec.lambda already hold the
// tapers of this N, K and p with concentrations of this kind, from an
// earlier run on the same records, and are not made again (the numbers are
// those of a run that makes them).
SpecStatus spec(const TimeSeries& series, const AnalysisSettings& settings, SpectralRecords& rec,
                BackgroundWork& work, SpectrumResult& result, bool tapersReady = false);

// The grid of a band: spacing df = 1/(nfft dt), imin and imax the bins of
// fmin and fmax (each plus a guard of 0.1 df against a value just below a
// bin), and m = imax - imin elements, limited to nfft/2 - imin; element i
// lies at (imin + i - 1) df. A band that holds no bin has m = 0.
struct BandBins {
  float df = 0.0f;
  std::int32_t imin = 0;
  std::int32_t m = 0;
};
BandBins band_bins(std::int32_t nfft, float dt, float fmin, float fmax);

// The factors a transform may be padded by beyond its length.
inline constexpr std::int32_t padFactors[] = {1, 2, 4, 8};

// nfft: the smallest power of two that is at least n, and at least 1024,
// times padFactor (1 unpadded). For n up to 2^27 and a factor of padFactors.
std::int32_t transform_length(std::int32_t n, std::int32_t padFactor = 1);

// True when padFactor is one of padFactors.
bool pad_factor_valid(std::int32_t padFactor);

// The largest of padFactors whose transform of n values is at most
// `transformLimit` long (the dialogue's transformCapacity unless given);
// 0 when none is.
std::int32_t largest_pad_factor(std::int32_t n, std::int32_t transformLimit = transformCapacity);

// The padding factor of the command line and the module when none is
// chosen: the smallest of padFactors whose transform holds at least 2n
// values, so that a line between two frequencies of the unpadded grid lies
// within a quarter of a bin of the padded one; where none of those fits in
// `transformLimit`, the largest that does (1 when none does).
std::int32_t default_pad_factor(std::int32_t n, std::int32_t transformLimit = transformCapacity);

// The eigencoefficients of a run's K tapers (see tapered_transform.hpp):
// rec.demeaned(1..N) under rec.tapers, element i of column k of
// rec.yr/rec.yi holding transform bin imin + i - 1 divided by g, for
// i = 1..nfft/2 - imin. False if the transform cannot be made.
bool run_eigencoefficients(const SpecRun& run, float g, SpectralRecords& rec);

// hires: out(i) = sqrt(sum_k w_k |y_k(i)|^2), w_k = 1/(K lambda_k), i = 1..m,
// in 32-bit (w_k computed in 64-bit); its square is the high-resolution
// estimate sum_k |y_k(i)|^2 / (K lambda_k).
void hires(const CoefficientTable& yr, const CoefficientTable& yi, const Array1<double, taperCapacity>& lambda,
           std::int32_t k, std::int32_t m, Array1<float, spectrumCapacity>& out);

// adwait: the adaptive estimate S(1..m) (Thomson 1982, Proc. IEEE 70, 1055) in
// 64-bit. With s_k = |y_k(i)|^2 / sigma2 and b_k = 1 - lambda_k, starting
// from (s_1 + s_2)/2 (s_1 alone for K = 1), each pass forms the weights
// d_k = sqrt(lambda_k) S / (lambda_k S + b_k) and S_new = sum d_k^2 s_k /
// sum d_k^2, and stops when |S_new - S|/S < 0.0003 (keeping S) or after 20
// passes (taking S_new). S(i) = sigma2 S. A bin with all |y_k|^2 = 0 and
// sigma2 = 0 gives NaN.
void adwait(const CoefficientTable& yr, const CoefficientTable& yi, const Array1<double, taperCapacity>& lambda,
            std::int32_t k, std::int32_t m, Array1<float, spectrumCapacity>& s, double sigma2);

}  // namespace varnelo
