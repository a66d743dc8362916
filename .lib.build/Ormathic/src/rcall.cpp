/*
 * Guards the .Call arguments: each helper checks that an R vector is double and, where asked, long
 * enough, raises an R error otherwise, and returns a length.
 */
#include "rcall.h"

namespace ormathic {

void guard_double(SEXP x, R_xlen_t need, const char* name, const char* need_label) {
  // With a null need_label the length is not checked, so need is ignored.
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
  // A negative n needs zero elements.
  guard_double(param, n > 0 ? n : 0, param_name, "n");
  return n;
}

}  // namespace ormathic
