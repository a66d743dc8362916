// Placeholder until the Bessel I routines land.
#include "routines.h"
extern "C" SEXP C_bessel_i(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" ORMAT_EXPORT int bessel_i(double, double, int, double* out) { if (out) *out = 0.0 / 0.0; return 4; }
