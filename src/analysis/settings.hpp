// The rules of the analysis settings, for both front ends: the start values
// after a series is read, the values that follow from a choice, and the
// checks of a choice with the reason it is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "records/analysis_settings.hpp"

namespace varnelo {

// One significance level of line detection and reshaping: its number, the
// percentage the main menu shows and the name the command line takes.
struct LevelEntry {
  ReshapingLevel level;
  float percent;
  std::string_view name;
};

// The six levels, 50 % to 99.9 %, in order.
std::span<const LevelEntry> reshaping_levels();

// The percentage of a level (95 for p95).
float level_percent(ReshapingLevel level);

// Nyquist frequency 0.5/dt.
float nyquist(float dt);

// A typed band limit may exceed the Nyquist frequency by the rounding of
// its printed value (a relative 1e-5): such a limit is the Nyquist
// frequency itself; any other value is returned as it is.
float clamp_to_nyquist(float f, float nyq);

// Start values of every setting but the reconstruction constraint, for a
// series of `count` values `dt` apart: p = 2, K = 3, the Rayleigh frequency
// 1/(N dt), the bandwidth 2p/(N dt), the band 0 .. Nyquist and fsmooth a
// fifth of the band, never below the bandwidth.
void reset_settings(AnalysisSettings& s, std::int32_t count, float dt);

// Why a choice is refused.
enum class SettingRefusal : std::uint8_t {
  none,
  resolution_out_of_range,  // p below 1 or not below N/2
  tapers_out_of_range,      // K outside 1..8
  fmin_out_of_range,        // fmin below 0 or not below Nyquist
  fmax_out_of_range,        // fmax not above fmin or above Nyquist
  fsmooth_out_of_range,     // the smoothing width outside bandwidth .. half the band
  no_smoothing_width,       // the bandwidth exceeds half the band
  harmonic_needs_locally_white,  // harmonic detection with another null
};

// The refusal in words, without advice on how to change it.
std::string_view refusal_text(SettingRefusal r);

// Checks of one choice, for a series of `count` values `dt` apart.
SettingRefusal check_resolution(std::int32_t p, std::int32_t count);
// The real p of the command line and the module: 1 <= p < N/2.
SettingRefusal check_time_bandwidth(float p, std::int32_t count);
SettingRefusal check_tapers(std::int32_t k);
SettingRefusal check_fmin(float fmin, float dt);
// `fmax` as typed: clamp_to_nyquist is applied first.
SettingRefusal check_fmax(float fmax, float fmin, float dt);
SettingRefusal check_fsmooth(float fsmooth, const AnalysisSettings& s);

// The median smoothing widths a robust background may use: from the
// bandwidth to half the band. `lower > upper` when none fits.
struct SmoothingRange {
  float lower;
  float upper;
};
SmoothingRange smoothing_range(const AnalysisSettings& s);

// Option 1: p and K; the bandwidth follows p and fsmooth never lies below it.
void set_resolution(AnalysisSettings& s, std::int32_t p, std::int32_t k);

// Option 1 with a real p (the command line, the module), applied as
// set_resolution applies a whole one: a whole p gives the same settings.
void set_time_bandwidth(AnalysisSettings& s, float p, std::int32_t k);

// Option 4's band: fmin and fmax (checked), the band width, and fsmooth back
// to a fifth of the band, never below the bandwidth.
void set_band(AnalysisSettings& s, float fmin, float fmax);

// Option 4's reshaping choice: off, or on at `level`. Turning it off keeps
// the level chosen before.
void set_reshaping(AnalysisSettings& s, bool on, ReshapingLevel level);

// Option 3: harmonic detection tests against locally-white noise and has no
// background plots.
void set_signal_assumption(AnalysisSettings& s, SignalAssumption a);

// Option 6's rule after a toggle: plots without meaning under the signal
// assumption stay off.
void restrict_displays(AnalysisSettings& s);

// Conversions from a menu answer; false when the number names no choice.
bool from_code(std::int32_t v, NullHypothesis& out);
bool from_code(std::int32_t v, BackgroundEstimation& out);
bool from_code(std::int32_t v, FitKind& out);
bool from_code(std::int32_t v, SignalAssumption& out);
bool from_code(std::int32_t v, EstimateKind& out);
bool from_code(std::int32_t v, Normalisation& out);
bool from_code(std::int32_t v, ReshapingLevel& out);
bool from_code(std::int32_t v, Concentrations& out);

}  // namespace varnelo
