// The R front end of bessel_i: checks and coerces its own arguments, extends I_nu to negative x
// for integer orders, and summarises per-element trouble in at most three warnings.
#include <cmath>

#include "bessel_i.h"
#include "routines.h"

#include <R_ext/Utils.h>

namespace {

// Polling for interrupts costs little at this spacing and keeps long vectors interruptible.
constexpr R_xlen_t kInterruptEvery = 16384;

bool is_numeric_vector(SEXP v) {
  return (TYPEOF(v) == REALSXP || TYPEOF(v) == INTSXP) && !Rf_isFactor(v);
}

}  // namespace

// Everything here lives in plain variables: Rf_error, Rf_warning and the interrupt poll may
// longjmp out of this frame.
extern "C" SEXP C_bessel_i(SEXP x, SEXP nu, SEXP expon_scaled) {
  if (!is_numeric_vector(x)) Rf_error("'x' must be a numeric vector.");
  double v = 0.0;
  bool nu_ok = is_numeric_vector(nu) && XLENGTH(nu) == 1;
  if (nu_ok) {
    v = Rf_asReal(nu);
    nu_ok = R_finite(v) && !(v < 0.0);
  }
  if (!nu_ok) Rf_error("'nu' must be one finite, nonnegative numeric value.");
  if (TYPEOF(expon_scaled) != LGLSXP || XLENGTH(expon_scaled) != 1 ||
      LOGICAL(expon_scaled)[0] == R_NaInt)
    Rf_error("'expon.scaled' must be TRUE or FALSE.");

  const int scaled = LOGICAL(expon_scaled)[0];
  const bool integer_order = std::floor(v) == v;
  // (-1)^nu for integer orders; I_nu(-x) = (-1)^nu * I_nu(x).
  const double sign = std::fmod(v, 2.0) == 0.0 ? 1.0 : -1.0;

  const R_xlen_t n = XLENGTH(x);
  SEXP xd = Rf_protect(Rf_coerceVector(x, REALSXP));
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* xs = REAL(xd);
  double* res = REAL(out);
  bool warn_nan = false;
  bool warn_convergence = false;
  bool warn_accuracy = false;
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i % kInterruptEvery == 0) R_CheckUserInterrupt();
    const double xi = xs[i];
    if (std::isnan(xi)) {
      res[i] = xi;  // NA stays NA, NaN stays NaN
      continue;
    }
    if (xi < 0.0 && !integer_order) {
      res[i] = R_NaN;
      warn_nan = true;
      continue;
    }
    const double f = xi < 0.0 ? sign : 1.0;
    if (std::isinf(xi)) {
      res[i] = (scaled ? 0.0 : R_PosInf) * f;
      continue;
    }
    const int code = bessel_i(std::fabs(xi), v, scaled, &res[i]);
    res[i] = res[i] * f;
    if (code == 4) warn_convergence = true;
    if (code == 5) warn_accuracy = true;
  }
  if (warn_nan) Rf_warning("NaNs produced: negative 'x' requires an integer 'nu'.");
  if (warn_convergence) Rf_warning("Bessel I calculation did not converge for some inputs.");
  if (warn_accuracy) Rf_warning("Bessel I accuracy may be reduced for very large orders.");
  Rf_unprotect(2);
  return out;
}
