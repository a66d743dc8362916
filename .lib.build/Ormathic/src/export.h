// Marks the library's exported entry points. Everything else is compiled with hidden visibility,
// and the linker version script keeps the standard library's instantiations local as well.
#ifndef ORMATHIC_EXPORT_H
#define ORMATHIC_EXPORT_H

#define ORMAT_EXPORT __attribute__((visibility("default")))

#endif
