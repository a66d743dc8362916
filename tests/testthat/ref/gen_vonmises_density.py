#!/usr/bin/env python3
"""High-precision references for the von Mises density and log I0e.

Writes log_i0e.tsv (kappa, log(exp(-kappa) I0(kappa))) and dvm.tsv (theta, mu, kappa, log density)
beside this script. Inputs are doubles printed with 17 significant digits; references are
computed from those exact binary values with mpmath at 60 digits.
Run: /usr/bin/python3 tests/testthat/ref/gen_vonmises_density.py
"""
import math
import os

from mpmath import mp, mpf, besseli, log, sin, exp

mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))
LOG2PI = log(2 * mp.pi)


def log_i0e(k):
    k = mpf(k)
    if k == 0:
        return mpf(0)
    if k > 1e5:
        # Hankel's asymptotic series: I0e(k) = (2 pi k)^(-1/2) sum_j ((2j-1)!!)^2 / (j! (8k)^j)
        s, term, j = mpf(1), mpf(1), 1
        while True:
            term = term * (2 * j - 1) ** 2 / (j * 8 * k)
            s += term
            if abs(term) < mpf(10) ** (-70) or j > 60:
                break
            j += 1
        return -log(2 * mp.pi * k) / 2 + log(s)
    return log(besseli(0, k)) - k


def nexts(x):
    return [math.nextafter(x, 0.0), x, math.nextafter(x, math.inf)]


def kappas():
    ks = [0.0, 5e-324, 1e-300, 1e-20, 1e-10]
    ks += nexts(2.980232e-8) + nexts(4.214684327532e-8)
    ks += nexts(3.0) + nexts(8.0)
    ks += [10.0 ** (e / 4.0) for e in range(-36, 25)]  # 1e-9 .. 1e6
    ks += [0.1, 0.5, 1.0, 2.0, 2.5, 3.5, 5.0, 7.9, 8.5, 20.0, 100.0, 1e5 + 0.5]
    ks += [10.0 ** e for e in (7, 10, 20, 50, 100, 200, 300)]
    return sorted(set(ks))


def main():
    with open(os.path.join(HERE, "log_i0e.tsv"), "w") as f:
        f.write("kappa\tlog_i0e\n")
        for k in kappas():
            f.write("%.17g\t%s\n" % (k, mp.nstr(log_i0e(k), 25)))
    angles = [0.0, 1e-8, 0.3, 1.0, 2.0, 3.0, 3.141592653589793, -0.7, -2.5, -3.141592653589793]
    mus = [0.0, 1.25, -2.0]
    ks = [0.0, 1e-6, 0.01, 0.5, 1.0, 2.9999999, 3.0000001, 7.5, 8.5, 30.0, 1e3, 1e4, 1e6]
    with open(os.path.join(HERE, "dvm.tsv"), "w") as f:
        f.write("theta\tmu\tkappa\tlogdens\n")
        for mu in mus:
            for a in angles:
                theta = a + mu  # the double the routine sees; its difference with mu is exact here
                for k in ks:
                    d = mpf(theta) - mpf(mu)
                    v = -2 * mpf(k) * sin(d / 2) ** 2 - LOG2PI - log_i0e(k)
                    f.write("%.17g\t%.17g\t%.17g\t%s\n" % (theta, mu, k, mp.nstr(v, 25)))


if __name__ == "__main__":
    main()
