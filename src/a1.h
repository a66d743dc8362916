// A(kappa) = I1(kappa)/I0(kappa), the mean resultant length of the von Mises law, its derivative
// and its inverse, for the fits, tests and PC prior rates of the R layer. Free of R.
#ifndef ORMATHIC_A1_H
#define ORMATHIC_A1_H

namespace ormathic {

// A(kappa), odd in kappa (+-Inf give +-1); NaN gives NaN. The R layer answers negative kappa
// with NaN itself; the fits read A and A' at any kappa their optimiser tries.
double a1(double kappa);

// dA/dkappa, even in kappa, accurate at large kappa where 1 - A^2 - A/kappa cancels.
double a1_deriv(double kappa);

// The kappa with A(kappa) = r, for r in [0, 1] (1 gives Inf); NaN outside.
double a1inv(double r);

}  // namespace ormathic

#endif
