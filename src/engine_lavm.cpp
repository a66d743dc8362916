// The engine routine for the lavm model: settings from the host's data record, theta = log(kappa)
// clamped to [-30, 30], the log-likelihood of one angle under three links and the prior of theta.
// Re-entrant: no state, no allocation except the blocks that commands 1 and 2 hand over.
#include "engine_lavm.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "acklam_coefs.h"
#include "numerics.h"
#include "vm_distance.h"

namespace ormathic {

static_assert(offsetof(EngineDoubleArray, name) == 0, "entry name at 0");
static_assert(offsetof(EngineDoubleArray, count) == 8, "entry count at 8");
static_assert(offsetof(EngineDoubleArray, values) == 24, "entry doubles at 24");
static_assert(offsetof(EngineDataRecord, n_doubles) == 24, "count of entries at 24");
static_assert(offsetof(EngineDataRecord, doubles) == 32, "entry array at 32");

namespace {

constexpr double kThetaMax = 30.0;
constexpr double kYMax = 3.141592653588793;       // pi - 1e-12: tan(y/2) stays finite
constexpr double kTanYMax = 1999577358807.155;    // tan((pi - 1e-12)/2)
// Above this theta L is its two-term expansion -log(2*pi*kappa)/2 + 1/(8 kappa); the next term,
// 1/(16 kappa^2), is below 7e-12 there.
constexpr double kThetaLogI0Asymptotic = 11.512925;
constexpr double kSqrtHalf = 0.7071067811865476;  // 1/sqrt(2)
constexpr double kAcklamLow = 0.02425;
constexpr double kAcklamHigh = 0.97575;

// Rate of the prior with base kappa = 0: below this u the distance is u itself (A ~ kappa/2 and
// d ~ kappa/2 for small kappa), which also spares the Newton solve its cancelling start.
constexpr double kRateSmallU = 1e-05;
constexpr int kNewtonSteps = 7;
constexpr double kNewtonTol = 1e-08;
constexpr double kDistSqFloor = 1e-16;

// What the links need of the observation y alone, computed once per call rather than once per
// linear-predictor value.
struct Observation {
  double t;         // link 0: tan(y/2), y held inside +-(pi - 1e-12)
  double log1p_tt;  // link 0: log1p(t^2)
  double log_odds;  // link 1: log(g/h), g = (y + pi)/(2 pi), h = 1 - g
  double log_hg;    // link 1: log(h*g)
  double z;         // probit: the normal quantile of g
};

inline Observation observe(int link, double y) {
  Observation o{};
  if (link == 0) {
    o.t = y > kYMax ? kTanYMax : std::tan(0.5 * std::fmax(y, -kYMax));
    o.log1p_tt = std::log1p(o.t * o.t);
  } else {
    const double g = (y + kPi) / kTwoPi;
    if (link == 1) {
      const double h = 1.0 - g;
      o.log_odds = std::log(g / h);
      o.log_hg = std::log(h * g);
    } else {
      o.z = qnorm_acklam(g);
    }
  }
  return o;
}

// Link 0: phi = 2*atan(t - eta) with t = tan(y/2), scored with sin^2(phi/2) = m/(1 + m).
inline double loglik_tan_half(double theta, double log_i0e, const Observation& o, double eta) {
  const double s = o.t - eta;
  const double m = s * s;
  double v;
  double log1p_m;
  if (std::isinf(m)) {
    // s*s overflows only for |eta| beyond 1e154; there m/(1 + m) is 1 to the last bit and
    // log1p(m) is 2*log|s|, where the plain formula would give inf - inf.
    v = -2.0 * std::exp(theta) - kLog2Pi;
    log1p_m = 2.0 * std::log(std::fabs(s));
  } else {
    log1p_m = std::log1p(m);
    v = m > 0.0 ? -2.0 * std::exp(std::log(m) + theta - log1p_m) - kLog2Pi : -kLog2Pi;
  }
  return v - log_i0e + o.log1p_tt - log1p_m;
}

// -2*kappa*sin^2(phi/2) - log(2*pi) for phi = 2*pi*p - pi, on the log scale so that kappa = exp(30)
// is never formed on its own.
inline double scaled_vm_term(double theta, double p) {
  const double sn = std::sin((kTwoPi * p - kPi) * 0.5);
  return -2.0 * std::exp(std::log(sn * sn) + theta) - kLog2Pi;
}

// Link 1: the position g of y on the circle moved by eta on the logit scale.
inline double loglik_logit(double theta, double log_i0e, const Observation& o, double eta) {
  const double w = o.log_odds - eta;
  const double p = 1.0 / (1.0 + std::exp(-w));
  const double v = scaled_vm_term(theta, p);
  double log_jac = std::log((1.0 - p) * p);
  if (p == 1.0 || p == 0.0) {
    // p has rounded to an end (|w| > 37 or so): log(p(1 - p)) = -|w| - 2*log1p(exp(-|w|)),
    // which stays finite where the product has lost everything.
    log_jac = -std::fabs(w) - 2.0 * std::log1p(std::exp(-std::fabs(w)));
  }
  return v - log_i0e + log_jac - o.log_hg;
}

// Probit link: g moved by eta on the normal scale; the Jacobian is the ratio of normal densities.
inline double loglik_probit(double theta, double log_i0e, const Observation& o, double eta) {
  const double z = o.z;
  const double p = (std::erf(kSqrtHalf * (z - eta)) + 1.0) * 0.5;
  const double v = scaled_vm_term(theta, p);
  return 0.5 * (z * z - (z - eta) * (z - eta)) + (v - log_i0e);
}

inline void fill(double* out, int n, double value) {
  for (int i = 0; i < n; ++i) out[i] = value;
}

}  // namespace

int lavm_truncate_int(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(x);
}

void lavm_read_settings(const void* data, LavmSettings* s) {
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
  return theta < -kThetaMax ? -kThetaMax : theta;
}

double lavm_log_i0e(double theta) {
  if (theta > kThetaLogI0Asymptotic) return -0.5 * (theta + kLog2Pi) + 0.125 * std::exp(-theta);
  return std::log(bessel_i0e(std::exp(theta)));
}

double qnorm_acklam(double g) {
  using namespace acklam;
  if (g <= 0.0) return -std::numeric_limits<double>::infinity();
  if (g >= 1.0) return std::numeric_limits<double>::infinity();
  if (g < kAcklamLow) {
    const double q = std::sqrt(-2.0 * std::log(g));
    return (((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) /
           ((((d1 * q + d2) * q + d3) * q + d4) * q + 1.0);
  }
  if (g > kAcklamHigh) {
    const double q = std::sqrt(-2.0 * std::log(1.0 - g));
    return -(((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) /
           ((((d1 * q + d2) * q + d3) * q + d4) * q + 1.0);
  }
  const double q = g - 0.5;
  const double r = q * q;
  return (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) * q /
         (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1.0);
}

namespace {

// out[i] for every eta[i], the link chosen once for the whole loop.
void loglik_all(int link, double theta, double log_i0e, double y, const double* eta, int n,
                double* out) {
  const Observation o = observe(link, y);
  if (link == 0) {
    for (int i = 0; i < n; ++i) out[i] = loglik_tan_half(theta, log_i0e, o, eta[i]);
  } else if (link == 1) {
    for (int i = 0; i < n; ++i) out[i] = loglik_logit(theta, log_i0e, o, eta[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = loglik_probit(theta, log_i0e, o, eta[i]);
  }
}

}  // namespace

double lavm_loglik(int link, double theta, double log_i0e, double y, double eta) {
  double out;
  loglik_all(link, theta, log_i0e, y, &eta, 1, &out);
  return out;
}

double mean_resultant(double k) { return bessel_i1e(k) / bessel_i0e(k); }

double a1inv_newton(double u) {
  double k;
  if (u < 0.53) {
    k = u * u * u + 2.0 * u + 5.0 * std::pow(u, 5.0) / 6.0;
  } else if (u < 0.85) {
    k = 1.39 * u - 0.4 + 0.43 / (1.0 - u);
  } else {
    k = 1.0 / (2.0 * (1.0 - u));
  }
  for (int i = 0; i < kNewtonSteps; ++i) {
    const double a = mean_resultant(k);
    if (std::fabs(a - u) < kNewtonTol) break;
    k = k - (a - u) / (1.0 - a * a - a / k);
  }
  return k;
}

double lavm_prior_rate(int selector, double u, double alpha) {
  if (selector != 1) return -std::log(1.0 - alpha) / std::sqrt(1.0 - u);
  double d_u;
  if (u <= kRateSmallU) {
    d_u = u;
  } else if (!(u < 1.0)) {
    // No concentration has A = u here; an infinite distance makes lambda 0 (or NaN for NaN u),
    // which the caller turns into NaN, instead of a Newton run from a meaningless start whose
    // NaN the floor below would hide.
    d_u = u >= 1.0 ? std::numeric_limits<double>::infinity() : u;
  } else {
    const double k = a1inv_newton(u);
    // u*k - log I0(k), stationary in k at the solution: the Newton tolerance leaves no trace.
    d_u = std::sqrt(std::fmax(u * k - k - std::log(bessel_i0e(std::fabs(k))), kDistSqFloor));
  }
  return -std::log(alpha) / d_u;
}

double lavm_log_prior(double theta, int selector, double u, double alpha) {
  const double lambda = lavm_prior_rate(selector, u, alpha);
  if (std::isnan(theta)) return theta;
  if (!(lambda > 0.0 && lambda < std::numeric_limits<double>::infinity())) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (selector == 1 && theta < kLogKappaSmall) {
    return pc_vm0_logdens_small(std::exp(theta), theta, lambda) + theta;
  }
  double d;
  double log_dp;
  if (selector == 1) {
    pc_vm0_dist(theta, &d, &log_dp);
  } else {
    pc_vminf_dist(theta, &d, &log_dp);
  }
  return std::log(lambda) - lambda * d + log_dp + theta;
}

}  // namespace ormathic

using namespace ormathic;

extern "C" ORMAT_EXPORT double* Ormat_cloglike_lavm(unsigned int cmd, double* theta, void* data,
                                                    void* /* unused */, double* y, int n,
                                                    double* eta, double* out) {
  if (cmd < 1 || cmd > 4) return nullptr;
  LavmSettings s;
  lavm_read_settings(data, &s);
  const bool fixed = s.fixed_theta != 0;
  switch (cmd) {
    case 1: {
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
    case 2: {
      double* block = static_cast<double*>(std::malloc(sizeof(double)));
      if (block == nullptr) return nullptr;
      block[0] = (fixed || theta == nullptr)
                     ? 0.0
                     : lavm_log_prior(lavm_clamp_theta(theta[0]), s.prior, s.u, s.alpha);
      return block;
    }
    case 3: {
      if (out == nullptr) return nullptr;
      const bool have_theta = fixed || theta != nullptr;
      // Without theta, an observation or predictor values the answer is "no information": zeros.
      if (!have_theta || y == nullptr || std::isnan(y[0]) || (n > 0 && eta == nullptr)) {
        fill(out, n, 0.0);
        return nullptr;
      }
      if (n <= 0) return nullptr;
      const double th = lavm_clamp_theta(fixed ? s.initial_theta : theta[0]);
      const double log_i0e = lavm_log_i0e(th);
      loglik_all(s.link, th, log_i0e, y[0], eta, n, out);
      return nullptr;
    }
    default:  // 4: the engine asked for something this model does not offer
      if (out != nullptr) fill(out, n, std::numeric_limits<double>::quiet_NaN());
      return nullptr;
  }
}
