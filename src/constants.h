// Mathematical constants of the compiled code, each the double nearest its value, written once.
// Results are compared to the last bit, so the decimals stay exactly as they are.
#ifndef ORMATHIC_CONSTANTS_H
#define ORMATHIC_CONSTANTS_H

namespace ormathic {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLog2Pi = 1.8378770664093456;      // log(2*pi)
constexpr double kLogSqrt2Pi = 0.9189385332046728;  // log(2*pi)/2
constexpr double kLog2 = 0.6931471805599453;        // log(2)
constexpr double kHalfLog2 = 0.34657359027997264;   // log(2)/2
constexpr double kLogQuarter = -1.3862943611198906; // log(1/4)

// The ends of the double range and their logarithms, as libm rounds them.
constexpr double kDblMin = 2.2250738585072014e-308;   // smallest positive normal double
constexpr double kLogDblMin = -708.3964185322641;     // log of the smallest normal double
constexpr double kLogDblMax = 709.782712893384;       // log of the largest finite double
constexpr double kLogDblTrueMin = -744.4400719213812; // log(nextafter(0, 1)), smallest subnormal

}  // namespace ormathic

#endif
