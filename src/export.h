// Marks the library's exported entry points. Everything else is compiled with hidden visibility,
// and the linker's export list (made from routines.h) keeps the standard library's
// instantiations local as well. Windows links through Ormathic-win.def instead, where GCC's
// visibility attribute does not apply.
#ifndef ORMATHIC_EXPORT_H
#define ORMATHIC_EXPORT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#define ORMAT_EXPORT
#else
#define ORMAT_EXPORT __attribute__((visibility("default")))
#endif

#endif
