// bessel_i on arbitrary (x, nu, flag): it must return, and the result code must agree with the
// value it leaves: 0 and 5 a finite positive value (the one exact zero being I_nu(0) for nu > 0),
// 2 zero, 3 +Inf, 1 and 4 NaN; code 1 exactly for the invalid arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "../src/bessel_i.h"
#include "fuzz_values.h"

namespace {

[[noreturn]] void fail(const char* what, double x, double nu, int flag, int rc, double v) {
  std::fprintf(stderr, "bessel_i(%a, %a, %d) = %d, %a (%.17g): %s\n", x, nu, flag, rc, v, v, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const double x = fuzz::take_double(in);
  const double nu = fuzz::take_double(in);
  const int flag = in.ConsumeBool() ? 0 : in.ConsumeIntegral<int>();

  if (bessel_i(x, nu, flag, nullptr) != 1) fail("null out not refused", x, nu, flag, -1, 0.0);

  double v = 12345.0;  // the routine must overwrite it in every case
  const int rc = bessel_i(x, nu, flag, &v);
  const bool invalid = !std::isfinite(x) || !std::isfinite(nu) || x < 0 || nu < 0;
  if (invalid != (rc == 1)) fail("code 1 iff invalid argument", x, nu, flag, rc, v);
  switch (rc) {
    case 0:
    case 5:
      if (x == 0 && rc == 0) {
        if (v != (nu == 0 ? 1.0 : 0.0)) fail("I_nu(0) is not 1 or 0", x, nu, flag, rc, v);
      } else if (!(std::isfinite(v) && v > 0)) {
        fail("success without a finite positive value", x, nu, flag, rc, v);
      }
      break;
    case 2:
      if (v != 0) fail("underflow code without zero", x, nu, flag, rc, v);
      break;
    case 3:
      if (!(std::isinf(v) && v > 0)) fail("overflow code without +Inf", x, nu, flag, rc, v);
      break;
    case 1:
    case 4:
      if (!std::isnan(v)) fail("failure code without NaN", x, nu, flag, rc, v);
      break;
    default:
      fail("unknown result code", x, nu, flag, rc, v);
  }
  // The scaled value never exceeds the unscaled one (exp(-x) <= 1 for x >= 0), and only the
  // unscaled form can overflow or lose accuracy to a huge exponent.
  if (!invalid && (rc == 0 || rc == 5)) {
    double other = 0.0;
    const int rc_other = bessel_i(x, nu, flag ? 0 : 1, &other);
    const double scaled = flag ? v : other;
    const double unscaled = flag ? other : v;
    const bool both_ok = (rc_other == 0 || rc_other == 5);
    if (both_ok && scaled > unscaled * (1 + 1e-12)) fail("scaled above unscaled", x, nu, flag, rc, v);
    if (flag && rc_other == 2) fail("unscaled underflows where scaled does not", x, nu, flag, rc, v);
  }
  return 0;
}
