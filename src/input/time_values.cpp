// The time values of a series in the store, and their mean spacing.
#include "input/time_values.hpp"

namespace varnelo {

float build_time_values(SeriesStore& s, std::int32_t k, std::int32_t count) {
  if (s.layout == 4) {
    for (std::int32_t i = 1; i <= count; ++i) s.x[i] = s.y(2 * static_cast<std::size_t>(k) - 1)[i];
  } else if (s.layout == 6) {
    // Monthly values: year + (m − 1)/nvar, the fraction accumulated in
    // 32-bit floats and reset when the year advances.
    const std::int32_t nvar = s.nvar > 0 ? s.nvar : 1;
    std::int32_t year = s.first[k];
    float fraction = 0.0f;
    std::int32_t m = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
      s.x[i] = static_cast<float>(year) + fraction;
      fraction += 1.0f / static_cast<float>(nvar);
      if (++m == nvar) {
        m = 0;
        ++year;
        fraction = 0.0f;
      }
    }
  } else {
    for (std::int32_t i = 1; i <= count; ++i) s.x[i] = static_cast<float>(s.first[k] + i - 1);
  }
  if (count < 2) return 0.0f;
  float sum = 0.0f;
  for (std::int32_t i = 2; i <= count; ++i) sum += s.x[i] - s.x[i - 1];
  return sum / static_cast<float>(count - 1);
}

}  // namespace varnelo
