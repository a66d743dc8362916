// The engine routine for the lavm model and the numerics behind its commands: the
// log-likelihood of one angle under three links and the prior of theta = log(kappa). Free of R,
// so that a host program (and the native tests) can compile engine_lavm.cpp directly.
#ifndef ORMATHIC_ENGINE_LAVM_H
#define ORMATHIC_ENGINE_LAVM_H

#include <cstdint>

#include "export.h"

extern "C" {

// Commands: 1 initial values, 2 log prior, 3 log-likelihood, 4 not supported (NaN). Blocks
// returned by commands 1 and 2 come from malloc and belong to the caller. `data` is the host's
// data record (may be null); the fourth argument is the host's and is never read.
ORMAT_EXPORT double* Ormat_cloglike_lavm(unsigned int cmd, double* theta, void* data, void* unused,
                                         double* y, int n, double* eta, double* out);

}  // extern "C"

namespace ormathic {

// The host's data record as the routine reads it; the host owns and defines the rest.
struct EngineDoubleArray {
  const char* name;
  std::int32_t count;
  unsigned char unread[12];
  double* values;
};

struct EngineDataRecord {
  unsigned char unread[24];
  std::int32_t n_doubles;
  EngineDoubleArray** doubles;
};

// Settings read from the data record on every call; integers are already truncated.
struct LavmSettings {
  int link;             // 0 tangent-half-angle, 1 logit, any other probit
  int prior;            // 1 base model kappa = 0, any other kappa = infinity
  double u;             // mean resultant length of the prior's tail statement
  double alpha;         // its probability
  double initial_theta;
  int fixed_theta;      // nonzero: theta held at initial_theta
};

// Defaults, then every valid entry of the record in order (the last of equal keys wins).
void lavm_read_settings(const void* data, LavmSettings* s);

// Double to int32 by truncation toward zero; NaN and values outside the int32 range give
// INT32_MIN, as the hardware conversion does, instead of undefined behaviour.
int lavm_truncate_int(double x);

// theta clamped to [-30, 30]; NaN stays NaN.
double lavm_clamp_theta(double theta);

// log(exp(-kappa) * I0(kappa)) at kappa = exp(theta).
double lavm_log_i0e(double theta);

// Acklam's rational approximation of the standard normal quantile, without refinement.
double qnorm_acklam(double g);

// Log-likelihood of angle y (not NaN) at linear predictor eta; `log_i0e` is lavm_log_i0e(theta).
double lavm_loglik(int link, double theta, double log_i0e, double y, double eta);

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
