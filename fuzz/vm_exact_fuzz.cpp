// The exact von Mises and lavm distribution functions and quantiles (src/vm_exact.cpp) with
// extreme arguments: any angle, location, concentration up to the largest double, probability
// or log probability, either tail, with and without the table of that concentration. Besides
// memory safety and termination: probabilities lie in [0, 1] (log ones in [-inf, 0]), NaN comes
// only from NaN or invalid arguments, the two tails are complements, and a quantile lies on the
// circle around its location.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "../src/vm_exact.h"
#include "fuzz_values.h"

namespace {

struct Table {
  std::vector<std::unique_ptr<std::vector<double>>> store;
  ormathic::VmTable view;
};

double* take(void* ctx, std::size_t n) {
  auto* store = static_cast<std::vector<std::unique_ptr<std::vector<double>>>*>(ctx);
  store->push_back(std::make_unique<std::vector<double>>(n));
  return store->back()->data();
}

// Tables of a few concentrations, built once (a build costs about a millisecond).
const ormathic::VmTable* table_of(int which) {
  static const double kKappas[] = {0.0, 1e-300, 0.7, 3.0, 163.7, 2.9e3, 1e6, 9.99e9, 1e15, 1.79e308};
  static std::map<int, std::unique_ptr<Table>> cache;
  auto& t = cache[which];
  if (!t) {
    t = std::make_unique<Table>();
    const ormathic::Scratch sc{&t->store, take};
    const ormathic::VmTableBuilt b = ormathic::vm_table_build(kKappas[which], which % 2 == 1, sc);
    t->view.angle = b.angle;
    t->view.logit = b.logit;
    t->view.m = b.m;
    t->view.nodes.data = b.node_data;
    t->view.nodes.guide = b.guide;
    t->view.nodes.n = b.n;
    t->view.nodes.nguide = b.nguide;
    if (b.n > 0) ormathic::vm_nodes_index(&t->view.nodes);
  }
  return &t->view;
}

double table_kappa(int which) {
  static const double kKappas[] = {0.0, 1e-300, 0.7, 3.0, 163.7, 2.9e3, 1e6, 9.99e9, 1e15, 1.79e308};
  return kKappas[which];
}

[[noreturn]] void fail(const char* what, double x, double mu, double kappa, double r) {
  std::fprintf(stderr, "%s: x = %.17g mu = %.17g kappa = %.17g -> %.17g\n", what, x, mu, kappa, r);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool with_table = in.ConsumeBool();
  const int which = in.ConsumeIntegralInRange<int>(0, 9);
  const double kappa = with_table ? table_kappa(which) : fuzz::take_double(in);
  const ormathic::VmTable* tab = with_table ? table_of(which) : nullptr;
  const double x = fuzz::take_double(in);
  const double mu = fuzz::take_double(in);
  const bool lavm = in.ConsumeBool();
  const bool wrap = in.ConsumeBool();
  const bool give_log = in.ConsumeBool();
  const bool valid_kappa = kappa >= 0 && !std::isinf(kappa);
  const double li = valid_kappa ? ormathic::vm_log_i0e(kappa) : 0.0;

  const double lo = ormathic::vm_law_cdf(x, mu, kappa, li, tab, lavm, wrap, true, give_log);
  const double up = ormathic::vm_law_cdf(x, mu, kappa, li, tab, lavm, wrap, false, give_log);
  // NaN is the answer where theta - mu is not finite with wrapping (nothing to reduce), and for
  // an infinite lavm angle; mu enters finite, as R's checks pass it
  const bool defined = valid_kappa && !std::isnan(x) && !std::isnan(mu) && !std::isinf(mu) &&
                       !(std::isinf(x) && (lavm || wrap)) && !(!lavm && wrap && std::isinf(x - mu));
  for (const double r : {lo, up}) {
    if (defined && std::isnan(r)) fail("NaN from valid arguments", x, mu, kappa, r);
    if (!std::isnan(r) && (give_log ? r > 0 : (r < 0 || r > 1))) fail("not a probability", x, mu, kappa, r);
  }
  if (defined && std::fabs(mu) < 1e6) {
    const double sum = give_log ? std::exp(lo) + std::exp(up) : lo + up;
    if (std::fabs(sum - 1) > 1e-12) fail("tails do not add to 1", x, mu, kappa, sum);
  }

  const double p = fuzz::take_double(in);
  const bool lower = in.ConsumeBool();
  const double q = ormathic::vm_law_quantile(p, mu, kappa, li, tab, lavm, lower, give_log);
  const bool p_ok = give_log ? p <= 0 : (p >= 0 && p <= 1);
  if (valid_kappa && p_ok && !std::isnan(mu) && !std::isinf(mu)) {
    if (std::isnan(q)) fail("NaN quantile from valid arguments", p, mu, kappa, q);
    const double centre = lavm ? 0 : mu;
    const double slack = 4e-16 * (std::fabs(mu) + 4);
    if (std::fabs(q - centre) > 3.141592653589793 + slack) fail("quantile off the circle", p, mu, kappa, q);
  }
  return 0;
}
