// The engine routine for the lavm model: its calling sequence, the command codes, the host's data
// record as the routine reads it and the settings taken from it. The commands' numerics live in
// engine_links.h (log-likelihood) and engine_prior.h (prior of theta). Free of R, so that a host
// program (and the native tests) can compile the engine's sources directly.
#ifndef ORMATHIC_ENGINE_LAVM_H
#define ORMATHIC_ENGINE_LAVM_H

#include <cstdint>

#include "export.h"

extern "C" {

// `cmd` is one of the LavmCommand codes below. Blocks returned by commands 1 and 2 come from
// malloc and belong to the caller. `data` is the host's
// data record (may be null); the fourth argument is the host's and is never read.
ORMAT_EXPORT double* Ormat_cloglike_lavm(unsigned int cmd, double* theta, void* data, void* unused,
                                         double* y, int n, double* eta, double* out);

}  // extern "C"

namespace ormathic {

// The command codes of Ormat_cloglike_lavm; every other code is answered with null and nothing
// written.
enum class LavmCommand : unsigned int {
  kInitialValues = 1,  // malloc'd {1, initial theta}, or {0} while theta is held fixed
  kLogPrior = 2,       // malloc'd {log prior density of theta}
  kLogLikelihood = 3,  // out[i] = log-likelihood of y at eta[i]
  kUnsupported = 4,    // out[i] = NaN
};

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

}  // namespace ormathic

#endif
