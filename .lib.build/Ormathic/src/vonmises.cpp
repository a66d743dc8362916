// The von Mises law: density, and the tabulated distribution function, quantile and random values.
#include "numerics.h"
#include "rcall.h"
#include "routines.h"

using namespace ormathic;

namespace {

// log f(theta; mu, kappa) written with -2*kappa*sin^2((theta - mu)/2) so that nothing overflows
// for large kappa and theta - mu needs no wrapping. `log_i0e` is log(bessel_i0e(kappa)).
inline double vm_logdens(double theta, double mu, double kappa, double log_i0e) {
  const double s = std::sin((theta - mu) * 0.5);
  double v = ((kappa * (-2.0)) * s) * s;
  v = v - kLog2Pi;
  return v - log_i0e;
}

}  // namespace

extern "C" SEXP Ormat_C_dvm(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  guard_double(kappa, n, "kappa", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* m = REAL(mu);
  const double* k = REAL(kappa);
  double* res = REAL(out);
  // A recycled scalar kappa repeats from element to element: reuse its log I0e, which is the
  // same value the element-wise evaluation would compute. -0 and +0 share it (I0e is even);
  // NaN never compares equal and is recomputed.
  double cached_kappa = 0.0;
  double cached_log_i0e = std::log(bessel_i0e(0.0));
  for (R_xlen_t i = 0; i < n; ++i) {
    if (!(k[i] == cached_kappa)) {
      cached_kappa = k[i];
      cached_log_i0e = std::log(bessel_i0e(k[i]));
    }
    const double v = vm_logdens(th[i], m[i], k[i], cached_log_i0e);
    res[i] = give_log ? v : std::exp(v);
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_pvm(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qvm(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rvm(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
