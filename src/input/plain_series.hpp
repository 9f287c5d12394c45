// Series read whole from a file that names its own series and dates its own
// values (Heidelberg files, CSV tables): each series with its years and
// values, and the report of the reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/read_report.hpp"

namespace varnelo {

struct PlainSeries {
  std::string name;
  std::int32_t first = 0;  // time of the first and last value (a year)
  std::int32_t last = 0;
  float dt = 1.0f;         // spacing of the values, in the file's time unit
  std::vector<float> values;
  std::int32_t line = 0;   // the line of the file where the series begins
};

// The series of a file in file order; report.status says whether the
// reading went to the end, and its diagnostics carry their lines.
struct PlainReading {
  ReadReport report;
  std::vector<PlainSeries> series;
};

// A diagnostic of a plain reader: the problem, how much it matters, the
// line and the words.
ReadDiagnostic plain_diagnostic(Problem problem, Severity severity, std::int32_t line, std::string message);

}  // namespace varnelo
