#!/usr/bin/env python3
"""Reference distribution functions of the centred von Mises law and of the lavm law, by mpmath
quadrature of the density. The rows of the pvm accuracy test in test-r-vonmises.R are taken
from its table.

Writes a table (about 0.5 MB) with one row per (law, kappa, mu, theta): the natural logs of the
lower tail F(theta) and of the upper tail 1 - F(theta), measured from the true -pi (the angle
-3.141592653589793 lies 1.22e-16 above it). theta is a double, printed with 17 digits; the lavm
rows map it to phi = 2 atan(tan(theta/2) - mu) exactly before F is evaluated.

Usage: python3 tests/testthat/ref/gen_vm_cdf.py [output]   (default vm_cdf_full.tsv)
"""
import math
import sys

import mpmath as mp

mp.mp.dps = 30
PI_D = 3.141592653589793
KAPPAS = [0.0, 1e-6, 0.01, 0.5, 1.0, 2.0, 10.0, 100.0, 1e4, 1e6]
LAVM_MUS = [-5.0, -0.5, 2.0, 5.0]


def frange(a, b, step):
    out, v = [], a
    while v <= b + 1e-12:
        out.append(v)
        v += step
    return out


def lower_half_points(kappa):
    """Angles in [-pi_d, 0]: logarithmic near -pi, logarithmic and uniform near the mode."""
    s = min(PI_D, 1 / math.sqrt(kappa)) if kappa > 0 else PI_D
    pts = {-PI_D, 0.0}
    for e in frange(-15.0, math.log10(PI_D), 0.25):
        pts.add(-PI_D + 10.0 ** e)
    for e in frange(-3.0, math.log10(PI_D / s), 0.1):
        pts.add(-s * 10.0 ** e)
    for i in range(41):
        pts.add(-PI_D + i * PI_D / 40)
    return sorted(p for p in pts if -PI_D <= p <= 0.0)


def mass(a, b, kappa):
    """Integral of exp(kappa (cos t - cos b)) over [a, b], a < b <= 0 (density rises to b)."""
    if kappa == 0:
        return b - a
    slope = max(kappa * abs(mp.sin(b)), mp.sqrt(kappa))
    w = min(b - a, 1 / slope)
    pts = [b]
    while b - pts[-1] < b - a:
        nxt = b - (b - pts[-1]) * 2 if pts[-1] != b else b - w
        pts.append(max(nxt, a))
    pts = sorted(set(pts))
    cb = mp.cos(b)
    return mp.quad(lambda t: mp.exp(kappa * (mp.cos(t) - cb)), pts)


def log_cdf_lower(psis, kappa):
    """log F at ascending mp angles psis in [-pi, 0]."""
    kappa = mp.mpf(kappa)
    logz = mp.log(2 * mp.pi * mp.besseli(0, kappa))
    out, f, prev = [], mp.mpf(0), -mp.pi
    for p in psis:
        if p > prev:
            # F(p) = F(prev) + e^{kappa cos p} * mass / Z
            f = f + mp.exp(kappa * mp.cos(p) - logz) * mass(prev, p, kappa)
            prev = p
        out.append(mp.log(f))
    return out


def cdf_rows(phis, kappa):
    """(log F, log(1 - F)) at mp angles phis in [-pi, pi], by symmetry F(phi) = 1 - F(-phi)."""
    psis = sorted({-abs(p) for p in phis})
    logs = dict(zip(psis, log_cdf_lower(psis, kappa)))
    rows = []
    for p in phis:
        lf = logs[-abs(p)]
        lq = mp.log1p(-mp.exp(lf))
        rows.append((lf, lq) if p <= 0 else (lq, lf))
    return rows


def fmt(x):
    return mp.nstr(x, 20, min_fixed=0, max_fixed=0) if mp.isfinite(x) else ("-Inf" if x < 0 else "Inf")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "vm_cdf_full.tsv"
    with open(out, "w") as fh:
        fh.write("law\tkappa\tmu\ttheta\tlog_lower\tlog_upper\n")
        for kappa in KAPPAS:
            low = lower_half_points(kappa)
            thetas = low + [-t for t in reversed(low) if t != 0.0]
            phis = [mp.mpf(t) for t in thetas]
            phis[0] = phis[0]  # -pi_d itself, not -pi
            for t, (lf, lq) in zip(thetas, cdf_rows(phis, kappa)):
                fh.write("vm\t%r\t0\t%r\t%s\t%s\n" % (kappa, t, fmt(lf), fmt(lq)))
            sub = thetas[::3]
            for mu in LAVM_MUS:
                lth = sorted({2 * math.atan(math.tan(p / 2) + mu) for p in sub})
                phis = []
                for t in lth:
                    a = mp.atan(mp.tan(mp.mpf(t) / 2) - mu)
                    phis.append(2 * a)
                for t, (lf, lq) in zip(lth, cdf_rows(phis, kappa)):
                    fh.write("lavm\t%r\t%r\t%r\t%s\t%s\n" % (kappa, mu, t, fmt(lf), fmt(lq)))
            fh.flush()
            print("kappa", kappa, "done", file=sys.stderr)


if __name__ == "__main__":
    main()
