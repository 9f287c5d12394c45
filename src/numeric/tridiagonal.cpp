// Placeholder: the eigen-solver arrives with the tapers.
#include "numeric/tridiagonal.hpp"

namespace varnelo {

std::size_t tridiagonal_work_size(std::int32_t n, std::int32_t /*k*/) { return 16 * static_cast<std::size_t>(n); }
std::size_t tridiagonal_iwork_size(std::int32_t n, std::int32_t /*k*/) { return 8 * static_cast<std::size_t>(n); }

EigenReport smallest_eigenpairs(std::int32_t, std::span<const double>, std::span<const double>, std::int32_t,
                                std::span<double>, std::span<double>, std::span<double>, std::span<std::int32_t>) {
  return {EigenStatus::badArgument, 0};
}

EigenReport smallest_eigenpairs_persymmetric(std::int32_t n, std::span<const double> d, std::span<const double> e,
                                             std::int32_t k, std::span<double> w, std::span<double> z,
                                             std::span<double> work, std::span<std::int32_t> iwork) {
  return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);
}

}  // namespace varnelo
