// Entry points of A1, A1inv, A1' and the scaled Bessel functions I0e and I1e for the R layer:
// guard, allocate, loop over the kernels of a1.h and numerics.h.
#include "a1.h"
#include "numerics.h"
#include "rcall.h"
#include "routines.h"

using namespace ormathic;

namespace {

template <class Kernel>
SEXP map_doubles(SEXP x, const char* name, Kernel kernel) {
  const R_xlen_t n = guard_first(x, name);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* in = REAL(x);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = kernel(in[i]);
  Rf_unprotect(1);
  return out;
}

}  // namespace

extern "C" SEXP Ormat_C_a1(SEXP kappa) {
  return map_doubles(kappa, "kappa", [](double k) { return a1(k); });
}

extern "C" SEXP Ormat_C_a1_deriv(SEXP kappa) {
  return map_doubles(kappa, "kappa", [](double k) { return a1_deriv(k); });
}

extern "C" SEXP Ormat_C_a1inv(SEXP r) {
  return map_doubles(r, "r", [](double v) { return a1inv(v); });
}

// order 0: exp(-|x|) I0(x); order 1: exp(-|x|) I1(x).
extern "C" SEXP Ormat_C_bessel_ie(SEXP x, SEXP order) {
  if (Rf_asInteger(order) == 1) return map_doubles(x, "x", [](double v) { return bessel_i1e(v); });
  return map_doubles(x, "x", [](double v) { return bessel_i0e(v); });
}
