/*
 * Checks double vectors passed in from R before the kernels read them. Each guard returns a length
 * or count for the caller to loop over, or stops through Rf_error naming the argument.
 */
#include "rcall.h"

namespace ormathic {

// With need_label null only the type is checked; otherwise the length must reach need, and the
// message quotes need_label, not the number.
void guard_double(SEXP x, R_xlen_t need, const char* name, const char* need_label) {
  const bool ok = TYPEOF(x) == REALSXP && (need_label == nullptr || XLENGTH(x) >= need);
  if (ok) return;
  if (need_label == nullptr) Rf_error("'%s' must be a double vector", name);
  Rf_error("'%s' must be a double vector of length >= %s", name, need_label);
}

R_xlen_t guard_first(SEXP x, const char* name) {
  guard_double(x, 0, name, nullptr);
  return XLENGTH(x);
}

int guard_grid(SEXP angles, SEXP logits) {
  guard_double(angles, 1, "angles", "1");
  const R_xlen_t m = XLENGTH(angles);
  guard_double(logits, m, "logits", "m");
  return Rf_length(angles);
}

int guard_count(SEXP n_arg, SEXP param, const char* param_name) {
  const int n = Rf_asInteger(n_arg);
  // A count of zero or below requires no elements, so an empty param passes.
  guard_double(param, n > 0 ? n : 0, param_name, "n");
  return n;
}

R_xlen_t guard_recycled(SEXP a, const char* a_name, SEXP b, const char* b_name, SEXP c,
                        const char* c_name) {
  guard_double(a, 0, a_name, nullptr);
  guard_double(b, 0, b_name, nullptr);
  guard_double(c, 0, c_name, nullptr);
  const R_xlen_t la = XLENGTH(a);
  const R_xlen_t lb = XLENGTH(b);
  const R_xlen_t lc = XLENGTH(c);
  // Any empty argument gives a recycled length of 0; otherwise the longest wins, e.g. lengths 3,
  // 1, 5 give 5.
  if (la == 0 || lb == 0 || lc == 0) return 0;
  R_xlen_t n = la > lb ? la : lb;
  return n > lc ? n : lc;
}

int guard_count_recycled(SEXP n_arg, SEXP a, const char* a_name) {
  const int n = Rf_asInteger(n_arg);
  // Values are recycled, so one element suffices when n > 0.
  guard_double(a, n > 0 ? 1 : 0, a_name, "1");
  return n;
}

int guard_count_recycled(SEXP n_arg, SEXP a, const char* a_name, SEXP b, const char* b_name) {
  const int n = guard_count_recycled(n_arg, a, a_name);
  guard_double(b, n > 0 ? 1 : 0, b_name, "1");
  return n;
}

}  // namespace ormathic
