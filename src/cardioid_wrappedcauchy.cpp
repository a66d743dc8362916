// Densities of the cardioid and wrapped Cauchy laws. Unlike the von Mises routines these screen
// every element and answer invalid arguments with NA or NaN in place.
#include "numerics.h"
#include "rcall.h"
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

}  // namespace

extern "C" SEXP Ormat_C_dcardioid(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density(theta, mu, rho, log, CircLaw::kCardioid);
}

extern "C" SEXP Ormat_C_dwrappedcauchy(SEXP theta, SEXP mu, SEXP rho, SEXP log) {
  return circ_density(theta, mu, rho, log, CircLaw::kWrappedCauchy);
}
