// The floors of the von Mises routines: .Call loops over the same vectors that allocate the same
// result and make only the libm (and RNG) calls that the routine cannot avoid, so that the time
// a routine spends above its floor is the overhead it owns (argument guard, Bessel series,
// binary search, branches). Built with R CMD SHLIB and R's default flags.
#define R_NO_REMAP
#include <R_ext/Random.h>
#include <Rinternals.h>

#include <cmath>

extern "C" {

// dvm: one sine and one exponential per element.
SEXP floor_dvm(SEXP theta, SEXP mu, SEXP kappa) {
  const R_xlen_t n = XLENGTH(theta);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double *th = REAL(theta), *m = REAL(mu), *k = REAL(kappa);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double s = std::sin((th[i] - m[i]) * 0.5);
    res[i] = std::exp(-2.0 * k[i] * s * s - 1.8378770664093456);
  }
  Rf_unprotect(1);
  return out;
}

// pvm: the logistic of the interpolated logit, one exponential per element.
SEXP floor_pvm(SEXP theta, SEXP mu) {
  const R_xlen_t n = XLENGTH(theta);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double *th = REAL(theta), *m = REAL(mu);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = 1.0 / (1.0 + std::exp(m[i] - th[i]));
  Rf_unprotect(1);
  return out;
}

// qvm: the logit of the probability, one logarithm per element.
SEXP floor_qvm(SEXP p, SEXP mu) {
  const R_xlen_t n = XLENGTH(p);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double *pr = REAL(p), *m = REAL(mu);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = std::log(pr[i] / (1.0 - pr[i])) + m[i];
  Rf_unprotect(1);
  return out;
}

// rvm: one uniform from R's generator and one logarithm per element.
SEXP floor_rvm(SEXP n_arg, SEXP mu) {
  const int n = Rf_asInteger(n_arg);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* m = REAL(mu);
  double* res = REAL(out);
  GetRNGstate();
  for (int i = 0; i < n; ++i) {
    const double u = unif_rand();
    res[i] = std::log(u / (1.0 - u)) + m[i];
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}

}  // extern "C"
