// LAPACK's argument-error callback, replaced so that a refused argument comes
// back to the caller as a value instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Called by every LAPACK routine that finds an illegal argument, just before
// it returns with INFO = -(number of that argument). The reference library's
// own version prints a line and stops the process; ours returns at once and
// records nothing, because INFO already carries the argument's number back to
// the caller and the caller knows which routine it called.
// In: srname, the routine's name (len characters, blank-padded, not
// null-terminated); info, the number of the refused argument.
void xerbla_(const char* srname, const int* info, std::size_t len);
}

namespace varnelo {

// The number of the refused argument for a LAPACK INFO value: -info when
// info < 0, else 0. Every wrapper over LAPACK in this library reads INFO
// through this function, which also keeps the replacement callback above
// linked into any program that calls LAPACK through us.
std::int32_t lapack_refused_argument(int info);

}  // namespace varnelo
