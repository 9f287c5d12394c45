// The console messages of the run step: what the spectral run and the
// reconstruction run reported, worded and formatted for the dialogue.
#pragma once

#include "formatted_io/formatted_io.hpp"
#include "analysis/reconstruction_run.hpp"
#include "spectral/confidence.hpp"
#include "spectral/spec.hpp"

namespace varnelo {

// The lines of a chsppf call that failed (nothing for an ok one).
void write_percent_point_messages(fio::Unit& console, const PercentPoint& point);

// The lines of a spectral run: those of every failed percent point, in
// order, then the line of a taper or transform failure that stopped it.
void write_spec_messages(fio::Unit& console, const SpecStatus& status);

// One line per marked signal that a reconstruction run left out, in order.
void write_reconstruction_messages(fio::Unit& console, const ReconRunOutcome& outcome);

}  // namespace varnelo
