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

# 1/(2k + 1) for k = 1..9: the coefficients of the atanh series of ext_log and ext_log1p.
print("kInverseOdd[] = {")
for k in range(1, 10):
    hi, lo = dd(mp.mpf(1) / (2 * k + 1))
    print(f"    {{{hi}, {lo}}},  // 1/{2 * k + 1}")
print("};")

# log(1 + j/64) for j = 0..64: the table of ext_log.
print("kLogTable[] = {")
for j in range(65):
    hi, lo = dd(mp.log(1 + mp.mpf(j) / 64))
    print(f"    {{{hi}, {lo}}},  // log(1 + {j}/64)")
print("};")
