// The run step's messages with their formats: the chi-square percent
// point's errors, the stopped spectral run and the signals left out of a
// reconstruction.
#include "dialogue/run_messages.hpp"

#include <cstddef>

namespace varnelo {

namespace {

// The messages of chsppf. "\xC2\xA0" is the no-break space (U+00A0) in UTF-8.
constexpr const char* badFirstArgument =
    "(1x,'***** fatal error--the first',/,1x,'input argument to the chsppf subroutine',/,"
    "1x,'is outside the allowable (0,1) interval *****)')";
constexpr const char* badFirstValue = "(1x,'***** the value of the argument is ',/,1x,e15.8,1x,'*****')";
constexpr const char* badSecondArgument =
    "(1x,'***** fatal error--the second',/,1x,'input argument to the chsppf subroutine',/,"
    "1x,'is non-positive *****')";
constexpr const char* badSecondValue = "(1x,'** the value of the argument is ',i8,' ***')";
constexpr const char* tooManyIterations =
    "(1h ,48h*****error in internal operations in the chsppf , "
    "45hsubroutine--the number of iterations exceeds ,i7)";
// Each text is preceded by no-break space, blank, no-break space, no-break
// space, blank; the first two are padded to 33 characters.
constexpr const char* iterationP =
    "(1h ,'\xC2\xA0 \xC2\xA0\xC2\xA0 the input value of p\xC2\xA0 \xC2\xA0\xC2\xA0 is ',e15.8)";
constexpr const char* iterationNu =
    "(1h ,'\xC2\xA0 \xC2\xA0\xC2\xA0 the input value of nu\xC2\xA0 \xC2\xA0 is ',i8)";
constexpr const char* iterationPpf = "(1h ,'\xC2\xA0 \xC2\xA0\xC2\xA0 the output value of ppf has been set to 0.0')";

// The lines of a spectral run that cannot go on.
constexpr const char* taperNotConverged =
    "(1x,'***** Slepian taper ',i1,' did not converge: the spectral analysis is stopped')";
constexpr const char* tapersRefused =
    "(1x,'***** the Slepian tapers could not be computed: the spectral analysis is stopped')";
constexpr const char* transformRefused =
    "(1x,'***** the Fourier transform could not be made: the spectral analysis is stopped')";

// The line of a signal left out of a reconstruction run.
constexpr const char* signalLeftOut = "(1x,'frequency',f10.4,': ',a,'; the signal is left out')";

// Why a signal could not be reconstructed.
const char* failure_reason(ReconStatus status) {
  switch (status) {
    case ReconStatus::envelopeBreakdown: return "the envelope inversion breaks down";
    case ReconStatus::taperFailure: return "its tapers could not be computed";
    case ReconStatus::transformFailure: return "its grid could not be transformed";
    case ReconStatus::badArgument: return "series length or taper count out of range";
    case ReconStatus::ok: break;
  }
  return "";
}

}  // namespace

void write_percent_point_messages(fio::Unit& console, const PercentPoint& point) {
  switch (point.status) {
    case PercentPointStatus::ok:
      return;
    case PercentPointStatus::probabilityOutOfRange:
      fio::write_formatted(console, badFirstArgument);
      fio::write_formatted(console, badFirstValue, {point.p});
      return;
    case PercentPointStatus::nonPositiveDegrees:
      fio::write_formatted(console, badSecondArgument);
      fio::write_formatted(console, badSecondValue, {point.nu});
      return;
    case PercentPointStatus::seriesNotConverged:
      fio::write_formatted(console, tooManyIterations, {chsppfSeriesTermLimit});
      fio::write_formatted(console, iterationP, {point.p});
      fio::write_formatted(console, iterationNu, {point.nu});
      fio::write_formatted(console, iterationPpf);
      return;
  }
}

void write_spec_messages(fio::Unit& console, const SpecStatus& status) {
  for (std::size_t j = 1; j <= decltype(status.confidence.level)::capacity; ++j) {
    write_percent_point_messages(console, status.confidence.level[j]);
  }
  switch (status.outcome) {
    case SpecOutcome::taperFailure:
      if (status.tapers.status == EigenStatus::notConverged) {
        fio::write_formatted(console, taperNotConverged, {status.tapers.detail});
      } else {
        fio::write_formatted(console, tapersRefused);
      }
      return;
    case SpecOutcome::transformFailure:
      fio::write_formatted(console, transformRefused);
      return;
    case SpecOutcome::completed:
    case SpecOutcome::refused:
      return;
  }
}

void write_reconstruction_messages(fio::Unit& console, const ReconRunOutcome& outcome) {
  for (std::size_t i = 1; i <= static_cast<std::size_t>(outcome.failed); ++i) {
    const ReconFailure& failure = outcome.failures[i];
    fio::write_formatted(console, signalLeftOut, {failure.frequency, failure_reason(failure.status)});
  }
}

}  // namespace varnelo
