// The von Mises law: density, and the tabulated distribution function, quantile and random values.
#include "grid_interp.h"
#include "numerics.h"
#include "rcall.h"
#include "routines.h"

#include <R_ext/Random.h>
#include <Rmath.h>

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

namespace {

// The logit of the centred distribution function at theta - mu. With `wrap` the difference is
// first taken onto [-pi, pi), so mu + pi reads the lower end of the circle, not 1; without it
// the grid's clamping decides what lies beyond its ends.
inline double vm_grid_logit(double theta, double mu, bool wrap, const double* angles,
                            const double* logits, int m) {
  double d = theta - mu;
  if (wrap) d = wrap_to_circle(d);
  return grid_interp(d, angles, logits, m);
}

// The angle, offset by mu, at which the tabulated logit reaches z (z not NaN).
inline double vm_grid_angle(double z, double mu, const double* angles, const double* logits,
                            int m, double logit_lo, double logit_hi) {
  return grid_interp(clamp_logit(z, logit_lo, logit_hi), logits, angles, m) + mu;
}

}  // namespace

extern "C" SEXP Ormat_C_pvm(SEXP theta, SEXP mu, SEXP wrap, SEXP log, SEXP angles, SEXP logits) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  const int m = guard_grid(angles, logits);
  const bool do_wrap = Rf_asInteger(wrap) == 0;
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
  const double* a = REAL(angles);
  const double* l = REAL(logits);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double z = vm_grid_logit(th[i], loc[i], do_wrap, a, l, m);
    res[i] = Rf_plogis(z, 0.0, 1.0, 1, give_log);
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_qvm(SEXP p, SEXP mu, SEXP angles, SEXP logits) {
  const R_xlen_t n = guard_first(p, "p");
  guard_double(mu, n, "mu", "n");
  const int m = guard_grid(angles, logits);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* pr = REAL(p);
  const double* loc = REAL(mu);
  const double* a = REAL(angles);
  const double* l = REAL(logits);
  const double l_lo = l[0];
  const double l_hi = l[m - 1];
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double prob = pr[i];
    if (std::isnan(prob)) {
      res[i] = R_NaReal;
    } else if (prob <= 0.0) {
      res[i] = loc[i] - kPi;
    } else if (prob >= 1.0) {
      res[i] = loc[i] + kPi;
    } else {
      const double z = Rf_qlogis(prob, 0.0, 1.0, 1, 0);
      res[i] = vm_grid_angle(z, loc[i], a, l, m, l_lo, l_hi);
    }
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_rvm(SEXP n_arg, SEXP mu, SEXP angles, SEXP logits) {
  const int n = guard_count(n_arg, mu, "mu");
  const int m = guard_grid(angles, logits);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* loc = REAL(mu);
  const double* a = REAL(angles);
  const double* l = REAL(logits);
  const double l_lo = l[0];
  const double l_hi = l[m - 1];
  double* res = REAL(out);
  GetRNGstate();
  for (int i = 0; i < n; ++i) {
    const double z = Rf_qlogis(unif_rand(), 0.0, 1.0, 1, 0);
    res[i] = vm_grid_angle(z, loc[i], a, l, m, l_lo, l_hi);
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}
