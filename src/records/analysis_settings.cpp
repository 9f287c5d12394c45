// The written form of the analysis settings' real time-bandwidth product.
#include "records/analysis_settings.hpp"

#include <charconv>

namespace varnelo {

std::string time_bandwidth_text(float p) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, p, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace varnelo
