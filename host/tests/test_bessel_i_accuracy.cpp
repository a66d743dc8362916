// bessel_i against the high-precision reference grid of the R tests (tests/testthat/ref), at the
// same tolerances, so that builds without R (cross-compiled, run under emulation) are held to the
// accuracy of the R build. Prints the largest error of each region.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BesselI = int (*)(double, double, int, double*);

struct Row {
  double x, nu;
  bool scaled;
  char region;
  double ref, ref_lo;  // ref rounded to double; ref_lo = exact/ref - 1
};

std::vector<Row> read_grid(const std::string& path) {
  std::vector<Row> rows;
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {  // x nu scaled region source log_ref ref ref_lo
      header = false;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 8) continue;
    rows.push_back({std::strtod(f[0].c_str(), nullptr), std::strtod(f[1].c_str(), nullptr),
                    f[2] == "1", f[3][0], std::strtod(f[6].c_str(), nullptr),
                    std::strtod(f[7].c_str(), nullptr)});
  }
  return rows;
}

TEST(BesselIAccuracy, EveryRegionWithinItsToleranceOnTheReferenceGrid) {
  const char* so = std::getenv("ORMATHIC_SO");
  ASSERT_NE(so, nullptr) << "set ORMATHIC_SO to a library exporting bessel_i";
  void* lib = dlopen(so, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto fn = reinterpret_cast<BesselI>(dlsym(lib, "bessel_i"));
  ASSERT_NE(fn, nullptr);

  const std::vector<Row> rows =
      read_grid(std::string(ORMATHIC_HOST_DATA_DIR) + "/../../tests/testthat/ref/bessel_i.tsv");
  ASSERT_GT(rows.size(), 1000u);

  constexpr double kEpsilon = 0x1p-52;
  std::map<char, double> worst_rel, worst_ratio;
  int checked = 0;
  for (const Row& r : rows) {
    double got = NAN;
    const int code = fn(r.x, r.nu, r.scaled ? 1 : 0, &got);
    // The R test expects no warning: neither code 4 (no convergence) nor 5 (accuracy).
    EXPECT_TRUE(code == 0 || code == 2 || code == 3) << r.x << " " << r.nu << " code " << code;
    // The tolerances of tests/testthat/test-bessel.R, with their reasons there: the series and
    // Debye sums reach a few ulps, the unscaled Debye exponent adds nu ulps of the 2^-60 scale,
    // and the continued fraction and recurrence lose with x / (nu + 1).
    double tol;
    if (r.region == 'A') {
      tol = 2e-15;
    } else if (r.region == 'B') {
      tol = 2.5e-15 + ((!r.scaled && r.x < r.nu) ? r.nu * 0x1p-60 : 0.0);
    } else {
      tol = kEpsilon * (32 + std::pow(r.x / (r.nu + 1), 1.5));
    }
    if (std::isinf(r.ref)) {
      EXPECT_EQ(got, r.ref) << r.x << " " << r.nu;
    } else if (r.ref >= DBL_MIN) {
      const double rel = std::fabs((got - r.ref) / r.ref - r.ref_lo);
      EXPECT_LE(rel, tol) << "x=" << r.x << " nu=" << r.nu << " scaled=" << r.scaled;
      worst_rel[r.region] = std::max(worst_rel[r.region], rel);
      worst_ratio[r.region] = std::max(worst_ratio[r.region], rel / tol);
      ++checked;
    } else {
      EXPECT_LE(std::fabs(got - r.ref), 0x1p-1074 + tol * r.ref) << r.x << " " << r.nu;
    }
  }
  for (const auto& w : worst_rel) {
    std::printf("bessel_i region %c: largest relative error %.3g (%.2f of its tolerance)\n",
                w.first, w.second, worst_ratio[w.first]);
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
