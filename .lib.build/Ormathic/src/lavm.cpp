// Placeholder until the lavm law lands.
#include "routines.h"
// Each of these four routines stops with an R error, which does not return, so none of them yields
// a result.
extern "C" SEXP Ormat_C_dlavm(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_plavm(SEXP, SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qlavm(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rlavm(SEXP, SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
