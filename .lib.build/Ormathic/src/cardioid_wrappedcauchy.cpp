// Placeholder until the cardioid and wrapped Cauchy densities land.
#include "routines.h"
extern "C" SEXP Ormat_C_dcardioid(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_dwrappedcauchy(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
