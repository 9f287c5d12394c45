// The diagnostics of the plain readers.
#include "input/plain_series.hpp"

#include <utility>

namespace varnelo {

ReadDiagnostic plain_diagnostic(Problem problem, Severity severity, std::int32_t line, std::string message) {
  ReadDiagnostic d;
  d.problem = problem;
  d.severity = severity;
  d.line = line;
  d.message = std::move(message);
  return d;
}

}  // namespace varnelo
