// The modified Bessel function of the first kind I_nu(x) of any non-negative order, scaled or not.
// Free of R: the R front end and native callers share it.
#ifndef ORMATHIC_BESSEL_I_H
#define ORMATHIC_BESSEL_I_H

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes I_nu(x), or exp(-x) * I_nu(x) when expon_scaled is non-zero, to *out and returns
//   0 success, 1 invalid argument (NaN; nothing written for a null out), 2 underflow (0),
//   3 overflow (+Inf), 4 no convergence or non-finite logarithm (NaN),
//   5 finite value that may have lost accuracy (very large order, unscaled, x < nu).
ORMAT_EXPORT int bessel_i(double x, double nu, int expon_scaled, double* out);

#ifdef __cplusplus
}
#endif

#endif
