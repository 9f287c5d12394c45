// The chosen settings applied in the main menu's order, and the words of
// each choice.
#include "analysis/settings_choice.hpp"

#include "analysis/settings.hpp"

namespace varnelo {

std::string apply_settings(const SettingsChoice& c, std::int32_t count, float dt, AnalysisSettings& a) {
  reset_settings(a, count, dt);
  // Option 1: resolution and tapers.
  if (c.resolution || c.tapers) set_resolution(a, c.resolution.value_or(a.resolution), c.tapers.value_or(a.taperCount));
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
  if (c.pad) a.padFactor = *c.pad;
  if (c.concentrations) a.concentrations = *c.concentrations;
  a.jackknife = c.jackknife;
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
