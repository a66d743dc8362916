// The library's exported entry points. Every registered routine takes and returns R objects;
// the engine routine and bessel_i are plain C functions found by name.
#ifndef ORMATHIC_ROUTINES_H
#define ORMATHIC_ROUTINES_H

#define R_NO_REMAP
#include <Rinternals.h>

#include "export.h"

extern "C" {

// Von Mises and lavm laws.
ORMAT_EXPORT SEXP Ormat_C_dvm(SEXP theta, SEXP mu, SEXP kappa, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_pvm(SEXP theta, SEXP mu, SEXP wrap, SEXP log, SEXP angles, SEXP logits);
ORMAT_EXPORT SEXP Ormat_C_qvm(SEXP p, SEXP mu, SEXP angles, SEXP logits);
ORMAT_EXPORT SEXP Ormat_C_rvm(SEXP n, SEXP mu, SEXP angles, SEXP logits);
ORMAT_EXPORT SEXP Ormat_C_dlavm(SEXP theta, SEXP mu, SEXP kappa, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_plavm(SEXP theta, SEXP mu, SEXP log, SEXP angles, SEXP logits);
ORMAT_EXPORT SEXP Ormat_C_qlavm(SEXP p, SEXP mu, SEXP angles, SEXP logits);
ORMAT_EXPORT SEXP Ormat_C_rlavm(SEXP n, SEXP mu, SEXP angles, SEXP logits);

// Cardioid and wrapped Cauchy densities.
ORMAT_EXPORT SEXP Ormat_C_dcardioid(SEXP theta, SEXP mu, SEXP rho, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_dwrappedcauchy(SEXP theta, SEXP mu, SEXP rho, SEXP log);

// Penalised-complexity priors.
ORMAT_EXPORT SEXP Ormat_C_dpc_vm0(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_ppc_vm0(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_qpc_vm0(SEXP p, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_rpc_vm0(SEXP n, SEXP lambda);
ORMAT_EXPORT SEXP Ormat_C_dpc_vminf(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_ppc_vminf(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_qpc_vminf(SEXP p, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_rpc_vminf(SEXP n, SEXP lambda);
ORMAT_EXPORT SEXP Ormat_C_dpc_card0(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_ppc_card0(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_qpc_card0(SEXP p, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_rpc_card0(SEXP n, SEXP lambda);
ORMAT_EXPORT SEXP Ormat_C_dpc_card(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_ppc_card(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_qpc_card(SEXP p, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_rpc_card(SEXP n, SEXP lambda);
ORMAT_EXPORT SEXP Ormat_C_dpc_wc(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_ppc_wc(SEXP x, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_qpc_wc(SEXP p, SEXP lambda, SEXP log);
ORMAT_EXPORT SEXP Ormat_C_rpc_wc(SEXP n, SEXP lambda);

// Modified Bessel function of the first kind, R front end.
ORMAT_EXPORT SEXP C_bessel_i(SEXP x, SEXP nu, SEXP expon_scaled);

ORMAT_EXPORT void R_init_Ormathic(DllInfo* dll);

}  // extern "C"

#endif
