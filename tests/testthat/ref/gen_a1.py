#!/usr/bin/env python3
"""References for A1 and A1inv (tests/testthat/test-a1.R): for each r, the kappa with
I1(kappa)/I0(kappa) = r, and A1 at chosen kappa, with mpmath at 50 digits.
Run from tests/testthat/ref:  python3 gen_a1.py > a1.tsv
Values are hexadecimal doubles (R reads them with as.numeric)."""
import mpmath as mp

mp.mp.dps = 50


def a1(k):
    k = mp.mpf(k)
    return mp.besseli(1, k) / mp.besseli(0, k)


def a1inv(r):
    r = mp.mpf(r)
    if r == 0:
        return mp.mpf(0)
    c = 1 - r
    # Start from the two limits; the root is then polished by findroot on 1/(1 - A) = 1/c,
    # which is nearly linear in kappa, with the exponentially scaled Bessel functions.
    k0 = 2 * r if r < mp.mpf("0.5") else 1 / (2 * c)
    if r < mp.mpf("0.5"):
        return mp.findroot(lambda k: a1(k) - r, k0, tol=mp.mpf(10) ** -45)
    f = lambda k: 1 / (1 - a1(k)) - 1 / c
    return mp.findroot(f, k0, tol=mp.mpf(10) ** -40)


def hexd(x):
    return float(x).hex()


rs = [mp.mpf(10) ** -e for e in (300, 200, 100, 30, 10, 5, 4, 3)]
rs += [mp.mpf(x) for x in ("0.00099", "0.001", "0.002", "0.01", "0.05", "0.1", "0.2", "0.3",
                           "0.4", "0.45", "0.49", "0.4999999", "0.5", "0.53", "0.6", "0.7",
                           "0.8", "0.85", "0.9", "0.95", "0.97", "0.98", "0.99")]
rs += [1 - mp.mpf(10) ** -e for e in (3, 4, 5, 6, 8, 10, 12, 14, 15, 16)]
rs += [1 - mp.mpf(2) ** -53, 1 - mp.mpf(2) ** -52]
print("# what\targ\tvalue")
for r in rs:
    rd = mp.mpf(float(r))  # the double the test passes
    print("a1inv\t%s\t%s" % (hexd(rd), hexd(a1inv(rd))))
for k in ("1e-300", "1e-10", "1e-5", "0.001", "0.1", "0.5", "1", "2", "2.9", "3", "3.1", "5",
          "7.9", "8", "8.1", "10", "25", "30", "100", "1000", "1e6", "1e10", "1e16"):
    kd = mp.mpf(float(mp.mpf(k)))
    print("a1\t%s\t%s" % (hexd(kd), hexd(a1(kd))))
