// The double-double functions of src/extended.h against mpmath (host/data/extended_refs.tsv,
// written by gen_extended_refs.py), forced on here whatever long double the machine has: they
// must reach well beyond the 64 bits of the x87 path they stand in for.
#define ORMATHIC_FORCE_DOUBLE_DOUBLE 1
#include "extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace ext = ormathic::extended;

// Error of a double-double against the exact value given as ref_hi + ref_lo.
double error_of(ext::Ext got, double ref_hi, double ref_lo) {
  return (got.hi - ref_hi) + (got.lo - ref_lo);
}

TEST(DoubleDouble, FunctionsAgainstHighPrecisionReferences) {
  std::ifstream in(std::string(ORMATHIC_HOST_DATA_DIR) + "/extended_refs.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("function", 0) == 0) continue;
    std::istringstream fields(line);
    std::string f, a_text, hi_text, lo_text;
    fields >> f >> a_text >> hi_text >> lo_text;
    const double a = std::strtod(a_text.c_str(), nullptr);
    const double hi = std::strtod(hi_text.c_str(), nullptr);
    const double lo = std::strtod(lo_text.c_str(), nullptr);
    ++rows;
    if (f == "exp") {
      // The final exponential rounds to double: the nearest double, or its neighbour when the
      // exact value lies within 2^-100 of the midpoint between them.
      const double got = ext::ext_exp_to_double(ext::Ext(a));
      EXPECT_LE(std::fabs(got - hi), std::fabs(std::nextafter(hi, 0.0) - hi)) << "exp(" << a << ")";
      continue;
    }
    ext::Ext got;
    // Relative 2^-100 (106 bits are carried; the reductions cost a few); log Gamma absolute
    // 1e-24: its Stirling series stops at a term of up to 3e-25 (x87's lgammal: about 1e-17).
    double tol = std::ldexp(std::fabs(hi), -100);
    if (f == "log") {
      got = ext::ext_log(ext::Ext(a));
    } else if (f == "log1p") {
      got = ext::ext_log1p(ext::Ext(a));
    } else if (f == "asinh") {
      got = ext::ext_asinh(ext::Ext(a));
    } else if (f == "hypot1") {
      got = ext::ext_hypot1(ext::Ext(a));
    } else if (f == "lgamma") {
      got = ext::ext_lgamma(ext::Ext(a));
      tol = 1e-24;
    } else {
      ADD_FAILURE() << "unknown function " << f;
      continue;
    }
    EXPECT_LE(std::fabs(error_of(got, hi, lo)), tol) << f << "(" << a_text << ")";
  }
  EXPECT_GT(rows, 50);
}

// Logarithms beyond the double range, as long double has them, saturate instead of becoming an
// infinity (which bessel_i reads as "no result").
TEST(DoubleDouble, ProductsBeyondTheDoubleRangeSaturate) {
  const ext::Ext big = ext::Ext(1.7976931348623157e308) * ext::Ext(-700.0);
  EXPECT_EQ(big.hi, -1.7976931348623157e308);
  const ext::Ext sum = big + ext::Ext(-1e300);
  EXPECT_TRUE(std::isfinite(sum.hi));
  EXPECT_EQ(ext::ext_exp_to_double(sum), 0.0);
}

}  // namespace
