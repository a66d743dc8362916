// Helpers shared by the .Call entry points: the argument guard that keeps every routine inside
// the memory R handed it.
#ifndef ORMATHIC_RCALL_H
#define ORMATHIC_RCALL_H

#define R_NO_REMAP
#include <Rinternals.h>

namespace ormathic {

// Raises an R error, before anything is allocated, unless x is a double vector holding at least
// `need` elements. `name` is the argument as the message shows it, `need_label` the length bound
// as the message states it ("n", "m", "1"); with need_label null only the storage mode is required.
// The message reads, e.g., "'mu' must be a double vector of length >= n".
void guard_double(SEXP x, R_xlen_t need, const char* name, const char* need_label);

// The first argument of a d/p/q routine: a double vector of any length; returns that length.
R_xlen_t guard_first(SEXP x, const char* name);

// A tabulated grid: the angle grid holds m >= 1 doubles, the logit grid at least m. Returns m.
int guard_grid(SEXP angles, SEXP logits);

// The count of a random generation routine (Rf_asInteger), and the parameter vector drawn with
// it. A negative or NA count is left for Rf_allocVector to refuse with R's own error.
int guard_count(SEXP n_arg, SEXP param, const char* param_name);

// The routines that recycle their arguments themselves: each argument a double vector of any
// length; the result's length is the longest one's, or 0 when any is empty (dnorm's rule).
R_xlen_t guard_recycled(SEXP a, const char* a_name, SEXP b, const char* b_name, SEXP c,
                        const char* c_name);

// The count of a random generation routine that recycles its parameter vectors: the count as
// guard_count reads it; each parameter a double vector, not empty when values are drawn.
int guard_count_recycled(SEXP n_arg, SEXP a, const char* a_name);
int guard_count_recycled(SEXP n_arg, SEXP a, const char* a_name, SEXP b, const char* b_name);

}  // namespace ormathic

#endif
