// Placeholder until the engine routine lands.
#include "export.h"
extern "C" ORMAT_EXPORT double* Ormat_cloglike_lavm(unsigned, double*, void*, void*, double*, int, double*, double*) { return nullptr; }
