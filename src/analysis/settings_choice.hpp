// The analysis settings as a front end beyond the dialogue chooses them
// (the command line, the Python module): each choice is optional and, when
// made, is applied as the main menu's option would apply it. The words that
// name each choice are here too, so that every front end spells them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/analysis_settings.hpp"

namespace varnelo {

// The curve taken out of each series before its analysis, and how.
struct DetrendChoice {
  DetrendCurve curve = DetrendCurve::none;
  // The spline's wavelength of 50 % response, in time units; empty for two
  // thirds of the series' length.
  std::optional<double> splineLength;
  IndexKind index = IndexKind::ratio;
};

// The main menu's settings as chosen. A field left empty keeps the start
// value the dialogue gives after data input.
struct SettingsChoice {
  // Option 1: variance/resolution trade-off; p is any real number of at
  // least 1 (below N/2 for each series), taken as float32.
  std::optional<float> resolution;
  std::optional<std::int32_t> tapers;
  // Option 2: null hypothesis and background.
  std::optional<NullHypothesis> nullHypothesis;
  std::optional<BackgroundEstimation> backgroundEstimation;
  std::optional<FitKind> redNoiseFit;
  // Option 3: signal assumption.
  std::optional<SignalAssumption> signalAssumption;
  // Option 4: spectrum.
  std::optional<EstimateKind> estimateKind;
  std::optional<Normalisation> normalization;
  std::optional<bool> reshaping;                // off, or on at reshapingLevel
  ReshapingLevel reshapingLevel = ReshapingLevel::p95;
  std::optional<float> fmin;
  std::optional<float> fmax;
  // Beyond the menu: the padding factor of the transform (1, 2, 4 or 8;
  // empty for default_pad_factor of the series' length, 1 for the
  // dialogue's grid), the concentrations, the jackknife limits and the
  // detrending.
  std::optional<std::int32_t> pad;
  std::optional<Concentrations> concentrations;
  bool jackknife = false;
  DetrendChoice detrend;
};

// Applies the chosen settings to `a` for a series of `count` values `dt`
// apart, as the main menu's options 1, 4, 2 and 3 would, each only when one
// of its settings was chosen: first the start values, then the choices,
// then those beyond the menu (the padding factor, unless chosen, is
// default_pad_factor(count)). Returns the reason the choice does not fit
// this series (the band beyond its Nyquist frequency), empty when it fits.
std::string apply_settings(const SettingsChoice& choice, std::int32_t count, float dt, AnalysisSettings& a);

// How a front end spells an option in its messages: the command line's
// "--null local", the module's null="local".
struct OptionVoice {
  std::string_view before = "--";  // before the option's name
  std::string_view after = "";     // after it
  std::string_view assign = " ";   // between the name and a value
  std::string_view close = "";     // after a value
};

// The module's spelling: keyword arguments.
inline constexpr OptionVoice keywordVoice{"", "", "=\"", "\""};

// The first problem of `choice` that no series could mend (a count of
// tapers outside 1..8, a resolution below 1 or not finite, a band that is not one, a
// padding factor other than 1, 2, 4 or 8, the jackknife with one taper, a
// null hypothesis other than the
// locally-white one under the harmonic assumption), in the words of
// `voice`; empty when there is none.
std::string check_choice(const SettingsChoice& choice, const OptionVoice& voice = {});

// One named choice of an option and the menu number it stands for.
struct ChoiceWord {
  const char* word;
  std::int32_t code;
};

inline constexpr ChoiceWord nullWords[] = {{"red", 0}, {"white", 1}, {"local", 2}};
inline constexpr ChoiceWord backgroundWords[] = {{"raw", 0}, {"robust", 1}};
inline constexpr ChoiceWord fitWords[] = {{"linear", 0}, {"log", 1}};
inline constexpr ChoiceWord signalWords[] = {{"both", 0}, {"narrowband", 1}, {"harmonic", 2}};
inline constexpr ChoiceWord estimateWords[] = {{"hires", 0}, {"adaptive", 1}};
inline constexpr ChoiceWord normalisationWords[] = {{"none", 0}, {"n", 1}, {"dt", 2}, {"density", 3}};
inline constexpr ChoiceWord concentrationWords[] = {{"asymptotic", 0}, {"exact", 1}};
inline constexpr ChoiceWord detrendWords[] = {
    {"none", 0}, {"mean", 1}, {"linear", 2}, {"negexp", 3}, {"spline", 4}};
inline constexpr ChoiceWord indexWords[] = {{"ratio", 0}, {"difference", 1}};

// The code of `word` among `words`; empty when it is not one of them.
std::optional<std::int32_t> choice_code(std::span<const ChoiceWord> words, std::string_view word);

// The word of `code` among `words`; empty when there is none.
std::string_view choice_word(std::span<const ChoiceWord> words, std::int32_t code);

}  // namespace varnelo
