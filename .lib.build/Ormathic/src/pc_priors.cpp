// Placeholder until the PC priors land.
#include "routines.h"
// Every routine here raises an R error and never returns, so its unnamed SEXP parameters are never
// read and no result is built.
extern "C" SEXP Ormat_C_dpc_vm0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_ppc_vm0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qpc_vm0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
// The r routines take two arguments and the d, p and q routines take three, matching the
// registration counts, so a changed signature needs its count changed too.
extern "C" SEXP Ormat_C_rpc_vm0(SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_dpc_vminf(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_ppc_vminf(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qpc_vminf(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rpc_vminf(SEXP, SEXP) { Rf_error("not implemented yet"); }
// The groups come in fours, in the same d, p, q, r order as the registration table: vm0, vminf,
// card0, card, then wc.
extern "C" SEXP Ormat_C_dpc_card0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_ppc_card0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qpc_card0(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rpc_card0(SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_dpc_card(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_ppc_card(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qpc_card(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rpc_card(SEXP, SEXP) { Rf_error("not implemented yet"); }
// The wc group comes last in the registration table, just before its null end entry.
extern "C" SEXP Ormat_C_dpc_wc(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_ppc_wc(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_qpc_wc(SEXP, SEXP, SEXP) { Rf_error("not implemented yet"); }
extern "C" SEXP Ormat_C_rpc_wc(SEXP, SEXP) { Rf_error("not implemented yet"); }
