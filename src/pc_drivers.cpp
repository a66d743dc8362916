// The three vector drivers shared by the wrapped Cauchy and cardioid priors: the guard, the one
// allocation, the element loop and the random-number bracket live here, once for all of them.
#include "pc_drivers.h"

#include <R_ext/Random.h>

namespace ormathic {

SEXP pc_apply_dp(SEXP x, SEXP lambda, SEXP log, pc_dp_fn f) {
  const R_xlen_t n = guard_first(x, "x");
  guard_double(lambda, n, "lambda", "n");
  const int give_log = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* xv = REAL(x);
  const double* lam = REAL(lambda);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double v = f(xv[i], lam[i]);
    res[i] = give_log ? v : std::exp(v);
  }
  Rf_unprotect(1);
  return out;
}

SEXP pc_apply_q(SEXP p, SEXP lambda, SEXP log, pc_q_fn f) {
  const R_xlen_t n = guard_first(p, "p");
  guard_double(lambda, n, "lambda", "n");
  // NA_LOGICAL is non-zero and so reads as "p holds logs", like TRUE.
  const int log_p = Rf_asLogical(log);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* pv = REAL(p);
  const double* lam = REAL(lambda);
  double* res = REAL(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = f(pv[i], lam[i], log_p);
  Rf_unprotect(1);
  return out;
}

SEXP pc_apply_r(SEXP n_arg, SEXP lambda, pc_q_fn f) {
  // A negative or NA count goes to Rf_allocVector as it is, which refuses it before any draw.
  const int n = guard_count(n_arg, lambda, "lambda");
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, n));
  const double* lam = REAL(lambda);
  double* res = REAL(out);
  GetRNGstate();
  // One uniform per element whatever lambda is, so the stream always advances by n.
  for (int i = 0; i < n; ++i) {
    const double u = unif_rand();
    res[i] = f(u, lam[i], 0);
  }
  PutRNGstate();
  Rf_unprotect(1);
  return out;
}

}  // namespace ormathic
