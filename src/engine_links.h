// The lavm log-likelihood of one angle under the engine's three links: y carried onto a von
// Mises angle moved by the linear predictor, scored with the concentration exp(theta). Free of R.
#ifndef ORMATHIC_ENGINE_LINKS_H
#define ORMATHIC_ENGINE_LINKS_H

namespace ormathic {

// log(exp(-kappa) * I0(kappa)) at kappa = exp(theta).
double lavm_log_i0e(double theta);

// Acklam's rational approximation of the standard normal quantile, without refinement.
double qnorm_acklam(double g);

// out[i], the log-likelihood of angle y (not NaN) at eta[i], i = 0..n-1, in index order; the link
// is chosen once for the whole loop. `log_i0e` is lavm_log_i0e(theta).
void lavm_loglik_all(int link, double theta, double log_i0e, double y, const double* eta, int n,
                     double* out);

// The same for one linear-predictor value.
double lavm_loglik(int link, double theta, double log_i0e, double y, double eta);

}  // namespace ormathic

#endif
