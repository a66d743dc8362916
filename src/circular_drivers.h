// Vector drivers of the von Mises and lavm routines: the guard, the one allocation, the element
// loop and the random-number bracket live here once for both laws; each routine supplies only
// its per-element kernel, which the compiler inlines.
#ifndef ORMATHIC_CIRCULAR_DRIVERS_H
#define ORMATHIC_CIRCULAR_DRIVERS_H

#include "grid_interp.h"
#include "numerics.h"
#include "rcall.h"

#include <R_ext/Random.h>
#include <Rmath.h>

namespace ormathic {

// The tabulated centred law of one concentration, with the ends of its logit grid.
struct GridTable {
  const double* angles;
  const double* logits;
  int m;
  double logit_lo;
  double logit_hi;
};

// The angle of the centred law at which the tabulated logit reaches z (z not NaN).
inline double grid_angle(const GridTable& g, double z) {
  return grid_interp(clamp_logit(z, g.logit_lo, g.logit_hi), g.logits, g.angles, g.m);
}

// Density: kernel(theta, mu, kappa, log_i0e) gives the log density.
template <class Kernel>
SEXP density_driver(SEXP theta, SEXP mu, SEXP kappa, SEXP log, Kernel kernel) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  guard_double(kappa, n, "kappa", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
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
    const double v = kernel(th[i], loc[i], k[i], cached_log_i0e);
    res[i] = give_log ? v : std::exp(v);
  }
  Rf_unprotect(1);
  return out;
}

// Distribution function: to_logit(theta, mu, table) gives the interpolated logit, which the
// logistic turns into the probability (or its log).
template <class ToLogit>
SEXP grid_cdf_driver(SEXP theta, SEXP mu, SEXP log, SEXP angles, SEXP logits, ToLogit to_logit) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  const int m = guard_grid(angles, logits);
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
  const double* l = REAL(logits);
  const GridTable g{REAL(angles), l, m, l[0], l[m - 1]};
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    res[i] = Rf_plogis(to_logit(th[i], loc[i], g), 0.0, 1.0, 1, give_log);
  }
  Rf_unprotect(1);
  return out;
}

// Quantiles: kernel(p, mu, table) gives the element, edges included.
template <class Kernel>
SEXP grid_quantile_driver(SEXP p, SEXP mu, SEXP angles, SEXP logits, Kernel kernel) {
  const R_xlen_t n = guard_first(p, "p");
  guard_double(mu, n, "mu", "n");
  const int m = guard_grid(angles, logits);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* pr = REAL(p);
  const double* loc = REAL(mu);
  const double* l = REAL(logits);
  const GridTable g{REAL(angles), l, m, l[0], l[m - 1]};
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = kernel(pr[i], loc[i], g);
  Rf_unprotect(1);
  return out;
}

// Random values by inversion: from_logit(z, mu, table) at the logit of one uniform per value,
// drawn in index order.
template <class FromLogit>
SEXP grid_random_driver(SEXP n_arg, SEXP mu, SEXP angles, SEXP logits, FromLogit from_logit) {
  const int n = guard_count(n_arg, mu, "mu");
  const int m = guard_grid(angles, logits);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* loc = REAL(mu);
  const double* l = REAL(logits);
  const GridTable g{REAL(angles), l, m, l[0], l[m - 1]};
  double* res = REAL(out);
  GetRNGstate();
  for (int i = 0; i < n; ++i) {
    const double z = Rf_qlogis(unif_rand(), 0.0, 1.0, 1, 0);
    res[i] = from_logit(z, loc[i], g);
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}

}  // namespace ormathic

#endif
