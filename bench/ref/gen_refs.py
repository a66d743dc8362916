#!/usr/bin/python3
"""High-precision references for the accuracy half of the benchmarks.

Writes, beside this script:
  bessel.tsv      x, nu, region, exp(-x) I_nu(x) to 30 digits (the unscaled value is that times
                  exp(x), formed in mpmath by the reader), over a log grid of (x, nu) plus a
                  ring of points around the radius 287.35 where the continued fraction hands
                  over to the Debye expansion, plus the large-order points that are timed.
                  mpmath's besseli below nu = 1000, Debye's expansion to 15 terms above.
  vm_cdf.tsv      kappa, theta, F(theta) of the centred von Mises law from -pi.
  vm_quantile.tsv kappa, p, the angle in (-pi, pi) where F reaches p.
  pc.tsv          family, lambda, what (d, p, q, or u for the upper tail 1 - F), argument,
                  value: the five PC priors from their distances, the density by differentiating
                  the distance in mpmath; the upper tail from the distance without forming 1 - F,
                  also at points far in it.
Usage: gen_refs.py [bessel] [vm] [pc]   (all three when none is named)
The points are fixed here so that the same points serve us and every peer.
"""
import math
import os
import sys

from fractions import Fraction

import mpmath as mp

mp.mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))


def region(x, nu):
    if x == 0:
        return "zero"
    if x / math.sqrt(nu + 1) < 3.1622776601683795:
        return "A"
    if math.hypot(x, nu) > 287.35028436719944:
        return "B"
    return "C"


def bessel_points():
    xs = [10 ** (k / 4) for k in range(-4, 17)]           # 0.1 .. 1e4
    nus = [0.0, 0.5, 2.5] + [10 ** (k / 4) for k in range(-4, 25)]   # 0.1 .. 1e6
    pts = [(x, nu) for nu in nus for x in xs]
    # The ring where region C meets region B, where C's own cancellation is largest.
    for r in (150.0, 250.0, 280.0, 286.0, 287.3, 287.4, 290.0, 320.0):
        for a in (0.15, 0.4, 0.7, 0.95, 1.2, 1.45):
            pts.append((r * math.sin(a), r * math.cos(a)))
    # Along x = 287 itself, across nu.
    for nu in (0.0, 0.3, 1.0, 3.7, 10.0, 25.0, 40.0):
        pts.append((287.0, nu))
    # Points of the timing grid where the value is representable at large orders: x = c nu,
    # where nu*eta - x is near 0 (the unscaled value is moderate), and x = nu^2/1000, where the
    # scaled value is about exp(-500).
    for nu in (100.0, 1e4, 1e6):
        pts.append((0.6627434193491817 * nu, nu))
        pts.append((nu * nu / 1000, nu))
    return pts


def debye_polys(count):
    """Debye's u_k(t), k < count, as exact coefficient lists in t:
    u_(k+1)(t) = t^2 (1 - t^2) u_k'(t) / 2 + (1/8) int_0^t (1 - 5 s^2) u_k(s) ds."""
    polys = [[Fraction(1)]]
    for _ in range(count - 1):
        u = polys[-1]
        nxt = [Fraction(0)] * (len(u) + 4)
        for i, c in enumerate(u):
            if i > 0:
                nxt[i + 1] += i * c / 2
                nxt[i + 3] -= i * c / 2
            nxt[i + 1] += c / 8 / (i + 1)
            nxt[i + 3] -= 5 * c / 8 / (i + 3)
        polys.append(nxt)
    return polys


DEBYE = debye_polys(15)


def debye_scaled(x, nu):
    """exp(-x) I_nu(x) by Debye's expansion to u_14: for nu >= 1000 the next term is below
    nu^-15 = 1e-45 relative, far past double precision, and it costs nothing at any x."""
    x, nu = mp.mpf(x), mp.mpf(nu)
    z = x / nu
    r = mp.sqrt(1 + z * z)
    t = 1 / r
    eta = r + mp.log(z / (1 + r))
    s = mp.fsum(mp.fsum(mp.mpf(c.numerator) / c.denominator * t ** i for i, c in enumerate(p))
                / nu ** k for k, p in enumerate(DEBYE))
    return mp.exp(nu * eta - x) / mp.sqrt(2 * mp.pi * nu * r) * s


def scaled_bessel(x, nu):
    if nu >= 1000:
        return debye_scaled(x, nu)
    return mp.besseli(mp.mpf(nu), mp.mpf(x), maxterms=10**6) * mp.exp(-mp.mpf(x))


def vm_cdf(theta, kappa, width=mp.mpf("0.25")):
    """F(theta) of the centred law from -pi. Upper half by symmetry, F(theta) = 1 - F(-theta).
    In the lower half the integrand rises monotonically to theta over up to thousands of orders
    of magnitude, so Gauss-Legendre runs on short pieces, `width` times the local scale on which
    the integrand changes by a factor e, back from theta until it has fallen by e^-110 (below
    that the remainder does not reach the 40 digits carried). Halving the width from 0.5 to 0.25
    changes the result by about 1e-19 relative."""
    theta = mp.mpf(theta)
    if theta > 0:
        return 1 - vm_cdf(-theta, kappa, width)
    k = mp.mpf(kappa)
    f = lambda t: mp.exp(k * (mp.cos(t) - 1))
    norm = 2 * mp.pi * mp.besseli(0, k) * mp.exp(-k)
    top = k * (mp.cos(theta) - 1)
    pts = [theta]
    while pts[-1] > -mp.pi and k * (mp.cos(pts[-1]) - 1) > top - 110:
        scale = 1 / max(k * abs(mp.sin(pts[-1])), mp.sqrt(k), mp.mpf(1))
        pts.append(max(pts[-1] - width * scale, -mp.pi))
    if pts[-1] > -mp.pi:
        pts.append(-mp.pi)
    return mp.quad(f, pts[::-1], method="gauss-legendre") / norm


def vm_points():
    kappas = [0.5, 2.0, 10.0, 100.0, 1e4]
    base = [-3.1, -2.5, -2.0, -1.5, -1.0, -0.5, -0.25, -0.1, 0.0, 0.1, 0.25, 0.5, 1.0, 1.5,
            2.0, 2.5, 3.1]
    out = []
    for k in kappas:
        th = set(base)
        for z in (-4.0, -2.0, -1.0, -0.5, 0.5, 1.0, 2.0, 4.0):
            t = z / math.sqrt(k)
            if -3.14 < t < 3.14:
                th.add(t)
        out += [(k, t) for t in sorted(th)]
    return out


def vm_quantile(p, kappa):
    # Ten halvings on a coarse distribution function to start, then Newton steps with the
    # density as derivative until a step is below 1e-32 (slow at first deep in a tail, where the
    # distribution function is far from linear, quadratic at the end).
    target = mp.mpf(p)
    lo, hi = -mp.pi, mp.pi
    for _ in range(10):
        mid = (lo + hi) / 2
        if vm_cdf(mid, kappa, mp.mpf(2)) < target:
            lo = mid
        else:
            hi = mid
    t = (lo + hi) / 2
    k = mp.mpf(kappa)
    norm = 2 * mp.pi * mp.besseli(0, k) * mp.exp(-k)
    for _ in range(40):
        step = (vm_cdf(t, kappa, mp.mpf("0.5")) - target) / (mp.exp(k * (mp.cos(t) - 1)) / norm)
        t = t - step
        if abs(step) < mp.mpf(10) ** -32:
            break
    return t


def _hankel_terms(nu, k):
    """Terms of exp(-k) I_nu(k) sqrt(2 pi k) by Hankel's expansion, 30 of them: for k > 1e4 they
    fall below 1e-100 long before the series turns."""
    k = mp.mpf(k)
    term, out, mu = mp.mpf(1), [mp.mpf(1)], 4 * nu * nu
    for j in range(1, 31):
        term *= -(mu - (2 * j - 1) ** 2) / (j * 8 * k)
        out.append(term)
    return out


def _one_minus_A(k):
    """1 - A(k); for large k from the difference of the two expansions term by term, so that
    nothing cancels however large k is."""
    if k > 1e4:
        t0, t1 = _hankel_terms(0, k), _hankel_terms(1, k)
        return mp.fsum(a - b for a, b in zip(t0, t1)) / mp.fsum(t0)
    return 1 - mp.besseli(1, k) / mp.besseli(0, k)


def _vm0_dist2(k):
    """k A(k) - log I0(k) = -k (1 - A) + log(exp(-k) I0(k))."""
    if k > 1e4:
        return (-k * _one_minus_A(k) + mp.log(2 * mp.pi * k) / 2
                - mp.log(mp.fsum(_hankel_terms(0, k))))
    return k * (1 - _one_minus_A(k)) - mp.log(mp.besseli(0, k))


def _s(r):
    return mp.sqrt(1 - 4 * r * r)


# Distance, and its value at the far end of the parameter range where the law is truncated
# (card0) or has an atom (vminf at kappa = 0, card at rho = 0).
PC = {
    "vm0": lambda k: mp.sqrt(_vm0_dist2(k)),
    "vminf": lambda k: mp.sqrt(_one_minus_A(k)),
    "card0": lambda r: mp.sqrt(1 - _s(r) + mp.log((1 + _s(r)) / 2)),
    "card": lambda r: mp.sqrt(1 - 2 * r - _s(r) + mp.log(1 + _s(r))),
    "wc": lambda r: mp.sqrt(-mp.log(1 - r * r)),
}
PC_ARGS = {
    "vm0": [1e-3, 0.1, 1.0, 10.0, 100.0, 1e4],
    "vminf": [1e-3, 0.1, 1.0, 10.0, 100.0, 1e4],
    "card0": [1e-3, 0.05, 0.2, 0.4, 0.49, 0.4999],
    "card": [1e-3, 0.05, 0.2, 0.4, 0.49, 0.4999],
    "wc": [1e-3, 0.1, 0.5, 0.9, 0.999],
}
PC_PROBS = [1e-6, 0.01, 0.1, 0.5, 0.9, 0.99]
PC_LAMBDAS = [0.5, 5.0]


def pc_cdf(fam, x, lam):
    d = PC[fam](mp.mpf(x))
    if fam == "card0":
        return (1 - mp.exp(-lam * d)) / (1 - mp.exp(-lam * mp.sqrt(1 - mp.log(2))))
    if fam in ("vminf", "card"):
        return mp.exp(-lam * d)
    return 1 - mp.exp(-lam * d)


# Further points where the upper tail is small: vm0 at huge kappa, vminf at large kappa, the
# cardioid priors next to rho = 1/2, the wrapped Cauchy prior next to rho = 1.
PC_UPPER_EXTRA = {
    "vm0": [1e10, 1e100, 1e300],
    "vminf": [1e6, 1e10],
    "card0": [0.4999999, 0.49999999999],
    "card": [0.4999999, 0.49999999999],
    "wc": [1 - 1e-9, 1 - 2.0 ** -40],
}


def pc_upper(fam, x, lam):
    d = PC[fam](mp.mpf(x))
    if fam in ("vm0", "wc"):
        return mp.exp(-lam * d)
    if fam in ("vminf", "card"):
        return -mp.expm1(-lam * d)
    dmax = mp.sqrt(1 - mp.log(2))
    return (mp.exp(-lam * d) - mp.exp(-lam * dmax)) / (1 - mp.exp(-lam * dmax))


def pc_density(fam, x, lam):
    return abs(mp.diff(lambda t: pc_cdf(fam, t, lam), mp.mpf(x)))


def pc_quantile(fam, p, lam):
    p = mp.mpf(p)
    # The von Mises distances grow like sqrt(log kappa)/2 and 1/sqrt(2 kappa): high quantiles of
    # vm0 lie at astronomical kappa.
    hi = {"vm0": mp.mpf(10) ** 300, "vminf": mp.mpf(10) ** 300}.get(
        fam, mp.mpf("0.5") if fam != "wc" else 1)
    if fam in ("vminf", "card") and p <= pc_cdf(fam, mp.mpf(0) if fam == "card" else mp.mpf("1e-60"), lam):
        return mp.mpf(0)
    # Bisection on log x: the distribution functions are monotone in x.
    lo, up = mp.log(mp.mpf("1e-40")), mp.log(hi) - mp.mpf("1e-30")
    for _ in range(240):
        mid = (lo + up) / 2
        if pc_cdf(fam, mp.exp(mid), lam) < p:
            lo = mid
        else:
            up = mid
    return mp.exp((lo + up) / 2)


def write_pc():
    with open(os.path.join(HERE, "pc.tsv"), "w") as fh:
        fh.write("family\tlambda\twhat\targ\tvalue\n")
        for fam in PC:
            for lam in PC_LAMBDAS:
                for x in PC_ARGS[fam]:
                    fh.write(f"{fam}\t{lam!r}\td\t{x!r}\t{mp.nstr(pc_density(fam, x, lam), 30)}\n")
                    fh.write(f"{fam}\t{lam!r}\tp\t{x!r}\t{mp.nstr(pc_cdf(fam, x, lam), 30)}\n")
                for p in PC_PROBS:
                    fh.write(f"{fam}\t{lam!r}\tq\t{p!r}\t{mp.nstr(pc_quantile(fam, p, lam), 30)}\n")
                for x in PC_ARGS[fam] + PC_UPPER_EXTRA[fam]:
                    fh.write(f"{fam}\t{lam!r}\tu\t{x!r}\t{mp.nstr(pc_upper(fam, x, lam), 30)}\n")


def main():
    what = sys.argv[1:] or ["bessel", "vm", "pc"]
    if "bessel" in what:
        with open(os.path.join(HERE, "bessel.tsv"), "w") as fh:
            fh.write("x\tnu\tregion\tscaled\n")
            for x, nu in bessel_points():
                fh.write(f"{x!r}\t{nu!r}\t{region(x, nu)}\t{mp.nstr(scaled_bessel(x, nu), 30)}\n")
    if "vm" in what:
        with open(os.path.join(HERE, "vm_cdf.tsv"), "w") as fh:
            fh.write("kappa\ttheta\tcdf\n")
            for k, t in vm_points():
                fh.write(f"{k!r}\t{t!r}\t{mp.nstr(vm_cdf(t, k), 30)}\n")
        ps = [1e-8, 1e-4, 1e-3, 0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99, 0.999, 0.9999]
        with open(os.path.join(HERE, "vm_quantile.tsv"), "w") as fh:
            fh.write("kappa\tp\tquantile\n")
            for k in [0.5, 2.0, 10.0, 100.0, 1e4]:
                for p in ps:
                    fh.write(f"{k!r}\t{p!r}\t{mp.nstr(vm_quantile(p, k), 30)}\n")
    if "pc" in what:
        write_pc()


if __name__ == "__main__":
    sys.exit(main())
