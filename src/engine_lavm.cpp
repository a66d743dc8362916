// The engine routine for the lavm model: the settings read from the host's data record on every
// call, theta = log(kappa) chosen and clamped to [-30, 30], and the commands dispatched to the
// links (engine_links.cpp) and the hyperprior (engine_prior.cpp). Re-entrant: no state, no
// allocation except the blocks that commands 1 and 2 hand over.
#include "engine_lavm.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine_links.h"
#include "engine_prior.h"

namespace ormathic {

// These offsets pin the host record's layout as the routine reads it: name at 0, count at 8, then
// 12 unread bytes so that values starts at 24. A change to the structs in engine_lavm.h that moves
// a field fails the build instead of reading the wrong bytes.
static_assert(offsetof(EngineDoubleArray, name) == 0, "entry name at 0");
static_assert(offsetof(EngineDoubleArray, count) == 8, "entry count at 8");
static_assert(offsetof(EngineDoubleArray, values) == 24, "entry doubles at 24");
static_assert(offsetof(EngineDataRecord, n_doubles) == 24, "count of entries at 24");
static_assert(offsetof(EngineDataRecord, doubles) == 32, "entry array at 32");

namespace {

// This is the bound of lavm_clamp_theta. The links and the prior form exp(theta) only inside [-30,
// 30].
constexpr double kThetaMax = 30.0;

inline void fill(double* out, int n, double value) {
  for (int i = 0; i < n; ++i) out[i] = value;
}

// The block size depends on fixed_theta: one double {0} when theta is held fixed, otherwise {1,
// initial_theta}. The caller owns the block. Null is returned when malloc fails.
double* initial_values(const LavmSettings& s) {
  const bool fixed = s.fixed_theta != 0;
  double* block = static_cast<double*>(std::malloc((fixed ? 1 : 2) * sizeof(double)));
  if (block == nullptr) return nullptr;
  if (fixed) {
    block[0] = 0.0;
  } else {
    block[0] = 1.0;
    block[1] = s.initial_theta;
  }
  return block;
}

double* log_prior(const LavmSettings& s, const double* theta) {
  double* block = static_cast<double*>(std::malloc(sizeof(double)));
  if (block == nullptr) return nullptr;
  // The prior is 0 when theta is fixed or absent. Otherwise the theta is clamped before it is
  // scored, so a value of 40 is scored as 30.
  block[0] = (s.fixed_theta != 0 || theta == nullptr)
                 ? 0.0
                 : lavm_log_prior(lavm_clamp_theta(theta[0]), s.prior, s.u, s.alpha);
  return block;
}

void log_likelihood(const LavmSettings& s, const double* theta, const double* y, int n,
                    const double* eta, double* out) {
  if (out == nullptr) return;
  const bool fixed = s.fixed_theta != 0;
  const bool have_theta = fixed || theta != nullptr;
  // Without theta, an observation or predictor values the answer is "no information": zeros.
  if (!have_theta || y == nullptr || std::isnan(y[0]) || (n > 0 && eta == nullptr)) {
    fill(out, n, 0.0);
    return;
  }
  if (n <= 0) return;
  // A fixed theta comes from the settings, not from the theta argument. log I0e is computed once
  // here and shared by every eta value.
  const double th = lavm_clamp_theta(fixed ? s.initial_theta : theta[0]);
  lavm_loglik_all(s.link, th, lavm_log_i0e(th), y[0], eta, n, out);
}

}  // namespace

int lavm_truncate_int(double x) {
  // Both bounds are exclusive, so -2147483648.7 truncates to INT32_MIN and 2147483647.9 truncates
  // to INT32_MAX. NaN fails both comparisons and also gives INT32_MIN.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(x);
}

void lavm_read_settings(const void* data, LavmSettings* s) {
  // link, prior and fixed default to 0: the tangent-half-angle link, the kappa = infinity prior
  // and a free theta. Only values[0] of each entry is used.
  double link = 0.0;
  double prior = 0.0;
  double fixed = 0.0;
  s->u = 0.5;
  s->alpha = 0.5;
  s->initial_theta = 6.0;
  const EngineDataRecord* rec = static_cast<const EngineDataRecord*>(data);
  if (rec != nullptr && rec->n_doubles > 0 && rec->doubles != nullptr) {
    for (std::int32_t i = 0; i < rec->n_doubles; ++i) {
      const EngineDoubleArray* e = rec->doubles[i];
      if (e == nullptr || e->count <= 0 || e->values == nullptr || e->name == nullptr) continue;
      const double x = e->values[0];
      if (std::strcmp(e->name, "lavm.link") == 0) {
        link = x;
      } else if (std::strcmp(e->name, "lavm.prior") == 0) {
        prior = x;
      } else if (std::strcmp(e->name, "lavm.u") == 0) {
        s->u = x;
      } else if (std::strcmp(e->name, "lavm.alpha") == 0) {
        s->alpha = x;
      } else if (std::strcmp(e->name, "lavm.initial.theta") == 0) {
        s->initial_theta = x;
      } else if (std::strcmp(e->name, "lavm.fixed.theta") == 0) {
        fixed = x;
      }
    }
  }
  s->link = lavm_truncate_int(link);
  s->prior = lavm_truncate_int(prior);
  s->fixed_theta = lavm_truncate_int(fixed);
}

double lavm_clamp_theta(double theta) {
  if (theta > kThetaMax) return kThetaMax;
  // NaN fails both comparisons and is returned unchanged.
  return theta < -kThetaMax ? -kThetaMax : theta;
}

}  // namespace ormathic

using namespace ormathic;

extern "C" ORMAT_EXPORT double* Ormat_cloglike_lavm(unsigned int cmd, double* theta, void* data,
                                                    void* /* unused */, double* y, int n,
                                                    double* eta, double* out) {
  // Codes outside 1..4 are rejected before the data record is read, so they return null and write
  // nothing.
  if (cmd < static_cast<unsigned int>(LavmCommand::kInitialValues) ||
      cmd > static_cast<unsigned int>(LavmCommand::kUnsupported)) {
    return nullptr;
  }
  LavmSettings s;
  lavm_read_settings(data, &s);
  switch (static_cast<LavmCommand>(cmd)) {
    case LavmCommand::kInitialValues:
      return initial_values(s);
    case LavmCommand::kLogPrior:
      return log_prior(s, theta);
    case LavmCommand::kLogLikelihood:
      log_likelihood(s, theta, y, n, eta, out);
      return nullptr;
    case LavmCommand::kUnsupported:
      // The engine asked for something this model does not offer.
      if (out != nullptr) fill(out, n, std::numeric_limits<double>::quiet_NaN());
      return nullptr;
  }
  // The range check lets only the four enumerators reach the switch, and each case returns.
  return nullptr;
}
