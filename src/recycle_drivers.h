// Vector drivers of the internal routines that recycle their arguments themselves, as R's
// arithmetic does: the R layer passes a scalar parameter as a length-1 vector and makes one
// .Call for the whole vector, instead of copying the scalar to full length or cutting the call
// into chunks. The per-element kernels are the interface routines' own.
#ifndef ORMATHIC_RECYCLE_DRIVERS_H
#define ORMATHIC_RECYCLE_DRIVERS_H

#include <R_ext/Random.h>
#include <climits>
#include <Rmath.h>

#include "circular_drivers.h"
#include "vm_random.h"

namespace ormathic {

// Reads a vector of length len >= 1 cyclically: element i of the result reads element
// i mod len, without a division per element.
class Cycle {
 public:
  Cycle(const double* x, R_xlen_t len) : x_(x), len_(len) {}
  double next() {
    const double v = x_[i_];
    if (++i_ == len_) i_ = 0;
    return v;
  }

 private:
  const double* x_;
  R_xlen_t len_;
  R_xlen_t i_ = 0;
};

// The common shape of an elementwise routine of three recycled arguments: guard them, allocate
// the longest length once, and fill it with f(a_i, b_i, c_i).
template <class F>
SEXP map3_recycled(SEXP a, const char* a_name, SEXP b, const char* b_name, SEXP c,
                   const char* c_name, F f) {
  const R_xlen_t n = guard_recycled(a, a_name, b, b_name, c, c_name);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  if (n > 0) {
    Cycle ca(REAL(a), XLENGTH(a));
    Cycle cb(REAL(b), XLENGTH(b));
    Cycle cc(REAL(c), XLENGTH(c));
    for (R_xlen_t i = 0; i < n; ++i) {
      const double x = ca.next();
      const double y = cb.next();
      res[i] = f(x, y, cc.next());
    }
  }
  Rf_unprotect(1);
  return out;
}

// kappa that the von Mises family answers with NaN: negative or infinite (NaN passes).
inline bool vm_bad_kappa(double k) { return k < 0.0 || std::isinf(k); }

// Density: kernel(theta, mu, kappa, log_i0e) gives the log density; a negative or infinite
// kappa gives NaN. The cache of log I0e is density_driver's, so the values are its values.
template <class Kernel>
SEXP density_recycled(SEXP theta, SEXP mu, SEXP kappa, SEXP log, Kernel kernel) {
  const R_xlen_t n = guard_recycled(theta, "theta", mu, "mu", kappa, "kappa");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  if (n > 0 && XLENGTH(mu) == 1 && XLENGTH(kappa) == 1 && XLENGTH(theta) == n) {
    // The common call, scalar parameters: the loop reads the angles alone. Same values as the
    // general loop below.
    const double* th = REAL(theta);
    const double m = REAL(mu)[0];
    const double k = REAL(kappa)[0];
    if (vm_bad_kappa(k)) {
      for (R_xlen_t i = 0; i < n; ++i) res[i] = R_NaN;
    } else {
      const double l0 = std::log(bessel_i0e(k));
      if (give_log) {
        for (R_xlen_t i = 0; i < n; ++i) res[i] = kernel(th[i], m, k, l0);
      } else {
        for (R_xlen_t i = 0; i < n; ++i) res[i] = std::exp(kernel(th[i], m, k, l0));
      }
    }
  } else if (n > 0) {
    Cycle th(REAL(theta), XLENGTH(theta));
    Cycle loc(REAL(mu), XLENGTH(mu));
    Cycle kap(REAL(kappa), XLENGTH(kappa));
    double cached_kappa = 0.0;
    double cached_log_i0e = std::log(bessel_i0e(0.0));
    for (R_xlen_t i = 0; i < n; ++i) {
      const double t = th.next();
      const double m = loc.next();
      const double k = kap.next();
      if (vm_bad_kappa(k)) {
        res[i] = R_NaN;
        continue;
      }
      if (!(k == cached_kappa)) {
        cached_kappa = k;
        cached_log_i0e = std::log(bessel_i0e(k));
      }
      const double v = kernel(t, m, k, cached_log_i0e);
      res[i] = give_log ? v : std::exp(v);
    }
  }
  Rf_unprotect(1);
  return out;
}

// The guide of a table (vm_random.h), one cell per node: an integer vector, empty when the
// logits do not ascend (the draws then use the binary search alone).
inline SEXP table_guide(SEXP logits) {
  guard_double(logits, 0, "logits", nullptr);
  const R_xlen_t len = XLENGTH(logits);
  const int m = len > 0 && len < INT_MAX ? static_cast<int>(len) : 0;
  const bool ok = m >= 2 && grid_sorted(REAL(logits), m);
  SEXP out = Rf_protect(Rf_allocVector(INTSXP, ok ? m : 0));
  if (ok) build_guide(REAL(logits), m, INTEGER(out), m);
  Rf_unprotect(1);
  return out;
}

// Random values of one concentration by its table and its guide (table_guide; an empty guide
// means the binary search alone, and gives the same draws): from_angle(phi, mu) places the
// centred angle phi; mu is recycled. One uniform per value, in index order.
template <class FromAngle>
SEXP table_random_recycled(SEXP n_arg, SEXP mu, SEXP angles, SEXP logits, SEXP guide,
                           FromAngle from_angle) {
  const int n = guard_count_recycled(n_arg, mu, "mu");
  const int m = guard_grid(angles, logits);
  if (TYPEOF(guide) != INTSXP) Rf_error("'guide' must be an integer vector");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  const double* l = REAL(logits);
  const R_xlen_t cells = XLENGTH(guide);
  const bool guided = m >= 2 && cells > 0 && cells < INT_MAX;
  const GuidedGrid g{REAL(angles), l, m, l[0], l[m - 1], guided ? INTEGER(guide) : nullptr,
                     guided ? static_cast<int>(cells) : 0};
  if (n > 0) {
    Cycle loc(REAL(mu), XLENGTH(mu));
    GetRNGstate();
    for (int i = 0; i < n; ++i) {
      const double u = unif_rand();
      const double z = Rf_qlogis(u, 0.0, 1.0, 1, 0);
      res[i] = from_angle(guided_angle(g, u, z), loc.next());
    }
    PutRNGstate();
  }
  Rf_unprotect(1);
  return out;
}

// Random values with a concentration per value (both mu and kappa recycled), by Best and
// Fisher's sampler: NaN for a negative, infinite or NaN kappa. The sampler's constants are
// computed for a block of values before any is drawn: their square roots and divisions are
// then independent of each other and overlap in the pipeline, instead of each waiting for the
// draw before it. A run of equal kappa shares them.
template <class FromAngle>
SEXP rejection_random_recycled(SEXP n_arg, SEXP mu, SEXP kappa, FromAngle from_angle) {
  constexpr int kBlock = 256;
  const int n = guard_count_recycled(n_arg, mu, "mu", kappa, "kappa");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  double* res = REAL(out);
  if (n > 0) {
    Cycle loc(REAL(mu), XLENGTH(mu));
    Cycle kap(REAL(kappa), XLENGTH(kappa));
    BestFisher bf[kBlock];
    double k_block[kBlock];
    auto unif = [] { return unif_rand(); };
    GetRNGstate();
    for (int start = 0; start < n; start += kBlock) {
      const int len = n - start < kBlock ? n - start : kBlock;
      for (int j = 0; j < len; ++j) k_block[j] = kap.next();
      for (int j = 0; j < len; ++j) {
        const double k = k_block[j];
        if (j > 0 && k == k_block[j - 1]) {
          bf[j] = bf[j - 1];
        } else {
          bf[j] = best_fisher_setup(std::isnan(k) || vm_bad_kappa(k) ? 0.0 : k);
        }
      }
      for (int j = 0; j < len; ++j) {
        const double m = loc.next();
        const double k = k_block[j];
        res[start + j] = std::isnan(k) || vm_bad_kappa(k)
                             ? R_NaN
                             : from_angle(best_fisher_draw(bf[j], unif), m);
      }
    }
    PutRNGstate();
  }
  Rf_unprotect(1);
  return out;
}

}  // namespace ormathic

#endif
