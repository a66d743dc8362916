#!/usr/bin/env python3
"""Reference values of I_nu(x) and exp(-x) I_nu(x) for test-bessel.R, written to bessel_i.tsv.

mpmath at 50 digits supplies the values; where its hypergeometric series is too slow (orders of
1000 and more with large x) Debye's uniform expansion with 20 terms takes over, whose
truncation error there is far below 1e-40 and which is checked against mpmath where both work.
Half-integer orders come from their closed forms, sqrt(2/(pi x)) (cosh x, sinh x) and the
three-term recurrence at 900 digits, and are checked against mpmath.

Columns: x, nu, scaled (0/1), region (A series, B Debye, C continued fraction; the same rule
in the same double arithmetic as the library), source, log_ref (natural log of the true value,
scaling included), ref (the true value rounded to double, hex) and ref_lo ((true - ref)/true).
Usage: python3 gen_bessel_i.py > bessel_i.tsv
"""
import math
import random
from fractions import Fraction

import mpmath as mp

DPS = 50
SQRT10 = 3.1622776601683795
DEBYE_LIMIT = 287.35028436719944


def region(x, nu):
    if x / math.sqrt(nu + 1.0) < SQRT10:
        return "A"
    if math.hypot(x, nu) > DEBYE_LIMIT:
        return "B"
    return "C"


def debye_polys(n):
    """u_0..u_n as coefficient lists in t (exact rationals)."""
    polys = [[Fraction(1)]]
    for _ in range(n):
        u = polys[-1]
        # (1/2) t^2 (1 - t^2) u'(t)
        du = [i * c for i, c in enumerate(u)][1:]
        a = [Fraction(0)] * (len(u) + 3)
        for i, c in enumerate(du):
            a[i + 2] += c / 2
            a[i + 4] -= c / 2
        # (1/8) integral_0^t (1 - 5 s^2) u(s) ds
        for i, c in enumerate(u):
            a[i + 1] += c / 8 / (i + 1)
            a[i + 3] -= 5 * c / 8 / (i + 3)
        while a and a[-1] == 0:
            a.pop()
        polys.append(a)
    return polys


DEBYE = debye_polys(20)


def log_debye(nu, x):
    nu = mp.mpf(nu)
    z = mp.mpf(x) / nu
    root = mp.sqrt(1 + z * z)
    t = 1 / root
    eta = root + mp.log(z / (1 + root))
    s = mp.mpf(0)
    for k, poly in enumerate(DEBYE):
        s += mp.polyval([mp.mpf(c.numerator) / c.denominator for c in reversed(poly)], t) / nu**k
    return nu * eta - mp.log(mp.sqrt(2 * mp.pi * nu)) - mp.log(root) / 2 + mp.log(s)


def log_mpmath(nu, x):
    return mp.log(mp.besseli(mp.mpf(nu), mp.mpf(x), maxterms=200000))


def log_reference(nu, x):
    """(log I_nu(x), source) at DPS digits."""
    if nu >= 1000:
        # The series needs about x^2/(4 nu) terms before they fall; beyond a few thousand only
        # the expansion is practical.
        if x * x / (4 * (nu + 1)) > 2000:
            return log_debye(nu, x), "debye"
        a = log_mpmath(nu, x)
        b = log_debye(nu, x)
        assert abs(a - b) < mp.mpf(10) ** -35 * max(1, abs(a)), (nu, x, a, b)
        return a, "mpmath"
    return log_mpmath(nu, x), "mpmath"


def log_closed(nu, x):
    """Half-integer order by I_(-1/2), I_(1/2) and upward recurrence (exact in exact arithmetic;
    the working precision absorbs its cancellation)."""
    with mp.workdps(900):
        x = mp.mpf(x)
        f = mp.sqrt(2 / (mp.pi * x))
        prev, cur = f * mp.cosh(x), f * mp.sinh(x)
        order = mp.mpf(0.5)
        while order < nu:
            prev, cur = cur, prev - (2 * order / x) * cur
            order += 1
        return +mp.log(cur)


def rows_for(x, nu, closed=False, log_i=None, source=None):
    if closed:
        log_i = log_closed(nu, x)
        check, _ = log_reference(nu, x)
        assert abs(log_i - check) < mp.mpf(10) ** -40 * max(1, abs(log_i)), (nu, x)
        source = "closed"
    elif log_i is None:
        log_i, source = log_reference(nu, x)
    out = []
    for scaled in (0, 1):
        lv = log_i - x if scaled else log_i
        true = mp.exp(lv)
        hi = float(true)  # round to nearest, to 0 or inf when out of range
        if math.isfinite(hi) and hi != 0.0:
            lo = (true - mp.mpf(hi)) / true
            lo_s = mp.nstr(lo, 6, min_fixed=1, max_fixed=0)
        else:
            lo_s = "0"
        ref = "Inf" if math.isinf(hi) else hi.hex()
        out.append("\t".join([repr(x), repr(nu), str(scaled), region(x, nu), source,
                              mp.nstr(lv, 20, min_fixed=1, max_fixed=0), ref, lo_s]))
    return out


def main():
    mp.mp.dps = DPS
    # Values below the smallest subnormal, scaled or not, say little more than one of them:
    # per order only the largest such x of the table is kept, the rest dropped.
    underflow = -745.2
    rows = []
    xs = [1e-300, 1e-150, 1e-30, 1e-8, 1e-3, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0, 8.0, 12.0, 20.0,
          35.0, 60.0, 100.0, 150.0, 200.0, 250.0, 280.0, 290.0, 350.0, 500.0, 700.0, 710.0,
          750.0, 800.0, 1500.0, 5e3, 2e4, 1e5, 3e5, 1e6]
    nus = [0.0, 0.2, 0.5, 1.0, 1.5, 2.0, 3.3, 7.0, 15.5, 31.9, 32.0, 45.0, 80.0, 150.0, 250.0,
           287.0, 300.0, 600.0, 1500.0, 5e3, 2e4, 1e5, 4e5, 1e6, 3e6, 1e7]
    for nu in nus:
        # relative to the order as well, where the large-order cases live
        scaled_xs = [z * nu for z in (0.01, 0.1, 0.3, 0.6627434193491817, 0.9, 1.0, 1.1, 2.0)
                     if nu >= 32]
        kept_underflow = False
        for x in sorted(set(xs + scaled_xs), reverse=True):
            log_i, source = log_reference(nu, x)
            if log_i < underflow:
                if kept_underflow:
                    continue
                kept_underflow = True
            rows += rows_for(x, nu, log_i=log_i, source=source)

    points = []

    # Either side of x/sqrt(nu + 1) = sqrt(10): A|C below the Debye circle, A|B beyond it.
    for nu in [0.0, 0.5, 1.0, 2.5, 10.0, 31.5, 32.0, 100.0, 1000.0, 1e5, 1e7]:
        edge = SQRT10 * math.sqrt(nu + 1.0)
        points += [(edge * (1 - 1e-10), nu), (edge * (1 + 1e-10), nu)]
    # Either side of sqrt(x^2 + nu^2) = 287.35...: C inside, B outside.
    for theta in [0.0, 0.1, 0.3, 0.6, 0.785, 0.9, 1.2, 1.4, 1.5]:
        for f in (1 - 1e-10, 1 + 1e-10):
            radius = DEBYE_LIMIT * f
            points.append((radius * math.cos(theta), radius * math.sin(theta)))

    rng = random.Random(20261217)
    random_points = 0
    while random_points < 300:
        x = float("%.6g" % 10 ** rng.uniform(-3, 6))
        nu = 0.0 if rng.random() < 0.1 else float("%.6g" % 10 ** rng.uniform(-2, 7))
        log_i, source = log_reference(nu, x)
        if log_i < underflow:
            continue
        rows += rows_for(x, nu, log_i=log_i, source=source)
        random_points += 1

    # Large orders where nu*eta is near 0 (z = 0.66274...), unscaled: the cancellation case.
    for nu in [1e3, 1e4, 1e5, 1e6, 1e7]:
        points.append((0.6627434193491817 * nu, nu))

    closed = []
    for nu in [0.5, 1.5, 2.5, 10.5, 100.5]:
        for x in [0.7, 2.0, 3.5, 5.0, 10.0, 40.0, 150.0, 280.0, 300.0, 1000.0, 1e5]:
            closed.append((x, nu))

    print("x\tnu\tscaled\tregion\tsource\tlog_ref\tref\tref_lo")
    print("\n".join(rows))
    for x, nu in points:
        print("\n".join(rows_for(x, nu)))
    for x, nu in closed:
        print("\n".join(rows_for(x, nu, closed=True)))


if __name__ == "__main__":
    main()
