/* Just enough of R's header for src/routines.h, so that the cross builds of tools/check-ports.sh
   can declare the registered routines (as stubs) without an R for the target. */
#ifndef ORMATHIC_PORTS_RINTERNALS_H
#define ORMATHIC_PORTS_RINTERNALS_H
typedef struct SEXPREC* SEXP;
typedef struct _DllInfo DllInfo;
#endif
