"""References for host/tests/test_extended.cpp: the double-double functions of src/extended.h at
arguments that exercise their reductions, from mpmath at 300 bits, written as hi and lo doubles
(hexadecimal) of the exact value.

Usage: python3 host/data/gen_extended_refs.py > host/data/extended_refs.tsv
"""
import mpmath as mp

mp.mp.prec = 300


def dd(value):
    hi = float(value)
    lo = float(value - mp.mpf(hi))
    return hi.hex(), lo.hex()


# Arguments are doubles (exact in binary), so the reference is of the argument the test passes.
cases = []
for a in [5e-324, 1e-300, 1e-20, 0.3, 0.7, 0.9999999999999999, 1.0, 1.0000000000000002,
          1.0078125, 1.5, 1.9999, 2.0, 3.0, 10.0, 287.35, 6.6e4, 1e300, 1.7976931348623157e308]:
    cases.append(("log", a, mp.log(mp.mpf(a))))
for a in [1e-300, 1e-20, 1e-9, -0.0078, 0.0078, 0.0156, 0.02, 0.5, 1.0, 1.4142135623730951, 100.0]:
    cases.append(("log1p", a, mp.log1p(mp.mpf(a))))
for a in [1e-300, 1e-12, 3e-5, 0.01, 0.5, 0.6627434193491817, 1.0]:
    cases.append(("asinh", a, mp.asinh(mp.mpf(a))))
    cases.append(("hypot1", a, mp.sqrt(1 + mp.mpf(a) ** 2)))
for a in [1.0, 1.0000000000000002, 1.5, 2.0, 3.5, 12.25, 19.999, 20.0, 33.0]:
    cases.append(("lgamma", a, mp.loggamma(mp.mpf(a))))
for a in [-745.0, -708.5, -20.0, -1e-10, 0.0, 1e-10, 0.5, 1.0, 100.0, 709.0, 709.78]:
    cases.append(("exp", a, mp.exp(mp.mpf(a))))

print("# function\targument\tref_hi\tref_lo")
print("function\targument\tref_hi\tref_lo")
for f, a, v in cases:
    hi, lo = dd(v)
    print(f"{f}\t{float(a).hex()}\t{hi}\t{lo}")
