// The engine's prior of theta = log(kappa): a PC prior of the von Mises concentration carried to
// the log scale, with its rate derived from the tail statement P(A(kappa) > u) = alpha. Free of R.
#ifndef ORMATHIC_ENGINE_PRIOR_H
#define ORMATHIC_ENGINE_PRIOR_H

namespace ormathic {

// A(k) = I1(k)/I0(k).
double mean_resultant(double k);

// The k with A(k) = u: Newton from Best and Fisher's start, at most 7 steps.
double a1inv_newton(double u);

// Rate lambda of the exponential law of the distance, from the prior selector, u and alpha.
double lavm_prior_rate(int selector, double u, double alpha);

// Log prior density of theta (clamped already; NaN gives NaN).
double lavm_log_prior(double theta, int selector, double u, double alpha);

}  // namespace ormathic

#endif
