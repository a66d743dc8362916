// Entry point of the exact laws of the Rayleigh statistics (kernels in rayleigh_law.cpp).
#include "rayleigh_law.h"
#include "rcall.h"
#include "routines.h"

#include <R_ext/Utils.h>

using namespace ormathic;

// log P(R >= stat), log P(C >= stat) or the log density of C at stat (form 0, 1, 2), for n
// unit vectors, with eps = n - stat as the caller computed it without cancellation. stat sets
// the length; n and eps hold at least as many elements. n must be a whole number in [1, 1e8]
// (NaN otherwise).
extern "C" SEXP Ormat_C_rayleigh_law(SEXP stat, SEXP n, SEXP eps, SEXP form) {
  const R_xlen_t len = guard_first(stat, "stat");
  guard_double(n, len, "n", "length(stat)");
  guard_double(eps, len, "eps", "length(stat)");
  const int f = Rf_asInteger(form);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, len));
  const double* pn = REAL(n);
  const double* ps = REAL(stat);
  const double* pe = REAL(eps);
  double* po = REAL(out);
  for (R_xlen_t i = 0; i < len; ++i) {
    if (i % 64 == 0) R_CheckUserInterrupt();
    if (f == 0) {
      po[i] = rayleigh_log_upper_r(pn[i], ps[i], pe[i]);
    } else if (f == 1) {
      po[i] = rayleigh_log_upper_c(pn[i], ps[i], pe[i]);
    } else {
      po[i] = rayleigh_log_density_c(pn[i], ps[i], pe[i]);
    }
  }
  UNPROTECT(1);
  return out;
}
