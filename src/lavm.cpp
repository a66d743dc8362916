// The lavm law: a von Mises law with location 0 whose angle phi is moved to
// theta = 2*atan(tan(phi/2) + mu), a shift by mu on the half-angle tangent line. Density from the
// von Mises formula and the Jacobian; distribution function, quantiles and random values through
// the table of the centred von Mises law.
#include "grid_interp.h"
#include "numerics.h"
#include "rcall.h"
#include "routines.h"

#include <R_ext/Random.h>
#include <Rmath.h>

using namespace ormathic;

namespace {

// The von Mises angle phi = 2*atan(tan(theta/2) - mu), in [-pi, pi]. Depends on theta only
// through tan(theta/2), hence 2*pi-periodic.
inline double lavm_to_vm(double theta, double mu) {
  const double a = std::atan(std::tan(theta * 0.5) - mu);
  return a + a;
}

// The inverse map, phi to theta = 2*atan(tan(phi/2) + mu), in [-pi, pi].
inline double vm_to_lavm(double phi, double mu) {
  const double a = std::atan(std::tan(phi * 0.5) + mu);
  return a + a;
}

// log f(theta; mu, kappa) = von Mises log density at phi (location 0) + log dphi/dtheta, with
// dphi/dtheta = (1 + t^2)/(1 + (t - mu)^2), t = tan(theta/2). `log_i0e` is log(bessel_i0e(kappa)).
inline double lavm_logdens(double theta, double mu, double kappa, double log_i0e) {
  const double t = std::tan(theta * 0.5);
  const double x = t - mu;
  const double a = std::atan(x);
  const double phi = a + a;
  const double s = std::sin(phi * 0.5);
  const double jac = std::log1p(t * t) - std::log1p(x * x);
  double v = ((kappa * (-2.0)) * s) * s - kLog2Pi;
  v = v - log_i0e;
  return v + jac;
}

// Probabilities at or beyond 0 and 1 are moved just inside, so they still go through the table
// and the map back to theta (which has no offset by mu to fall back on).
constexpr double kProbFloor = 1e-15;
constexpr double kProbCeil = 0.999999999999999;  // 1 - 1e-15

// The lavm angle at which the tabulated logit reaches z (z not NaN).
inline double lavm_grid_angle(double z, double mu, const double* angles, const double* logits,
                              int m, double logit_lo, double logit_hi) {
  const double phi = grid_interp(clamp_logit(z, logit_lo, logit_hi), logits, angles, m);
  return vm_to_lavm(phi, mu);
}

}  // namespace

extern "C" SEXP Ormat_C_dlavm(SEXP theta, SEXP mu, SEXP kappa, SEXP log) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  guard_double(kappa, n, "kappa", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
  const double* k = REAL(kappa);
  double* res = REAL(out);
  // A recycled kappa repeats: reuse its log I0e, the value the element would compute anyway.
  double cached_kappa = 0.0;
  double cached_log_i0e = std::log(bessel_i0e(0.0));
  for (R_xlen_t i = 0; i < n; ++i) {
    if (!(k[i] == cached_kappa)) {
      cached_kappa = k[i];
      cached_log_i0e = std::log(bessel_i0e(k[i]));
    }
    const double v = lavm_logdens(th[i], loc[i], k[i], cached_log_i0e);
    res[i] = give_log ? v : std::exp(v);
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_plavm(SEXP theta, SEXP mu, SEXP log, SEXP angles, SEXP logits) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  const int m = guard_grid(angles, logits);
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
  const double* a = REAL(angles);
  const double* l = REAL(logits);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double z = grid_interp(lavm_to_vm(th[i], loc[i]), a, l, m);
    res[i] = Rf_plogis(z, 0.0, 1.0, 1, give_log);
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_qlavm(SEXP p, SEXP mu, SEXP angles, SEXP logits) {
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
    double prob = pr[i];
    if (std::isnan(prob)) {
      res[i] = R_NaReal;
      continue;
    }
    if (prob <= 0.0) {
      prob = kProbFloor;
    } else if (prob >= 1.0) {
      prob = kProbCeil;
    }
    const double z = Rf_qlogis(prob, 0.0, 1.0, 1, 0);
    res[i] = lavm_grid_angle(z, loc[i], a, l, m, l_lo, l_hi);
  }
  Rf_unprotect(1);
  return out;
}

extern "C" SEXP Ormat_C_rlavm(SEXP n_arg, SEXP mu, SEXP angles, SEXP logits) {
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
    res[i] = lavm_grid_angle(z, loc[i], a, l, m, l_lo, l_hi);
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}
