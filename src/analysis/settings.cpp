// The rules of the analysis settings.
#include "analysis/settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnelo {
namespace {

// The six entries run from 50 to 99.9 in rising order; reshaping_levels hands out this table as a
// span and level_percent searches it, so a level missing here reads as 0 percent.
constexpr std::array<LevelEntry, 6> kLevels{{
    {ReshapingLevel::p50, 50.0f, "50"},
    {ReshapingLevel::p90, 90.0f, "90"},
    {ReshapingLevel::p95, 95.0f, "95"},
    {ReshapingLevel::p99, 99.0f, "99"},
    {ReshapingLevel::p99_5, 99.5f, "99.5"},
    {ReshapingLevel::p99_9, 99.9f, "99.9"},
}};

// Tapers the eigen work storage holds.
constexpr std::int32_t kMaxTapers = 8;

// The band limit of a typed value: up to this relative excess over the
// Nyquist frequency is the rounding of its printed value.
constexpr float kNyquistRounding = 1e-5f;

// fsmooth = max(range / 5, bandwidth).
void smoothing_from_band(AnalysisSettings& s) {
  // The smoothing width starts at a fifth of the band and is raised to the bandwidth when that is
  // wider: a band of 0.5 with a bandwidth of 0.2 gives 0.1, raised to 0.2.
  s.fsmooth = s.frequencyRange / 5.0f;
  if (s.bandwidth > s.fsmooth) s.fsmooth = s.bandwidth;
}

template <class E>
bool enum_from_code(std::int32_t v, std::int32_t lo, std::int32_t hi, E& out) {
  // The code is tested against the range before the cast, so a refused code leaves `out` as it
  // was.
  if (v < lo || v > hi) return false;
  out = static_cast<E>(v);
  return true;
}

}  // namespace

std::span<const LevelEntry> reshaping_levels() { return kLevels; }

float level_percent(ReshapingLevel level) {
  for (const LevelEntry& e : kLevels) {
    if (e.level == level) return e.percent;
  }
  // Reached only for a level that has no entry in the table.
  return 0.0f;
}

// For example, dt = 0.5 gives a Nyquist frequency of 1.0.
float nyquist(float dt) { return 0.5f / dt; }

float clamp_to_nyquist(float f, float nyq) {
  // With nyq = 0.5, an f of 0.500004 lies within 0.500005 and becomes 0.5; an f of 0.50001 is
  // returned unchanged and fails later checks.
  return (f > nyq && f <= nyq * (1.0f + kNyquistRounding)) ? nyq : f;
}

void reset_settings(AnalysisSettings& s, std::int32_t count, float dt) {
  // The reconstruction constraint is saved and put back, because the value-initialised struct on
  // the next line resets every other field.
  const std::int32_t constraint = s.constraintOption;
  s = AnalysisSettings{};
  s.constraintOption = constraint;
  // With count = 100 and dt = 1, the Rayleigh frequency is 0.01. A timeBandwidth of 2 then gives a
  // bandwidth of 0.04, the band is 0 to 0.5 and fsmooth = max(0.1, 0.04) = 0.1.
  s.rayleighFrequency = 1.0f / (dt * static_cast<float>(count));
  s.bandwidth = s.timeBandwidth * 2.0f * s.rayleighFrequency;
  s.fmin = 0.0f;
  s.fmax = nyquist(dt);
  s.frequencyRange = s.fmax - s.fmin;
  s.fsmooth = std::max(s.frequencyRange / 5.0f, s.bandwidth);
}

std::string_view refusal_text(SettingRefusal r) {
  switch (r) {
    case SettingRefusal::none: return {};
    case SettingRefusal::resolution_out_of_range: return "the resolution must be at least 1 and below N/2";
    case SettingRefusal::tapers_out_of_range: return "the number of tapers must lie between 1 and 8";
    case SettingRefusal::fmin_out_of_range: return "fmin must be at least 0 and below the Nyquist frequency";
    case SettingRefusal::fmax_out_of_range:
      return "fmax must lie above fmin and at most at the Nyquist frequency";
    case SettingRefusal::fsmooth_out_of_range:
      return "the median smoothing width must lie between the bandwidth and half the band";
    case SettingRefusal::no_smoothing_width: return "no smoothing width fits: the bandwidth exceeds half the band";
    case SettingRefusal::harmonic_needs_locally_white:
      return "harmonic signal-only detection requires a locally-white noise assumption";
  }
  // Only reached for a value that matches none of the enumerators.
  return {};
}

// 2p is formed in 64 bits so that a large p cannot overflow. With N = 100, p = 49 passes and p =
// 50 is refused.
SettingRefusal check_resolution(std::int32_t p, std::int32_t count) {
  // The tapers need a half-bandwidth W = p/N below 1/2, so p < N/2.
  return p >= 1 && 2 * static_cast<std::int64_t>(p) < count ? SettingRefusal::none
                                                              : SettingRefusal::resolution_out_of_range;
}

// The comparison is done in double, so a large float p is not rounded against count.
SettingRefusal check_time_bandwidth(float p, std::int32_t count) {
  // As for a whole p: W = p/N below 1/2 (NaN fails the first test).
  return p >= 1.0f && std::isfinite(p) && 2.0 * static_cast<double>(p) < static_cast<double>(count)
             ? SettingRefusal::none
             : SettingRefusal::resolution_out_of_range;
}

SettingRefusal check_tapers(std::int32_t k) {
  return k >= 1 && k <= kMaxTapers ? SettingRefusal::none : SettingRefusal::tapers_out_of_range;
}

SettingRefusal check_fmin(float fmin, float dt) {
  return fmin >= 0.0f && fmin < nyquist(dt) ? SettingRefusal::none : SettingRefusal::fmin_out_of_range;
}

SettingRefusal check_fmax(float fmax, float fmin, float dt) {
  const float nyq = nyquist(dt);
  // fmax is clamped first, so a Nyquist frequency typed from its printed value still passes the
  // `<= nyq` test.
  const float f = clamp_to_nyquist(fmax, nyq);
  return f > fmin && f <= nyq ? SettingRefusal::none : SettingRefusal::fmax_out_of_range;
}

SmoothingRange smoothing_range(const AnalysisSettings& s) { return {s.bandwidth, 0.5f * s.frequencyRange}; }

SettingRefusal check_fsmooth(float fsmooth, const AnalysisSettings& s) {
  const SmoothingRange r = smoothing_range(s);
  // When the bandwidth exceeds half the band, this refusal is returned whatever fsmooth is.
  if (r.lower > r.upper) return SettingRefusal::no_smoothing_width;
  return fsmooth >= r.lower && fsmooth <= r.upper ? SettingRefusal::none : SettingRefusal::fsmooth_out_of_range;
}

void set_resolution(AnalysisSettings& s, std::int32_t p, std::int32_t k) {
  set_time_bandwidth(s, static_cast<float>(p), k);
  // Overwrites the floored value with p itself; for a whole p the two are equal.
  s.resolution = p;
}

void set_time_bandwidth(AnalysisSettings& s, float p, std::int32_t k) {
  // The whole part, for the menu alone, held within 0 .. 2^31 - 1.
  const double whole = std::floor(static_cast<double>(p));
  // A negative p or a NaN gives 0. The upper clamp keeps the cast within the int32 range.
  s.resolution = whole >= 0.0 ? static_cast<std::int32_t>(std::min(whole, 2147483647.0)) : 0;
  s.timeBandwidth = p;
  s.taperCount = k;
  // 2W = 2p/(N dt), in 32-bit.
  s.bandwidth = s.timeBandwidth * 2.0f * s.rayleighFrequency;
  // Unlike set_band, fsmooth is only ever raised here, never lowered. The bandwidth uses the
  // rayleighFrequency that reset_settings stored, so reset_settings must run first.
  if (s.bandwidth > s.fsmooth) s.fsmooth = s.bandwidth;
}

void set_band(AnalysisSettings& s, float fmin, float fmax) {
  s.fmin = fmin;
  s.fmax = fmax;
  s.frequencyRange = s.fmax - s.fmin;
  // The limits are stored without any check; callers run check_fmin and check_fmax first.
  smoothing_from_band(s);
}

void set_reshaping(AnalysisSettings& s, bool on, ReshapingLevel level) {
  s.reshaping = on;
  // Turning reshaping off keeps the earlier reshapingLevel.
  if (on) s.reshapingLevel = level;
}

void set_signal_assumption(AnalysisSettings& s, SignalAssumption a) {
  s.signalAssumption = a;
  // Only the harmonic assumption forces the null hypothesis and turns the two displays off; the
  // other assumptions change nothing else.
  if (a == SignalAssumption::harmonic) {
    s.nullHypothesis = NullHypothesis::locally_white;
    s.showMedianBackground = 0;
    s.showConfidenceLevels = 0;
  }
}

void restrict_displays(AnalysisSettings& s) {
  if (s.signalAssumption == SignalAssumption::harmonic) {
    s.showMedianBackground = 0;
    s.showConfidenceLevels = 0;
  }
  // Under the narrowband assumption the harmonic and F-test plots are turned off; the remaining
  // assumption keeps every display.
  if (s.signalAssumption == SignalAssumption::narrowband) {
    s.showReshapedHarmonic = 0;
    s.showFTest = 0;
  }
}

// Each range covers the menu numbers of its choice. Reshaping levels alone are numbered from 1.
bool from_code(std::int32_t v, NullHypothesis& out) { return enum_from_code(v, 0, 2, out); }
bool from_code(std::int32_t v, BackgroundEstimation& out) { return enum_from_code(v, 0, 1, out); }
bool from_code(std::int32_t v, FitKind& out) { return enum_from_code(v, 0, 1, out); }
bool from_code(std::int32_t v, SignalAssumption& out) { return enum_from_code(v, 0, 2, out); }
bool from_code(std::int32_t v, EstimateKind& out) { return enum_from_code(v, 0, 1, out); }
bool from_code(std::int32_t v, Normalisation& out) { return enum_from_code(v, 0, 3, out); }
bool from_code(std::int32_t v, ReshapingLevel& out) { return enum_from_code(v, 1, 6, out); }
bool from_code(std::int32_t v, Concentrations& out) { return enum_from_code(v, 0, 1, out); }

}  // namespace varnelo
