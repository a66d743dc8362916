// Vector drivers of the penalised-complexity priors whose families are written as scalar
// functions (wrapped Cauchy and the two cardioid priors). Each registered routine of those
// families is one call to one of these.
#ifndef ORMATHIC_PC_DRIVERS_H
#define ORMATHIC_PC_DRIVERS_H

#include "pc_priors.h"
#include "rcall.h"

namespace ormathic {

// f(x[i], lambda[i]), a log value, returned as it is or, when the flag is FALSE, exponentiated.
SEXP pc_apply_dp(SEXP x, SEXP lambda, SEXP log, pc_dp_fn f);
// f(p[i], lambda[i], flag), the flag saying that p holds log-probabilities.
SEXP pc_apply_q(SEXP p, SEXP lambda, SEXP log, pc_q_fn f);
// f(u, lambda[i], 0) at one uniform draw per element, invalid elements included.
SEXP pc_apply_r(SEXP n, SEXP lambda, pc_q_fn f);

}  // namespace ormathic

#endif
