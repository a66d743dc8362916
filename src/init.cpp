// Registration of the .Call routines, in the order of ORMATHIC_CALL_ROUTINES, then the fit's.
#include <R_ext/Rdynload.h>

#include "routines.h"

namespace {

#define ORMATHIC_CALLDEF(name, nargs, params) {#name, reinterpret_cast<DL_FUNC>(&name), nargs},

const R_CallMethodDef kCallRoutines[] = {
    ORMATHIC_CALL_ROUTINES(ORMATHIC_CALLDEF)
    ORMATHIC_FIT_ROUTINES(ORMATHIC_CALLDEF)
    {nullptr, nullptr, 0},
};

#undef ORMATHIC_CALLDEF

}  // namespace

extern "C" void R_init_Ormathic(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kCallRoutines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}
