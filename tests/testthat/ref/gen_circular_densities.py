#!/usr/bin/env python3
"""High-precision log densities of the cardioid, wrapped Cauchy and lavm laws.

Writes circular_densities.tsv beside this script. Inputs are doubles stored as exact hex floats
(param is rho, or kappa for the lavm law); the reference log density is the closed form evaluated
with mpmath at 60 digits, stored rounded to the nearest double (hex) and, for the reader, to 20
significant decimals.

What the reference takes as given:
- cardioid and wrapped Cauchy: theta and mu exactly. Cases are built as theta = mu + d rounded
  and kept only when the double subtraction theta - mu is exact and |theta - mu| <= pi (the
  double 3.141592653589793), where the reduction to the circle is exact too. Otherwise the
  rounding of the subtraction would be an input error that the law amplifies next to the
  cardioid's zero (rho = 1/2, d near pi) and the wrapped Cauchy's peak (rho near 1, d = 0).
- lavm: t = tan(theta/2) as the double libm gives it (the same tan the routine calls); the
  rest, t - mu included, is exact.

The cardioid's deliberate zero at rho = 1/2, |d| = pi and the wrapped Cauchy's point mass at
rho = 1 are special values tested on their own, not here.

Usage: /usr/bin/python3 gen_circular_densities.py
"""
import math
import os
import random
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 60
PI_D = 3.141592653589793
LOG2PI = mp.log(2 * mp.pi)


def cardioid_logdens(d, rho):
    d, rho = mp.mpf(d), mp.mpf(rho)
    return mp.log(1 + 2 * rho * mp.cos(d)) - LOG2PI


def wrappedcauchy_logdens(d, rho):
    d, rho = mp.mpf(d), mp.mpf(rho)
    return mp.log(1 - rho * rho) - LOG2PI - mp.log(1 + rho * rho - 2 * rho * mp.cos(d))


def lavm_logdens(t, mu, kappa):
    # With x = t - mu and phi = 2*atan(x): cos(phi) - 1 = -2x^2/(1 + x^2), so the von Mises part
    # kappa*(cos(phi) - 1) - log(2*pi) - log(I0(kappa)*exp(-kappa)) stays free of huge terms.
    t, mu, kappa = mp.mpf(t), mp.mpf(mu), mp.mpf(kappa)
    x = t - mu
    vm = -2 * kappa * x * x / (1 + x * x) - LOG2PI - (mp.log(mp.besseli(0, kappa)) - kappa)
    return vm + mp.log1p(t * t) - mp.log1p(x * x)


def hexf(x):
    return float(x).hex()


def main():
    rng = random.Random(20261217)
    rows = []

    def near_pi():
        return PI_D - 10.0 ** rng.uniform(-15, 0)

    def diff_case(mu, d):
        # theta with theta - mu close to d, exact in double and within [-pi, pi].
        theta = mu + d
        dd = theta - mu
        exact = Fraction(theta) - Fraction(mu) == Fraction(dd)
        return (theta, dd) if exact and abs(dd) <= PI_D else None

    fixed_mus = [0.0, 10.0, -10.0, 1.0, -2.5]

    def two_mus(i):
        # One location from the fixed list in turn, one drawn from [-10, 10].
        return [fixed_mus[i % len(fixed_mus)], rng.uniform(-10, 10)]

    # Cardioid.
    rhos = [0.0, 1e-300, 1e-12, 0.125, 0.25, 0.4999999, 0.5 - 2.0 ** -53, 0.5]
    rhos += [rng.uniform(0, 0.5) for _ in range(6)]
    for rho in rhos:
        ds = [0.0, 1.0, -2.0, PI_D / 2, -PI_D, PI_D, near_pi(), -near_pi(), PI_D - 1e-8,
              rng.uniform(-PI_D, PI_D), rng.uniform(-PI_D, PI_D)]
        for i, d in enumerate(ds):
            for mu in two_mus(i):
                c = diff_case(mu, d)
                if c is None:
                    continue
                theta, dd = c
                if rho == 0.5 and abs(dd) == PI_D:
                    continue  # deliberate -Inf, tested separately
                rows.append(("cardioid", theta, mu, rho, cardioid_logdens(dd, rho)))

    # Wrapped Cauchy.
    rhos = [0.0, 1e-300, 1e-12, 0.1, 0.5, 0.9, 0.99, 0.999999, 1 - 2.0 ** -30, 1 - 2.0 ** -45,
            1 - 2.0 ** -53]
    rhos += [rng.uniform(0, 1) for _ in range(6)]
    for rho in rhos:
        ds = [0.0, 1e-300, 1e-17, 1e-9, -1e-5, 0.3, 1.0, -2.0, PI_D, -PI_D, near_pi(),
              rng.uniform(-PI_D, PI_D), rng.uniform(-PI_D, PI_D)]
        for i, d in enumerate(ds):
            for mu in two_mus(i):
                c = diff_case(mu, d)
                if c is None:
                    continue
                theta, dd = c
                rows.append(("wrappedcauchy", theta, mu, rho, wrappedcauchy_logdens(dd, rho)))

    # Lavm: kappa across the three series ranges of I0e and up to 1e4.
    kappas = [0.0, 1e-10, 3e-8, 0.01, 1.0, 3.0, 3.0000001, 8.0, 8.5, 20.0, 100.0, 1e3, 1e4]
    kappas += [10.0 ** rng.uniform(-3, 4) for _ in range(3)]
    for kappa in kappas:
        for mu in [0.0, 1.0, rng.uniform(-10, 10), rng.choice([10.0, -10.0, -2.5])]:
            thetas = [0.0, PI_D, -PI_D, near_pi(), -near_pi(), 1.0, -0.5, PI_D - 1e-4,
                      -(PI_D - 1e-7), PI_D - 1e-10, -(PI_D - 1e-13),
                      rng.uniform(-PI_D, PI_D), rng.uniform(-PI_D, PI_D),
                      mu + rng.uniform(-PI_D, PI_D)]
            # Around the mode t = mu, where the density peaks for large kappa.
            s = 1.0 / math.sqrt(max(kappa, 1.0))
            thetas += [2.0 * math.atan(mu + s * rng.uniform(-3, 3)) for _ in range(2)]
            thetas.append(2.0 * math.atan(mu))
            for theta in thetas:
                t = math.tan(theta * 0.5)
                rows.append(("lavm", theta, mu, kappa, lavm_logdens(t, mu, kappa)))

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "circular_densities.tsv")
    with open(out, "w") as f:
        f.write("law\ttheta\tmu\tparam\tlogdens\tlogdens_dec\n")
        for law, theta, mu, par, v in rows:
            f.write("\t".join([law, hexf(theta), hexf(mu), hexf(par), hexf(v),
                               mp.nstr(v, 20)]) + "\n")
    print("wrote %d rows to %s" % (len(rows), out))


if __name__ == "__main__":
    main()
