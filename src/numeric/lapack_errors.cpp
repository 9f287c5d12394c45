// LAPACK's argument-error callback: returns to the LAPACK routine, which then
// reports the refused argument through its INFO result.
#include "numeric/lapack_errors.hpp"

extern "C" void xerbla_(const char* /*srname*/, const int* /*info*/, std::size_t /*len*/) {}

namespace varnelo {

std::int32_t lapack_refused_argument(int info) { return info < 0 ? -info : 0; }

}  // namespace varnelo
