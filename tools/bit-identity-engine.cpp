// The engine routine's side of the bit-identity harness: a small host that loads the library
// named by ORMATHIC_SO, drives commands 1 to 4 (and codes outside them) over a fixed grid of
// settings, hyperparameters, observations and linear predictors, and writes every answer as raw
// doubles, one file per command, into the directory given as its argument.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ormathic_host.h"

using namespace ormathic_host;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Fill value for output slots before each call, so any slot the routine leaves unwritten shows up
// in the files as this value rather than as an earlier call's result.
constexpr double kSentinel = -12345.5;

// Deterministic values without the standard library's distributions, whose output may differ
// between library versions.
struct SplitMix {
  unsigned long long s = 0x9e3779b97f4a7c15ULL;
  // Each call advances the state by a fixed step and mixes it; the top 53 bits, scaled by 2^-53,
  // give a double in [0, 1).
  double uniform() {
    unsigned long long z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
};

struct Writer {
  std::FILE* f;
  explicit Writer(const std::string& path) : f(std::fopen(path.c_str(), "wb")) {}
  ~Writer() {
    if (f != nullptr) std::fclose(f);
  }
  void put(double x) { std::fwrite(&x, sizeof x, 1, f); }
  void put(const std::vector<double>& v) {
    if (!v.empty()) std::fwrite(v.data(), sizeof(double), v.size(), f);
  }
  // A block is written as a null flag, then its value count, then the values, so a reader can
  // split the file into records of varying length.
  void put(const Block& b) {
    put(b.null ? 1.0 : 0.0);
    put(static_cast<double>(b.values.size()));
    put(b.values);
  }
};

// Builds a record with one single-valued entry for each of the six settings, in a fixed order; the
// commands below vary only the arguments they care about and hold the rest at ordinary values.
Record settings(double link, double prior, double u, double alpha, double init, double fixed) {
  Record r;
  r.add("lavm.link", {link})
      .add("lavm.prior", {prior})
      .add("lavm.u", {u})
      .add("lavm.alpha", {alpha})
      .add("lavm.initial.theta", {init})
      .add("lavm.fixed.theta", {fixed});
  return r;
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 when the library does not load; otherwise writes
// cmd1.bin to cmd4.bin into the given directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bit-identity-engine OUTDIR (library in ORMATHIC_SO)\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Library& lib = shared_library();
  if (!lib.ok()) {
    std::fprintf(stderr, "bit-identity-engine: %s\n", lib.error().c_str());
    return 1;
  }
  const CloglikeFn f = lib.routine();
  // One stream with a fixed seed feeds thetas, then eta, then ys, so each run sees the same grid;
  // reordering these draws changes every value after the move.
  SplitMix rng;

  const std::vector<double> links = {0, 1, 2, 3, -1, 1.7, kNaN};
  const std::vector<double> priors = {0, 1, 2, -3, 1.5};
  const std::vector<double> us = {-0.1, 0, 1e-6, 1e-5, 1.2e-5, 1e-3, 0.1, 0.5, 0.53, 0.7, 0.85,
                                  0.99, 0.999999, 1, 1.5, kNaN};
  const std::vector<double> alphas = {-0.5, 0, 1e-10, 0.01, 0.5, 0.9, 1 - 1e-12, 1, kNaN};
  std::vector<double> thetas = {kNaN, kInf, -kInf, 0, -0.0, 30, -30, 45, -1e9, 30.0000001,
                                11.512925, 11.5129250001, 11.512925464970229,
                                11.512925464970231, -9.210340371976185, -9.210340371976184,
                                2.9802e-8, 1e-300};
  // 400 random thetas in [-40, 40), then 601 evenly spaced ones from -30.0 to 30.0 in steps of
  // 0.1, after the 18 hand-picked cases.
  for (int i = 0; i < 400; ++i) thetas.push_back(-40.0 + 80.0 * rng.uniform());
  for (int i = -300; i <= 300; ++i) thetas.push_back(i / 10.0);

  {  // Command 1: records of every kind, including none and damaged ones.
    Writer w(dir + "/cmd1.bin");
    double th = 0.5;
    // Calls with no record and then with neither record nor theta, before the 5 x 6 grid of
    // initial and fixed values.
    w.put(call_initial(f, nullptr, &th));
    w.put(call_initial(f, nullptr, nullptr));
    for (double init : {6.0, 40.0, -2.0, kNaN, kInf}) {
      for (double fixed : {0.0, 1.0, 0.9, -1.0, kNaN, 3e9}) {
        Record r = settings(0, 0, 0.5, 0.5, init, fixed);
        w.put(call_initial(f, r.data(), &th));
      }
    }
    Record odd;
    // The odd record mixes raw entries, an empty one, a null entry, an upper-case key and a
    // two-valued key; it is then called again with its declared count set to zero.
    odd.add_raw("lavm.initial.theta", 0, {7.0}).add_raw("lavm.initial.theta", 1, {}).add_null_entry();
    odd.add("LAVM.INITIAL.THETA", {8.0}).add("lavm.initial.theta", {9.0, 10.0});
    w.put(call_initial(f, odd.data(), &th));
    odd.declare_count(0);
    w.put(call_initial(f, odd.data(), &th));
  }

  {  // Command 2: every prior setting at every theta.
    Writer w(dir + "/cmd2.bin");
    for (double prior : priors) {
      for (double u : us) {
        for (double alpha : alphas) {
          Record r = settings(0, prior, u, alpha, 6, 0);
          DataRecord* rec = r.data();
          for (double t : thetas) {
            // A fresh copy of theta for each call, so a write through the pointer cannot reach the
            // next call.
            double th = t;
            // 5 priors x 16 u x 9 alpha x 1019 thetas, one block per call.
            w.put(call_log_prior(f, rec, &th));
          }
        }
      }
    }
    Record fixed = settings(0, 1, 0.5, 0.5, 2, 1);
    double th = 1.0;
    w.put(call_log_prior(f, fixed.data(), &th));
    Record plain = settings(0, 0, 0.5, 0.5, 6, 0);
    w.put(call_log_prior(f, plain.data(), nullptr));
    w.put(call_log_prior(f, nullptr, &th));
  }

  std::vector<double> eta = {0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 1e154, -1e155, 1e-300,
                             37, -37, 40, -40, 745, -745};
  for (int i = 0; i < 250; ++i) eta.push_back(-20.0 + 40.0 * rng.uniform());
  // (u - 0.5) * 2^i for i from 0 to 49 spreads the predictor over magnitudes up to about 2^48.
  for (int i = 0; i < 50; ++i) eta.push_back(std::ldexp(rng.uniform() - 0.5, i));
  std::vector<double> ys = {kNaN, kInf, -kInf, 0, -0.0, 3.141592653589793, -3.141592653589793,
                            3.141592653588793, -3.141592653588793, 3.2, -3.2, 3.1415926535,
                            -3.1415926535, 1e-300, 10};
  for (int i = 0; i < 50; ++i) ys.push_back(-3.2 + 6.4 * rng.uniform());
  // g = (y + pi)/(2 pi) at and around the breakpoints of the normal quantile.
  for (double g : {0.02425, 0.97575}) {
    // Inverts g = (y + pi)/(2 pi); for g = 0.02425, y = 0.02425 * 6.2832 - 3.1416, about -2.9892,
    // and its two neighbouring doubles are added too.
    const double y = g * 6.283185307179586 - 3.141592653589793;
    ys.push_back(std::nextafter(y, -kInf));
    ys.push_back(y);
    ys.push_back(std::nextafter(y, kInf));
  }
  std::vector<double> thetas3 = {kNaN, kInf, -kInf, 0, 30, -30, 45, -1e9, 11.512925,
                                 11.5129250001, 11.5129, 11.51293, -9.2, 2, -2, 6};

  {  // Command 3: every link at every theta, observation and predictor value.
    Writer w(dir + "/cmd3.bin");
    std::vector<double> out;
    for (double link : links) {
      Record r = settings(link, 0, 0.5, 0.5, 6, 0);
      DataRecord* rec = r.data();
      for (double t : thetas3) {
        for (double y : ys) {
          double th = t;
          out.assign(eta.size(), kSentinel);
          // Each call writes 1.0 or 0.0 for a non-null or null return, then the whole output
          // array.
          w.put(call_into(f, kCmdLogLik, rec, &th, y, eta, &out) == nullptr ? 0.0 : 1.0);
          w.put(out);
        }
      }
    }
    // Held theta, absent theta, no record, no predictor values.
    Record fixed = settings(1, 0, 0.5, 0.5, 40, 1);
    for (double y : {0.5, kNaN}) {
      out.assign(eta.size(), kSentinel);
      call_into(f, kCmdLogLik, fixed.data(), nullptr, y, eta, &out);
      w.put(out);
      out.assign(eta.size(), kSentinel);
      call_into(f, kCmdLogLik, nullptr, nullptr, y, eta, &out);
      w.put(out);
      double th = 0.0;
      out.assign(eta.size(), kSentinel);
      call_into(f, kCmdLogLik, nullptr, &th, y, eta, &out);
      w.put(out);
    }
    double th = 0.0;
    out.assign(3, kSentinel);
    // Raw calls: a null observation, then null predictors, each with n = 3 and a fresh sentinel
    // array.
    w.put(f(kCmdLogLik, &th, nullptr, nullptr, nullptr, 3, eta.data(), out.data()) == nullptr);
    w.put(out);
    out.assign(3, kSentinel);
    double y = 0.5;
    w.put(f(kCmdLogLik, &th, nullptr, nullptr, &y, 3, nullptr, out.data()) == nullptr);
    w.put(out);
    out.assign(3, kSentinel);
    w.put(f(kCmdLogLik, &th, nullptr, nullptr, &y, 0, eta.data(), out.data()) == nullptr);
    // n = 0 and n = -2 share one output array, written once after both calls.
    w.put(f(kCmdLogLik, &th, nullptr, nullptr, &y, -2, eta.data(), out.data()) == nullptr);
    w.put(out);
  }

  {  // Command 4 and codes the routine does not know.
    Writer w(dir + "/cmd4.bin");
    std::vector<double> out;
    double th = 0.0;
    // Code 4 and four other codes, including 0 and the largest unsigned value, each with n of 0, 1
    // and 5, all within the five-slot output.
    for (unsigned int cmd : {4u, 0u, 5u, 100u, 4294967295u}) {
      for (int n : {0, 1, 5}) {
        out.assign(5, kSentinel);
        double y = 0.5;
        w.put(f(cmd, &th, nullptr, nullptr, &y, n, eta.data(), out.data()) == nullptr);
        w.put(out);
      }
    }
    out.assign(5, kSentinel);
    // Command 4 with every pointer null except the output.
    w.put(f(4u, nullptr, nullptr, nullptr, nullptr, 5, nullptr, out.data()) == nullptr);
    w.put(out);
  }
  return 0;
}
