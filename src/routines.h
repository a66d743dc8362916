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
#define ORMATHIC_INTERNAL_ROUTINES(X) \
  X(Ormat_C_rayleigh_law, 4, (SEXP stat, SEXP n, SEXP eps, SEXP form))

// X(name): the other exported symbols. R calls the first at load time; native callers find the
// engine routine (engine_lavm.h) and bessel_i (bessel_i.h) by name.
#define ORMATHIC_PLAIN_ENTRY_POINTS(X) \
  X(R_init_Ormathic)                   \
  X(Ormat_cloglike_lavm)               \
  X(bessel_i)

extern "C" {

#define ORMATHIC_DECLARE_CALL(name, nargs, params) ORMAT_EXPORT SEXP name params;
ORMATHIC_CALL_ROUTINES(ORMATHIC_DECLARE_CALL)
#undef ORMATHIC_DECLARE_CALL

#define ORMATHIC_DECLARE_INTERNAL(name, nargs, params) SEXP name params;
ORMATHIC_INTERNAL_ROUTINES(ORMATHIC_DECLARE_INTERNAL)
#undef ORMATHIC_DECLARE_INTERNAL

ORMAT_EXPORT void R_init_Ormathic(DllInfo* dll);

}  // extern "C"

#endif
