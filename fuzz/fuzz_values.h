// Turning fuzzer bytes into doubles that reach the interesting places: raw bit patterns find
// what nobody thought of, but almost never hit a region boundary or a small integer order, so
// part of the values come from a table of edges and from scaled and half-integer values.
#ifndef ORMATHIC_FUZZ_VALUES_H
#define ORMATHIC_FUZZ_VALUES_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fuzz {

inline double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

inline double take_double(FuzzedDataProvider& in, bool allow_raw = true) {
  static const double kEdges[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 10.0, 200.0, 800.0, 1e8,
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      DBL_MIN, -DBL_MIN, std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX,
      DBL_EPSILON, 1e-300, 1e300,
      3.141592653589793, -3.141592653589793, 3.141592653588793, 3.2, -3.2,
      3.1622776601683795, 287.35028436719944, 11.512925, 30.0, -30.0, 45.0, -1e9,
      6.627434193491817e7, 2147483647.0, 2147483648.0, -2147483649.0,
      from_bits(0x7ff4000000000001ULL),                    // signalling NaN
      from_bits(0x7ff00000000007a2ULL),                    // R's NA_real_
  };
  constexpr std::size_t kNumEdges = sizeof kEdges / sizeof kEdges[0];
  switch (in.ConsumeIntegralInRange<int>(allow_raw ? 0 : 1, 4)) {
    case 0:
      return from_bits(in.ConsumeIntegral<std::uint64_t>());
    case 1:
      return kEdges[in.ConsumeIntegralInRange<std::size_t>(0, kNumEdges - 1)];
    case 2: {  // any sign and magnitude 2^-40 .. 2^40 with a full mantissa
      const double m = in.ConsumeProbability<double>();
      const int e = in.ConsumeIntegralInRange<int>(-40, 40);
      return (in.ConsumeBool() ? -1.0 : 1.0) * std::ldexp(1.0 + m, e);
    }
    case 3:  // half-integers, where closed forms and recurrences meet
      return 0.5 * in.ConsumeIntegralInRange<int>(-8, 4000);
    default: {  // an edge moved by a few ulps, to land just either side of a threshold
      const double e = kEdges[in.ConsumeIntegralInRange<std::size_t>(0, kNumEdges - 1)];
      double d = e;
      const int steps = in.ConsumeIntegralInRange<int>(-4, 4);
      for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        d = std::nextafter(d, steps < 0 ? -HUGE_VAL : HUGE_VAL);
      return d;
    }
  }
}

}  // namespace fuzz

#endif
