// The cardioid and wrapped Cauchy laws: densities, and (internal routines) distribution
// functions, quantiles and random values from the closed forms of circular_pqr.h. Unlike the von
// Mises routines these screen every element and answer invalid arguments with NA or NaN in
// place.
#include "circular_pqr.h"
#include "numerics.h"
#include "rcall.h"
#include "recycle_drivers.h"
#include "routines.h"

#include <limits>

using namespace ormathic;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The element's verdict when its arguments are unusable: NA wins over NaN (so an NA anywhere
// shows as NA), then any other NaN, then infinities, then rho outside [0, rho_max]. Returns
// false with *out set, or true when the density is to be evaluated.
inline bool screen_args(double theta, double mu, double rho, double rho_max, double* out) {
  if (R_IsNA(theta) || R_IsNA(mu) || R_IsNA(rho)) {
    *out = R_NaReal;
    return false;
  }
  if (std::isnan(theta) || std::isnan(mu) || std::isnan(rho)) {
    *out = R_NaN;
    return false;
  }
  if (!R_finite(theta) || !R_finite(mu) || !R_finite(rho)) {
    *out = R_NaN;
    return false;
  }
  if (rho < 0.0 || rho > rho_max) {
    *out = R_NaN;
    return false;
  }
  return true;
}

// log of (1 + 2*rho*cos d)/(2*pi), 0 <= rho <= 1/2, |d| <= pi. Through the half angle,
// 1 + 2*rho*cos d = 4*rho*cos^2(d/2) + (1 - 2*rho), which keeps the zero of the boundary case
// rho = 1/2 at d = +-pi instead of the rounding residue of cos(pi).
inline double cardioid_logdens(double d, double rho) {
  const double c = std::cos(d * 0.5);
  if (rho == 0.5 && std::fabs(d) == kPi) return -kInf;
  return std::log(((4.0 * rho) * c) * c + (1.0 - (rho + rho))) - kLog2Pi;
}

// log of (1 - rho^2)/(2*pi*(1 + rho^2 - 2*rho*cos d)), 0 <= rho <= 1, |d| <= pi. The denominator
// as (1 - rho)^2 + 4*rho*sin^2(d/2) has no cancellation near d = 0 for rho near 1. rho = 1 is the
// point mass at d = 0.
inline double wrappedcauchy_logdens(double d, double rho) {
  const double s = std::sin(d * 0.5);
  if (rho == 1.0) return s == 0.0 ? kInf : -kInf;
  return ((std::log1p(-rho) + std::log1p(rho)) - kLog2Pi) -
         std::log(((4.0 * rho) * s) * s + (1.0 - rho) * (1.0 - rho));
}

enum class CircLaw { kCardioid, kWrappedCauchy };

// The loop both entry points share: screen, reduce theta - mu to [-pi, pi] with the IEEE
// remainder by the double 2*pi, evaluate, exponentiate on the natural scale.
SEXP circ_density(SEXP theta, SEXP mu, SEXP rho, SEXP log, CircLaw law) {
  const R_xlen_t n = guard_first(theta, "theta");
  guard_double(mu, n, "mu", "n");
  guard_double(rho, n, "rho", "n");
  const int give_log = Rf_asLogical(log);
  const bool cardioid = law == CircLaw::kCardioid;
  const double rho_max = cardioid ? 0.5 : 1.0;
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* th = REAL(theta);
  const double* loc = REAL(mu);
  const double* r = REAL(rho);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    double bad;
    if (!screen_args(th[i], loc[i], r[i], rho_max, &bad)) {
      res[i] = bad;
      continue;
    }
    const double d = std::remainder(th[i] - loc[i], kTwoPi);
    const double v = cardioid ? cardioid_logdens(d, r[i]) : wrappedcauchy_logdens(d, r[i]);
    res[i] = give_log ? v : std::exp(v);
  }
  Rf_unprotect(1);
  return out;
}

// circ_density with every argument recycled (guard_recycled), the result's length the longest
// argument's: the same screen and kernels, element for element.
SEXP circ_density_recycled(SEXP theta, SEXP mu, SEXP rho, SEXP log, CircLaw law) {
  const int give_log = Rf_asLogical(log);
  const bool cardioid = law == CircLaw::kCardioid;
  const double rho_max = cardioid ? 0.5 : 1.0;
  return map3_recycled(theta, "theta", mu, "mu", rho, "rho", [=](double t, double m, double p) {
    double bad;
    if (!screen_args(t, m, p, rho_max, &bad)) return bad;
    const double d = std::remainder(t - m, kTwoPi);
    const double v = cardioid ? cardioid_logdens(d, p) : wrappedcauchy_logdens(d, p);
    return give_log ? v : std::exp(v);
  });
}

CircLawKind kind_of(CircLaw law) {
  return law == CircLaw::kCardioid ? CircLawKind::kCardioid : CircLawKind::kWrappedCauchy;
}

inline bool rho_out(double rho, double rho_max) { return rho < 0.0 || rho > rho_max; }

// Distribution function: NaN where an argument is NaN (the R layer restores NA), rho is out of
// range or q - mu is not finite.
SEXP circ_cdf_recycled(SEXP q, SEXP mu, SEXP rho, SEXP lower, SEXP log, CircLaw law) {
  const bool lower_tail = Rf_asLogical(lower) == 1;
  const bool log_p = Rf_asLogical(log) == 1;
  const double rho_max = law == CircLaw::kCardioid ? 0.5 : 1.0;
  return map3_recycled(q, "q", mu, "mu", rho, "rho", [=](double x, double m, double p) {
    return rho_out(p, rho_max) ? R_NaN : circ_cdf(kind_of(law), x, m, p, lower_tail, log_p);
  });
}

// Quantile, once the element is screened: NaN for NaN arguments, rho out of range, an infinite
// mu or a probability outside [0, 1] (log probability above 0).
inline double circ_quantile_screened(CircLaw law, double p, double mu, double rho,
                                     bool lower_tail, bool log_p) {
  const double rho_max = law == CircLaw::kCardioid ? 0.5 : 1.0;
  if (std::isnan(p) || std::isnan(mu) || std::isnan(rho)) return R_NaN;
  if (rho_out(rho, rho_max) || std::isinf(mu)) return R_NaN;
  if (log_p ? p > 0.0 : (p < 0.0 || p > 1.0)) return R_NaN;
  return circ_quantile(kind_of(law), p, mu, rho, lower_tail, log_p);
}

SEXP circ_quantile_recycled(SEXP p, SEXP mu, SEXP rho, SEXP lower, SEXP log, CircLaw law) {
  const bool lower_tail = Rf_asLogical(lower) == 1;
  const bool log_p = Rf_asLogical(log) == 1;
  return map3_recycled(p, "p", mu, "mu", rho, "rho", [=](double x, double m, double v) {
    return circ_quantile_screened(law, x, m, v, lower_tail, log_p);
  });
}

// Random values: the quantile of one uniform per value, drawn in index order for every value
// (screened out or not), so the stream is that of runif(n).
SEXP circ_random_recycled(SEXP n_arg, SEXP mu, SEXP rho, CircLaw law) {
  const int n = guard_count_recycled(n_arg, mu, "mu", rho, "rho");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  if (n > 0) {
    Cycle loc(REAL(mu), XLENGTH(mu));
    Cycle r(REAL(rho), XLENGTH(rho));
    GetRNGstate();
    for (int i = 0; i < n; ++i) {
      const double u = unif_rand();
      const double m = loc.next();
      const double v = r.next();
      res[i] = circ_quantile_screened(law, u, m, v, true, false);
    }
    PutRNGstate();
  }
  Rf_unprotect(1);
  return out;
}

}  // namespace

extern "C" SEXP Ormat_C_dcardioid(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density(theta, mu, rho, log, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_dwrappedcauchy(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density(theta, mu, rho, log, CircLaw::kWrappedCauchy);
}

extern "C" SEXP Ormat_C_dcardioid_recycled(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density_recycled(theta, mu, rho, log, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_dwrappedcauchy_recycled(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density_recycled(theta, mu, rho, log, CircLaw::kWrappedCauchy);
}

extern "C" SEXP Ormat_C_pcardioid(SEXP q, SEXP mu, SEXP rho, SEXP lower, SEXP log) {
  return circ_cdf_recycled(q, mu, rho, lower, log, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_qcardioid(SEXP p, SEXP mu, SEXP rho, SEXP lower, SEXP log) {
  return circ_quantile_recycled(p, mu, rho, lower, log, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_rcardioid(SEXP n, SEXP mu, SEXP rho) {
  return circ_random_recycled(n, mu, rho, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_pwrappedcauchy(SEXP q, SEXP mu, SEXP rho, SEXP lower, SEXP log) {
  return circ_cdf_recycled(q, mu, rho, lower, log, CircLaw::kWrappedCauchy);
}

extern "C" SEXP Ormat_C_qwrappedcauchy(SEXP p, SEXP mu, SEXP rho, SEXP lower, SEXP log) {
  return circ_quantile_recycled(p, mu, rho, lower, log, CircLaw::kWrappedCauchy);
}

extern "C" SEXP Ormat_C_rwrappedcauchy(SEXP n, SEXP mu, SEXP rho) {
  return circ_random_recycled(n, mu, rho, CircLaw::kWrappedCauchy);
}
