// The chosen settings applied in the main menu's order, and the words of
// each choice.
#include "analysis/settings_choice.hpp"

#include <cmath>

#include "analysis/settings.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec.hpp"

namespace varnelo {

std::string apply_settings(const SettingsChoice& c, std::int32_t count, float dt, AnalysisSettings& a) {
  reset_settings(a, count, dt);
  // Records sized to the run: any length memory allows.
  a.limits = runSizedLimits;
  // Option 1: resolution and tapers.
  if (c.resolution || c.tapers) {
    set_time_bandwidth(a, c.resolution.value_or(a.timeBandwidth), c.tapers.value_or(a.taperCount));
  }
  // Option 4: estimate, normalisation, reshaping and the band.
  if (c.estimateKind || c.normalization || c.reshaping || c.fmin || c.fmax) {
    if (c.estimateKind) a.estimateKind = *c.estimateKind;
    if (c.normalization) a.normalization = *c.normalization;
    if (c.reshaping) set_reshaping(a, *c.reshaping, c.reshapingLevel);
    const float nyq = nyquist(dt);
    const float lo = c.fmin.value_or(0.0f);
    const float hi = clamp_to_nyquist(c.fmax.value_or(nyq), nyq);
    if (check_fmin(lo, dt) != SettingRefusal::none || check_fmax(hi, lo, dt) != SettingRefusal::none) {
      return "the band " + std::to_string(lo) + ":" + std::to_string(hi) +
             " reaches beyond the Nyquist frequency " + std::to_string(nyq);
    }
    set_band(a, lo, hi);
  }
  // Option 2: the red-noise fit is a choice only under the red-noise null
  // with a robust background.
  if (c.nullHypothesis || c.backgroundEstimation || c.redNoiseFit) {
    if (c.nullHypothesis) a.nullHypothesis = *c.nullHypothesis;
    if (c.backgroundEstimation) a.backgroundEstimation = *c.backgroundEstimation;
    if (c.redNoiseFit && a.backgroundEstimation == BackgroundEstimation::robust &&
        a.nullHypothesis == NullHypothesis::red) {
      a.redNoiseFit = *c.redNoiseFit;
    }
  }
  // Option 3.
  if (c.signalAssumption) set_signal_assumption(a, *c.signalAssumption);
  // Beyond the menu.
  a.padFactor = c.pad.value_or(default_pad_factor(count, a.limits.transformLength));
  if (c.concentrations) a.concentrations = *c.concentrations;
  a.jackknife = c.jackknife;
  return {};
}

std::string check_choice(const SettingsChoice& c, const OptionVoice& voice) {
  auto name = [&voice](std::string_view option) {
    return std::string(voice.before) + std::string(option) + std::string(voice.after);
  };
  if (c.tapers && (*c.tapers < 1 || *c.tapers > taperCapacity)) {
    return name("tapers") + ": the number of tapers K must be between 1 and " + std::to_string(taperCapacity);
  }
  if (c.resolution && !(*c.resolution >= 1.0f)) return name("resolution") + ": the resolution p must be at least 1";
  if (c.resolution && !std::isfinite(*c.resolution)) {
    return name("resolution") + ": the resolution p must be a finite number";
  }
  if (c.fmin && *c.fmin < 0.0f) return name("band") + ": fmin must be at least 0";
  if (c.fmin && c.fmax && !(*c.fmax > *c.fmin)) return name("band") + ": fmax must lie above fmin";
  if (c.pad && !pad_factor_valid(*c.pad)) return name("pad") + ": " + std::to_string(*c.pad) + " is not one of 1, 2, 4, 8";
  // The jackknife leaves out one taper at a time.
  if (c.jackknife && c.tapers.value_or(3) < 2) return name("jackknife") + " needs at least 2 tapers";
  // The dialogue asks for no null hypothesis under the harmonic assumption:
  // harmonic detection always tests against locally-white noise.
  if (c.signalAssumption == SignalAssumption::harmonic && c.nullHypothesis.has_value() &&
      *c.nullHypothesis != NullHypothesis::locally_white) {
    return name("null") + ": harmonic signal-only detection requires " + name("null") + std::string(voice.assign) +
           "local" + std::string(voice.close);
  }
  return {};
}

std::optional<std::int32_t> choice_code(std::span<const ChoiceWord> words, std::string_view word) {
  for (const ChoiceWord& w : words) {
    if (word == w.word) return w.code;
  }
  return std::nullopt;
}

std::string_view choice_word(std::span<const ChoiceWord> words, std::int32_t code) {
  for (const ChoiceWord& w : words) {
    if (w.code == code) return w.word;
  }
  return {};
}

}  // namespace varnelo
