// Registered routines of the wrapped normal law. The R layer reduces theta - mu exactly and
// chooses the smaller tail; these guard, allocate and loop over the kernels of
// wrappednormal.cpp. NaN in, NaN out; sd < 0 gives NaN; sd = 0 is the point mass at 0 and
// sd = Inf the uniform law.
#include "constants.h"
#include "normal_ziggurat.h"
#include "rcall.h"
#include "recycle_drivers.h"
#include "routines.h"
#include "wrappednormal.h"

#include <R_ext/Random.h>
#include <Rmath.h>

#include <cmath>
#include <limits>

using namespace ormathic;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

inline bool bad_sd(double sd) {
  return std::isnan(sd) || sd < 0.0;
}

struct RUniform {
  double operator()() const { return unif_rand(); }
};

}  // namespace

// Density at d = d_hi + d_lo, |d| <= pi.
extern "C" SEXP Ormat_C_dwrappednormal(SEXP d_hi, SEXP d_lo, SEXP sd, SEXP log) {
  const R_xlen_t n = guard_first(d_hi, "d_hi");
  guard_double(d_lo, n, "d_lo", "n");
  guard_double(sd, n, "sd", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* h = REAL(d_hi);
  const double* l = REAL(d_lo);
  const double* s = REAL(sd);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    // The R layer hands over reduced differences; anything else is not this routine's input.
    if (!(std::fabs(h[i]) <= kPi) || std::isnan(l[i]) || bad_sd(s[i])) {
      res[i] = R_NaN;
    } else if (s[i] == 0.0) {
      const bool at = h[i] == 0.0 && l[i] == 0.0;
      res[i] = give_log ? (at ? kInf : -kInf) : (at ? kInf : 0.0);
    } else {
      const ScaledValue v = wrappednormal_density(h[i], l[i], s[i]);
      res[i] = give_log ? scaled_log(v) : scaled_plain(v);
    }
  }
  Rf_unprotect(1);
  return out;
}

// P[-pi <= D <= -pi + e], e = e_hi + e_lo in [0, pi]; the point mass (sd = 0) has none of it
// below pi.
extern "C" SEXP Ormat_C_pwrappednormal(SEXP e_hi, SEXP e_lo, SEXP sd, SEXP log) {
  const R_xlen_t n = guard_first(e_hi, "e_hi");
  guard_double(e_lo, n, "e_lo", "n");
  guard_double(sd, n, "sd", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* x = REAL(e_hi);
  const double* xl = REAL(e_lo);
  const double* s = REAL(sd);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (!(x[i] >= 0.0 && x[i] <= kPi) || std::isnan(xl[i]) || bad_sd(s[i])) {
      res[i] = R_NaN;
    } else if (s[i] == 0.0) {
      res[i] = give_log ? -kInf : 0.0;
    } else {
      const ScaledValue v = wrappednormal_lower(x[i], xl[i], s[i]);
      res[i] = give_log ? scaled_log(v) : scaled_plain(v);
    }
  }
  Rf_unprotect(1);
  return out;
}

// The e with log P[-pi <= D <= -pi + e] = log_s (log_s <= log(1/2)).
extern "C" SEXP Ormat_C_qwrappednormal(SEXP log_s, SEXP sd) {
  const R_xlen_t n = guard_first(log_s, "log_s");
  guard_double(sd, n, "sd", "n");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* ls = REAL(log_s);
  const double* s = REAL(sd);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    res[i] = bad_sd(s[i]) || s[i] == 0.0 ? R_NaN : wrappednormal_lower_inverse(ls[i], s[i]);
  }
  Rf_unprotect(1);
  return out;
}

// mu + sd Z reduced to [mu - pi, mu + pi), one normal value per value in index order, from
// R's uniform stream; the uniform law (sd = Inf) takes one unif_rand() instead. Invalid
// parameters draw nothing, as rnorm's do.
extern "C" SEXP Ormat_C_rwrappednormal(SEXP n_arg, SEXP mu, SEXP sd) {
  const int n = guard_count_recycled(n_arg, mu, "mu", sd, "sd");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  if (n == 0) {
    Rf_unprotect(1);
    return out;
  }
  Cycle loc(REAL(mu), XLENGTH(mu));
  Cycle s(REAL(sd), XLENGTH(sd));
  GetRNGstate();
  ZigguratNormal<RUniform> normal{RUniform()};
  for (int i = 0; i < n; ++i) {
    const double m = loc.next();
    const double sdi = s.next();
    if (!std::isfinite(m) || bad_sd(sdi)) {
      res[i] = R_NaN;
      continue;
    }
    // v = sd Z with Z from the ziggurat on R's uniform stream. Most draws need no turn
    // removed; the others lose whole turns by the IEEE remainder modulo 2 pi (the double),
    // which is exact at any size of v. Where sd Z overflows (sd near the largest double) the
    // law is the uniform one to far below any resolution, and is drawn as for sd = Inf.
    double v = sdi == kInf ? kInf : sdi * normal();
    if (!(v >= -kPi && v < kPi)) {
      if (std::isinf(v)) {
        v = unif_rand() * kTwoPi - kPi;
      } else {
        v = std::remainder(v, kTwoPi);
        if (v == kPi) v = -kPi;
      }
    }
    res[i] = m + v;
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}
