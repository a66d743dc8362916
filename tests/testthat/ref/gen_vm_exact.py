#!/usr/bin/env python3
"""Reference log probabilities of the centred von Mises law, for test-vm-exact.R.

For x <= 0, F(x) = int_{-pi}^{x} exp(kappa cos t) dt / int_{-pi}^{pi} exp(kappa cos t) dt; the
upper tail at x > 0 is F(-x) by symmetry. Both integrals are taken with their integrands divided
by their maxima (exp(kappa cos x) and exp(kappa)), differences of cosines written as products of
sines (no cancellation even at kappa = 1.79e308), breakpoints doubling away from the peak
(x, resp. 0) until the integrand is below e^-1000 of its maximum, and the variable scaled by the
integrand's decay rate there, so that mpmath's quadrature, which judges convergence by absolute
error, sees an integral of order 1.

Rows: kappa, theta, mu (doubles, hexadecimal), and log P[Theta <= theta], log P[Theta > theta]
for the von Mises law at the double d = theta - mu (or, for lavm rows, at the double
phi = 2 atan(tan(theta / 2) - mu) formed as the package forms it: the tests judge the evaluation,
not the rounding of the angle).
Usage: python3 gen_vm_exact.py > vm_exact.tsv
"""
import math
import random
import mpmath as mp

mp.mp.dps = 40
PI_D = math.pi


def log_int(kappa, x):
    """log of int_{-pi}^{x} exp(kappa (cos t - cos x)) dt for x <= 0 (x an mpf)."""
    if kappa == 0:
        return mp.log(x + mp.pi)
    k = mp.mpf(kappa)
    f = lambda t: mp.exp(-2 * k * mp.sin((t + x) / 2) * mp.sin((t - x) / 2))
    slope = k * abs(mp.sin(x)) + mp.sqrt(k) + 1
    w = mp.mpf(1) / (4 * slope)
    pts = [x]
    d = w
    while True:
        t = x - d
        if t <= -mp.pi:
            pts.append(-mp.pi)
            break
        pts.append(t)
        if 2 * k * mp.sin((t + x) / 2) * mp.sin((t - x) / 2) > 1000:
            break
        d *= 2
    pts = pts[::-1]
    # In the variable v = (t - x) * slope the integral is of order 1: mpmath's absolute
    # convergence test then means relative accuracy.
    g = lambda v: f(x + v / slope)
    vs = [(t - x) * slope for t in pts]
    return mp.log(mp.quad(g, vs)) - mp.log(slope)


def log_cdf(kappa, x):
    """log F(x) for x <= 0 (mpf) of the centred law."""
    k = mp.mpf(kappa)
    # log of int_{-pi}^{0} exp(kappa (cos t - 1)) dt = log(1/2 of the total)
    half = log_int(kappa, mp.mpf(0))
    return log_int(kappa, x) - 2 * k * mp.sin(x / 2) ** 2 - half - mp.log(2)


def both(kappa, x):
    """(log lower, log upper) of the centred law at the mpf x in [-pi, pi]."""
    if x <= 0:
        lo = log_cdf(kappa, x)
        return lo, mp.log(-mp.expm1(lo))
    up = log_cdf(kappa, -x)
    return mp.log(-mp.expm1(up)), up


def hx(v):
    return float(v).hex()


KAPPAS = [0.0, 1e-300, 1e-6, 0.01, 0.5, 2.0, 10.0, 100.0, 1e4, 1e6, 1e10, 1e17, 1e30, 1e300,
          1.79e308]


def thetas(kappa):
    s = min(PI_D, 1 / math.sqrt(kappa)) if kappa > 0 else PI_D
    xs = {-PI_D, -3.1415926535897, -3.0, -2.0, -1.0, -0.3, 0.0, 0.7, 2.5, 3.1, PI_D}
    for m in (-38.0, -20.0, -8.0, -3.0, -1.0, -0.25, -1e-3, 0.5, 2.0, 9.0):
        v = m * s
        if -PI_D <= v <= PI_D:
            xs.add(v)
    return sorted(xs)


def main():
    print("family\tkappa\ttheta\tmu\tlog_lower\tlog_upper")
    for kappa in KAPPAS:
        for th in thetas(kappa):
            lo, up = both(kappa, mp.mpf(th))
            print("vm\t%s\t%s\t%s\t%s\t%s" % (hx(kappa), hx(th), hx(0.0), hx(lo), hx(up)))
    # Random angles, where the exact functions read between two table nodes at any point.
    rng = random.Random(13)
    for kappa in [0.5, 2.0, 10.0, 100.0, 1e4]:
        for _ in range(25):
            th = rng.uniform(-PI_D, PI_D)
            lo, up = both(kappa, mp.mpf(th))
            print("vm\t%s\t%s\t%s\t%s\t%s" % (hx(kappa), hx(th), hx(0.0), hx(lo), hx(up)))
    # theta away from mu, wrapped values: the reference is at the double theta - mu (reduced by
    # the true 2 pi when outside [-pi, pi)).
    for kappa, th, mu in [(2.0, 1.0, 0.5), (2.0, 4.0, 0.5), (100.0, 7.5, 0.3), (1e4, -20.0, 0.1),
                          (0.5, 1e3, 0.0), (10.0, -2.5, 1.0)]:
        d = mp.mpf(th - mu)
        d = d - 2 * mp.pi * mp.floor((d + mp.pi) / (2 * mp.pi))
        lo, up = both(kappa, d)
        print("vm\t%s\t%s\t%s\t%s\t%s" % (hx(kappa), hx(th), hx(mu), hx(lo), hx(up)))
    for kappa in [0.5, 2.0, 10.0, 400.0, 1e6, 1e30]:
        for mu in [-3.0, 0.4, 5.0]:
            for th in [-3.0, -1.2, -0.01, 0.3, 1.5, 3.1]:
                t = math.atan(math.tan(th * 0.5) - mu)
                lo, up = both(kappa, mp.mpf(t + t))
                print("lavm\t%s\t%s\t%s\t%s\t%s" % (hx(kappa), hx(th), hx(mu), hx(lo), hx(up)))

    # Where the table-free evaluation of many distinct kappa changes its rule (src/vm_exact.cpp):
    # A = 2 kappa sin(x / 2)^2 = 1/2 (mode form or window), x = -2, and V = 2 kappa cos(x / 2)^2
    # = 8 (one panel or two) and 40 (the window reaches -pi or stops 40 e-folds down), each
    # with a neighbour on either side.
    for kappa in [0.05, 0.7, 3.0, 6.0, 25.0, 400.0, 5e4, 3e7, 5e9]:
        xs = {-2.0 * (1 + 1e-9), -2.0 * (1 - 1e-9)}
        for a in (0.5,):
            s = math.sqrt(a / (2 * kappa))
            if s < 1:
                xs.add(-2 * math.asin(s))
        for v in (8.0, 40.0):
            c2 = v / (2 * kappa)
            if c2 < 1:
                xs.add(-2 * math.acos(math.sqrt(c2)))
        for x0 in sorted(xs):
            for x in (x0 * (1 - 1e-6), x0, x0 * (1 + 1e-6)):
                if -PI_D < x <= 0:
                    lo, up = both(kappa, mp.mpf(x))
                    print("vm\t%s\t%s\t%s\t%s\t%s" % (hx(kappa), hx(x), hx(0.0), hx(lo), hx(up)))


if __name__ == "__main__":
    main()
