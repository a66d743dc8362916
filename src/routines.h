// The library's entry points, listed once. Registration (init.cpp) is built from these lists,
// and tools/exports.awk turns them into the linker's export list at build time and into the
// committed Windows src/Ormathic-win.def. The order of ORMATHIC_CALL_ROUTINES is the order of
// the registration table, which is part of the interface.
#ifndef ORMATHIC_ROUTINES_H
#define ORMATHIC_ROUTINES_H

#define R_NO_REMAP
#include <Rinternals.h>

#include "export.h"

// X(name, number of arguments, parameter list): every routine takes and returns R objects.
// One entry per line: the export tool reads this header line by line.
#define ORMATHIC_CALL_ROUTINES(X)                                                            \
  X(Ormat_C_dvm, 4, (SEXP theta, SEXP mu, SEXP kappa, SEXP log))                             \
  X(Ormat_C_dlavm, 4, (SEXP theta, SEXP mu, SEXP kappa, SEXP log))                           \
  X(Ormat_C_dpc_vm0, 3, (SEXP x, SEXP lambda, SEXP log))                                     \
  X(Ormat_C_ppc_vm0, 3, (SEXP x, SEXP lambda, SEXP log))                                     \
  X(Ormat_C_qpc_vm0, 3, (SEXP p, SEXP lambda, SEXP log))                                     \
  X(Ormat_C_rpc_vm0, 2, (SEXP n, SEXP lambda))                                               \
  X(Ormat_C_dpc_vminf, 3, (SEXP x, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_ppc_vminf, 3, (SEXP x, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_qpc_vminf, 3, (SEXP p, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_rpc_vminf, 2, (SEXP n, SEXP lambda))                                             \
  X(Ormat_C_pvm, 6, (SEXP theta, SEXP mu, SEXP wrap, SEXP log, SEXP angles, SEXP logits))    \
  X(Ormat_C_qvm, 4, (SEXP p, SEXP mu, SEXP angles, SEXP logits))                             \
  X(Ormat_C_rvm, 4, (SEXP n, SEXP mu, SEXP angles, SEXP logits))                             \
  X(Ormat_C_plavm, 5, (SEXP theta, SEXP mu, SEXP log, SEXP angles, SEXP logits))             \
  X(Ormat_C_qlavm, 4, (SEXP p, SEXP mu, SEXP angles, SEXP logits))                           \
  X(Ormat_C_rlavm, 4, (SEXP n, SEXP mu, SEXP angles, SEXP logits))                           \
  X(C_bessel_i, 3, (SEXP x, SEXP nu, SEXP expon_scaled))                                     \
  X(Ormat_C_dcardioid, 4, (SEXP theta, SEXP mu, SEXP rho, SEXP log))                         \
  X(Ormat_C_dwrappedcauchy, 4, (SEXP theta, SEXP mu, SEXP rho, SEXP log))                    \
  X(Ormat_C_dpc_card0, 3, (SEXP x, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_ppc_card0, 3, (SEXP x, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_qpc_card0, 3, (SEXP p, SEXP lambda, SEXP log))                                   \
  X(Ormat_C_rpc_card0, 2, (SEXP n, SEXP lambda))                                             \
  X(Ormat_C_dpc_card, 3, (SEXP x, SEXP lambda, SEXP log))                                    \
  X(Ormat_C_ppc_card, 3, (SEXP x, SEXP lambda, SEXP log))                                    \
  X(Ormat_C_qpc_card, 3, (SEXP p, SEXP lambda, SEXP log))                                    \
  X(Ormat_C_rpc_card, 2, (SEXP n, SEXP lambda))                                              \
  X(Ormat_C_dpc_wc, 3, (SEXP x, SEXP lambda, SEXP log))                                      \
  X(Ormat_C_ppc_wc, 3, (SEXP x, SEXP lambda, SEXP log))                                      \
  X(Ormat_C_qpc_wc, 3, (SEXP p, SEXP lambda, SEXP log))                                      \
  X(Ormat_C_rpc_wc, 2, (SEXP n, SEXP lambda))

// X(name, number of arguments, parameter list): routines R reaches by registration alone. They
// come after the interface's rows in the table and are never exported (no native caller needs
// them by name). Add one per line, ending every line but the last with a backslash.
#define ORMATHIC_INTERNAL_ROUTINES(X)                                                                            \
  X(Ormat_C_dvm_recycled, 4, (SEXP theta, SEXP mu, SEXP kappa, SEXP log))                                        \
  X(Ormat_C_dlavm_recycled, 4, (SEXP theta, SEXP mu, SEXP kappa, SEXP log))                                      \
  X(Ormat_C_dcardioid_recycled, 4, (SEXP theta, SEXP mu, SEXP rho, SEXP log))                                    \
  X(Ormat_C_dwrappedcauchy_recycled, 4, (SEXP theta, SEXP mu, SEXP rho, SEXP log))                               \
  X(Ormat_C_grid_guide, 1, (SEXP logits))                                                                        \
  X(Ormat_C_rvm_table, 5, (SEXP n, SEXP mu, SEXP angles, SEXP logits, SEXP guide))                               \
  X(Ormat_C_rlavm_table, 5, (SEXP n, SEXP mu, SEXP angles, SEXP logits, SEXP guide))                             \
  X(Ormat_C_rvm_rejection, 3, (SEXP n, SEXP mu, SEXP kappa))                                                     \
  X(Ormat_C_rlavm_rejection, 3, (SEXP n, SEXP mu, SEXP kappa))                                                   \
  X(Ormat_C_pcardioid, 5, (SEXP q, SEXP mu, SEXP rho, SEXP lower, SEXP log))                                     \
  X(Ormat_C_qcardioid, 5, (SEXP p, SEXP mu, SEXP rho, SEXP lower, SEXP log))                                     \
  X(Ormat_C_rcardioid, 3, (SEXP n, SEXP mu, SEXP rho))                                                           \
  X(Ormat_C_pwrappedcauchy, 5, (SEXP q, SEXP mu, SEXP rho, SEXP lower, SEXP log))                                \
  X(Ormat_C_qwrappedcauchy, 5, (SEXP p, SEXP mu, SEXP rho, SEXP lower, SEXP log))                                \
  X(Ormat_C_rwrappedcauchy, 3, (SEXP n, SEXP mu, SEXP rho))                                                      \
  X(Ormat_C_a1, 1, (SEXP kappa))                                                                                 \
  X(Ormat_C_a1_deriv, 1, (SEXP kappa))                                                                           \
  X(Ormat_C_a1inv, 1, (SEXP r))                                                                                  \
  X(Ormat_C_bessel_ie, 2, (SEXP x, SEXP order))                                                                  \
  X(Ormat_C_dwrappednormal, 4, (SEXP d_hi, SEXP d_lo, SEXP sd, SEXP log))                                        \
  X(Ormat_C_pwrappednormal, 4, (SEXP e_hi, SEXP e_lo, SEXP sd, SEXP log))                                        \
  X(Ormat_C_qwrappednormal, 2, (SEXP log_s, SEXP sd))                                                            \
  X(Ormat_C_rwrappednormal, 3, (SEXP n, SEXP mu, SEXP sd))                                                       \
  X(Ormat_C_kde_moments, 3, (SEXP x, SEXP m, SEXP p))                                                            \
  X(Ormat_C_kde_loo, 3, (SEXP x, SEXP kappa, SEXP log_norm))                                                     \
  X(Ormat_C_lavm_engine_eval, 6, (SEXP settings, SEXP cmd, SEXP theta, SEXP y, SEXP eta, SEXP derivs))           \
  X(Ormat_C_lavm_csc_prod, 6, (SEXP p, SEXP i, SEXP x, SEXP v, SEXP nrow, SEXP transpose))                     \
  X(Ormat_C_lavm_chol_solve, 6, (SEXP p, SEXP i, SEXP x, SEXP nz, SEXP perm, SEXP b))                          \
  X(Ormat_C_vm_table, 2, (SEXP kappa, SEXP fine))                                                                \
  X(Ormat_C_pvm_exact, 8, (SEXP q, SEXP mu, SEXP kappa, SEXP table, SEXP lower, SEXP log, SEXP wrap, SEXP lavm)) \
  X(Ormat_C_qvm_exact, 7, (SEXP p, SEXP mu, SEXP kappa, SEXP table, SEXP lower, SEXP log, SEXP lavm))            \
  X(Ormat_C_rayleigh_law, 4, (SEXP stat, SEXP n, SEXP eps, SEXP form))

// X(name): the other exported symbols. R calls the first at load time; native callers find the
// engine routine (engine_lavm.h) and bessel_i (bessel_i.h) by name.
#define ORMATHIC_PLAIN_ENTRY_POINTS(X) \
  X(R_init_Ormathic)                   \
  X(Ormat_cloglike_lavm)               \
  X(bessel_i)

extern "C" {

// Turns one row of a routine list into a prototype: the parenthesised parameter list is pasted
// straight after the name, so the row's own text becomes the declaration, and the argument count
// is not used here. Interface rows get ORMAT_EXPORT in front; the internal list below is declared
// by a twin macro without it. Inside extern "C" the names stay unmangled, so they match the names
// the registration table and the export list spell out.
#define ORMATHIC_DECLARE_CALL(name, nargs, params) ORMAT_EXPORT SEXP name params;
// Each row becomes one declaration. For example, X(Ormat_C_rvm, 4, (SEXP n, SEXP mu, SEXP angles,
// SEXP logits)) expands to ORMAT_EXPORT SEXP Ormat_C_rvm (SEXP n, SEXP mu, SEXP angles, SEXP
// logits);. A row added to ORMATHIC_CALL_ROUTINES is declared here with no other edit. The macro
// is undefined right after use, so the same name can be given another meaning elsewhere.
ORMATHIC_CALL_ROUTINES(ORMATHIC_DECLARE_CALL)
#undef ORMATHIC_DECLARE_CALL

#define ORMATHIC_DECLARE_INTERNAL(name, nargs, params) SEXP name params;
ORMATHIC_INTERNAL_ROUTINES(ORMATHIC_DECLARE_INTERNAL)
#undef ORMATHIC_DECLARE_INTERNAL

ORMAT_EXPORT void R_init_Ormathic(DllInfo* dll);

}  // extern "C"

#endif
