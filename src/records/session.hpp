// The session: every record of one run of the program, created once by main
// and handed down by reference. Nothing else in the program keeps state.
#pragma once

#include <climits>
#include <cstdint>

#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/plot_records.hpp"
#include "records/reader_tables.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "records/spectrum_curves.hpp"
#include "records/text.hpp"

namespace varnelo {

// Where the main dialogue stands between runs: whether the spectrum belongs
// to the current settings, and whether the signal selection has been
// entered since the last data input (from then on a run with a current
// spectrum reconstructs the marked signals).
enum class RunState : std::uint8_t {
  spectrumDue,         // after data input: the next run computes the spectrum
  spectrumCurrent,     // the spectrum and its signal list are current
  selectionSpectrumDue,  // signals were selected, then the settings changed
  reconstructionDue,   // signals were selected and the spectrum is current
};

struct Session {
  // Data input.
  SeriesStore store;
  ReaderTables readers;
  // Deviation: the data file's name is kept as typed, whole up to the
  // longest path the system opens (PATH_MAX counts the terminating NUL),
  // not cut to the 80 characters of other file names, so that a long path
  // opens; a name that fits is shown as before.
  Text<PATH_MAX> seriesFileName;

  // The series under analysis and the main menu's settings.
  TimeSeries series;
  AnalysisSettings settings;
  float seriesMean = 0.0f;
  RunState runState = RunState::spectrumDue;
  std::int32_t menuChoice = 0;
  std::int32_t reselect = 0;

  // Results.
  SpectrumResult spectrum;
  SpectrumCurves curves;  // the spectrum's curves as the plots draw them
  SpectralRecords spectral;
  BackgroundWork background;
  SignalList signals;
  FindpeaksWork peaks;
  PeakList peakList;
  Reconstruction reconstruction;
  ReconstructionWork reconstructionWork;

  // Plots.
  PlotRecords plot;
};

}  // namespace varnelo
