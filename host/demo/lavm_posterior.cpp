// The demo's fitting engine in miniature: loads the package library as an engine does (dlopen,
// dlsym by name), describes the model through a data record of "lavm.*" settings, and finds the
// posterior mode of kappa for a set of angles with the linear predictor fixed at eta.
//
// Usage: lavm_posterior LIBRARY ANGLES_FILE ETA [GRID_POINTS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ormathic_host.h"

using namespace ormathic_host;

namespace {

constexpr double kThetaLow = -3.0;  // kappa from about 0.05 ...
constexpr double kThetaHigh = 5.0;  // ... to about 150

// Log posterior of theta = log(kappa), up to a constant: the log-likelihood of every angle at
// the one linear-predictor value, plus the log prior of theta.
double log_posterior(CloglikeFn f, DataRecord* record, double theta, double eta,
                     const std::vector<double>& angles) {
  double sum = 0.0;
  std::vector<double> out(1);
  const std::vector<double> etas{eta};
  for (double y : angles) {
    call_into(f, kCmdLogLik, record, &theta, y, etas, &out);
    sum += out[0];
  }
  const Block prior = call_log_prior(f, record, &theta);
  return prior.null ? NAN : sum + prior.values[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBRARY ANGLES_FILE ETA [GRID_POINTS]\n", argv[0]);
    return 2;
  }
  const double eta = std::atof(argv[3]);
  const int grid = argc > 4 ? std::atoi(argv[4]) : 401;
  if (grid < 3) {
    std::fprintf(stderr, "GRID_POINTS must be at least 3\n");
    return 2;
  }

  std::vector<double> angles;
  std::ifstream in(argv[2]);
  for (double y; in >> y;) angles.push_back(y);
  if (angles.empty()) {
    std::fprintf(stderr, "no angles read from %s\n", argv[2]);
    return 1;
  }

  Library lib(argv[1]);
  if (!lib.ok()) {
    std::fprintf(stderr, "cannot load the engine routine: %s\n", lib.error().c_str());
    return 1;
  }
  Record settings{{"lavm.link", {0}},  {"lavm.prior", {0}},          {"lavm.u", {0.5}},
                  {"lavm.alpha", {0.5}}, {"lavm.initial.theta", {1}}, {"lavm.fixed.theta", {0}}};
  DataRecord* record = settings.data();

  const Block initial = call_initial(lib.routine(), record);
  std::printf("engine: %s loaded from %s\n", kRoutineName, lib.path().c_str());
  if (!initial.null && initial.values.size() == 2) {
    std::printf("engine: %g hyperparameter, initial theta %g\n", initial.values[0],
                initial.values[1]);
  }

  // A grid over theta, then a parabola through the best point and its neighbours.
  const double step = (kThetaHigh - kThetaLow) / (grid - 1);
  int best = 0;
  std::vector<double> lp(grid);
  for (int i = 0; i < grid; ++i) {
    lp[i] = log_posterior(lib.routine(), record, kThetaLow + i * step, eta, angles);
    if (lp[i] > lp[best]) best = i;
  }
  double theta_mode = kThetaLow + best * step;
  if (best > 0 && best < grid - 1) {
    const double a = lp[best - 1], b = lp[best], c = lp[best + 1];
    const double denom = a - 2.0 * b + c;
    if (denom < 0.0) theta_mode += 0.5 * step * (a - c) / denom;
  }
  std::printf("observations: %zu, eta = %g, theta grid of %d points on [%g, %g]\n", angles.size(),
              eta, grid, kThetaLow, kThetaHigh);
  std::printf("posterior mode of theta: %.5f\n", theta_mode);
  std::printf("posterior mode of kappa: %.5f\n", std::exp(theta_mode));
  return 0;
}
