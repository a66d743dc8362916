"""The double-double constants of src/extended.h (hi + lo, each a double), from mpmath at 300 bits.

Usage: python3 tools/dd_constants.py
"""
import mpmath as mp

mp.mp.prec = 300


def dd(value):
    hi = float(value)
    lo = float(value - mp.mpf(hi))
    return hi.hex(), lo.hex()


for name, value in [
    ("kLn2", mp.log(2)),
    ("kLogSqrt2Pi", mp.log(mp.sqrt(2 * mp.pi))),
    # The long double constant of the x87 path, as a decimal: log(DBL_MAX) rounded upward.
    ("kLogMax", mp.mpf("709.78271289338399674")),
    ("kAccuracyLimit", mp.mpf("1e-10")),
]:
    hi, lo = dd(value)
    print(f"{name}: {{{hi}, {lo}}}")

# 1/n! for n = 3..11: the Taylor coefficients of exp in expm1_reduced.
print("kInverseFactorial[] = {")
for n in range(3, 12):
    hi, lo = dd(1 / mp.factorial(n))
    print(f"    {{{hi}, {lo}}},  // 1/{n}!")
print("};")
