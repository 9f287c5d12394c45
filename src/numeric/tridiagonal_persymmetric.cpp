// The k smallest eigenpairs of a persymmetric tridiagonal matrix, such as the
// Slepian matrix.
#include "numeric/tridiagonal.hpp"
#include "numeric/tridiagonal_internal.hpp"

namespace varnelo {

namespace tridiagonal_detail {

std::size_t persymmetric_work_size(std::int32_t /*n*/, std::int32_t /*k*/) { return 0; }
std::size_t persymmetric_iwork_size(std::int32_t /*n*/, std::int32_t /*k*/) { return 0; }

}  // namespace tridiagonal_detail

EigenReport smallest_eigenpairs_persymmetric(std::int32_t n, std::span<const double> d, std::span<const double> e,
                                             std::int32_t k, std::span<double> w, std::span<double> z,
                                             std::span<double> work, std::span<std::int32_t> iwork) {
  return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);
}

}  // namespace varnelo
