// Stand-ins for the routines that need R, made from the same list as the real ones: the
// mingw-w64 cross build links them with the R-free sources through Ormathic-win.def, as R's
// Windows build links the whole library, so that the .def file is checked against a real link.
#include "routines.h"

#define ORMATHIC_STUB(name, nargs, params) \
  SEXP name params { return nullptr; }

extern "C" {
ORMATHIC_CALL_ROUTINES(ORMATHIC_STUB)
void R_init_Ormathic(DllInfo*) {}
}
