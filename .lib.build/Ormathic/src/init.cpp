// Registration of the .Call routines. The order of the table is part of the interface.
#include <R_ext/Rdynload.h>

#include "routines.h"

namespace {

// Each entry holds the routine's name as a string, its address cast to DL_FUNC, and n, the
// argument count that R checks on every .Call.
#define CALLDEF(name, n) {#name, reinterpret_cast<DL_FUNC>(&name), n}

// The all-null entry marks the end of the table for R, and each count must equal the routine's
// SEXP parameters: Ormat_C_pvm takes six.
const R_CallMethodDef kCallRoutines[] = {
    CALLDEF(Ormat_C_dvm, 4),
    CALLDEF(Ormat_C_dlavm, 4),
    CALLDEF(Ormat_C_dpc_vm0, 3),
    CALLDEF(Ormat_C_ppc_vm0, 3),
    CALLDEF(Ormat_C_qpc_vm0, 3),
    CALLDEF(Ormat_C_rpc_vm0, 2),
    CALLDEF(Ormat_C_dpc_vminf, 3),
    CALLDEF(Ormat_C_ppc_vminf, 3),
    CALLDEF(Ormat_C_qpc_vminf, 3),
    CALLDEF(Ormat_C_rpc_vminf, 2),
    CALLDEF(Ormat_C_pvm, 6),
    CALLDEF(Ormat_C_qvm, 4),
    CALLDEF(Ormat_C_rvm, 4),
    CALLDEF(Ormat_C_plavm, 5),
    CALLDEF(Ormat_C_qlavm, 4),
    CALLDEF(Ormat_C_rlavm, 4),
    CALLDEF(C_bessel_i, 3),
    CALLDEF(Ormat_C_dcardioid, 4),
    CALLDEF(Ormat_C_dwrappedcauchy, 4),
    CALLDEF(Ormat_C_dpc_card0, 3),
    CALLDEF(Ormat_C_ppc_card0, 3),
    CALLDEF(Ormat_C_qpc_card0, 3),
    CALLDEF(Ormat_C_rpc_card0, 2),
    CALLDEF(Ormat_C_dpc_card, 3),
    CALLDEF(Ormat_C_ppc_card, 3),
    CALLDEF(Ormat_C_qpc_card, 3),
    CALLDEF(Ormat_C_rpc_card, 2),
    CALLDEF(Ormat_C_dpc_wc, 3),
    CALLDEF(Ormat_C_ppc_wc, 3),
    CALLDEF(Ormat_C_qpc_wc, 3),
    CALLDEF(Ormat_C_rpc_wc, 2),
    {nullptr, nullptr, 0},
};

#undef CALLDEF

}  // namespace

// R calls this when the library loads, and it finds it by the prefix R_init_ followed by the
// library's name.
extern "C" void R_init_Ormathic(DllInfo* dll) {
  // Only .Call routines are registered, so the .C, .Fortran and .External tables are null.
  R_registerRoutines(dll, nullptr, kCallRoutines, nullptr, nullptr);
  // With dynamic lookup off, .Call reaches only the names in the table.
  R_useDynamicSymbols(dll, FALSE);
}
