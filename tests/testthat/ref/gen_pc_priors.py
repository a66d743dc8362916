#!/usr/bin/python3
"""High-precision reference values for the five penalised-complexity priors.

Each distance is evaluated from its definition (the square root of the Kullback-Leibler divergence
from the base model, or sqrt(1 - A(kappa)) for the von Mises prior based at infinity), its
derivative by a central difference at a working precision far above double, and each quantile by
bisection on the distribution function. The working precision grows with the number of digits the
definitions cancel near the ends of the range.

Rows: family, kind (logd = log density, logp = log distribution function, q = quantile at p,
qlog = quantile at log p), the rate and the argument as exact hexadecimal doubles, the reference,
a region label naming the branch the library takes, and the two numbers in decimal for reading.
The quantile rows take their probabilities from F at points spread over the range, rounded to
double, so that they cross the same branch switches as the density rows.

Usage: /usr/bin/python3 gen_pc_priors.py > pc_priors.tsv
       /usr/bin/python3 gen_pc_priors.py upper > pc_upper.tsv

The second form writes the log upper-tail probabilities log(1 - F(x)) (kind logq) at the same
points and a few more near the ends where the upper tail is small: vm0 at the largest
concentrations, card0 and card next to rho = 1/2, wc next to rho = 1.
"""
import math
import sys

import mpmath as mp
from mpmath import mpf

LAMBDAS = [1e-3, 0.1, 1.0, 10.0, 1e3]
OUTER_DPS = 110


def below(x):
    return math.nextafter(x, -math.inf)


def above(x):
    return math.nextafter(x, math.inf)


def work(digits):
    """Working precision for a distance: 80 digits plus those its definition cancels, plus
    whatever the caller has raised above the outer precision (the derivative does)."""
    return mp.workdps(max(mp.mp.dps - OUTER_DPS, 0) + 80 + digits)


def digits_lost(*xs):
    """Decimal digits the definitions may cancel for arguments as small as the smallest of xs."""
    m = min(abs(mpf(x)) for x in xs if x != 0)
    return int(max(0, -mp.log10(m))) if m < 1 else 0


# ---- Distances (x as mpf at the caller's precision) ----

def d_wc(r):
    with work(2 * digits_lost(r, 1 - r)):
        return mp.sqrt(-mp.log(1 - r * r))


def d_card0(r):
    with work(2 * digits_lost(r) + 3 * digits_lost(mpf(1) / 2 - r)):
        s = mp.sqrt(1 - 4 * r * r)
        return mp.sqrt(1 - s + mp.log((1 + s) / 2))


def d_card(r):
    with work(2 * digits_lost(r) + 3 * digits_lost(mpf(1) / 2 - r)):
        s = mp.sqrt(1 - 4 * r * r)
        return mp.sqrt(1 - 2 * r - s + mp.log(1 + s))


def vm_digits(k):
    return 2 * int(abs(mp.log10(k)))


def d_vm0(k):
    with work(vm_digits(k)):
        i0 = mp.besseli(0, k)
        a = mp.besseli(1, k) / i0
        return mp.sqrt(k * a - mp.log(i0))


def d_vminf(k):
    with work(vm_digits(k)):
        a = mp.besseli(1, k) / mp.besseli(0, k)
        return mp.sqrt(1 - a)


def deriv(dist, x, hi_end=None):
    """|d'(x)| by a central difference with a step far below x and the distance to the end."""
    gap = x if hi_end is None else min(x, hi_end - x)
    h = gap * mpf(10) ** -30
    with mp.workdps(mp.mp.dps + 40):
        return abs(dist(x + h) - dist(x - h)) / (2 * h)


CARD0_DMAX = mp.sqrt(1 - mp.log(2))
CARD_DMAX = mp.sqrt(mp.log(2))


# ---- The laws ----

def log1mexp(a):
    """log(1 - exp(-a)) for a > 0, keeping its digits at both ends."""
    return mp.log(-mp.expm1(-a)) if a < 1 else mp.log1p(-mp.exp(-a))


DIST = {"wc": d_wc, "card0": d_card0, "card": d_card, "vm0": d_vm0, "vminf": d_vminf}
END = {"wc": mpf(1), "card0": mpf(1) / 2, "card": mpf(1) / 2, "vm0": None, "vminf": None}


def logcdf_at(family, d, lam):
    if family in ("wc", "vm0"):
        return log1mexp(lam * d)
    if family == "card0":
        return log1mexp(lam * d) - log1mexp(lam * CARD0_DMAX)
    return -lam * d


def law(family, x, lam):
    """(log density, log distribution function) at x > 0 inside the range."""
    lam = mpf(lam)
    d = DIST[family](x)
    logd = mp.log(lam) - lam * d + mp.log(deriv(DIST[family], x, END[family]))
    if family == "card0":
        logd -= log1mexp(lam * CARD0_DMAX)
    return logd, logcdf_at(family, d, lam)


def logcdf(family, x, lam):
    return logcdf_at(family, DIST[family](x), mpf(lam))


# Bisection bracket in u = log(x); the upper end of the rho families is their range's end.
BRACKET = {"wc": (-760, 0), "card0": (-760, -mp.log(2)), "card": (-760, -mp.log(2)),
           "vm0": (-760, 760), "vminf": (-760, 760)}


def quantile(family, log_target, lam):
    lo, hi = (mpf(v) for v in BRACKET[family])
    for _ in range(64):
        mid = (lo + hi) / 2
        if logcdf(family, mp.exp(mid), lam) < log_target:
            lo = mid
        else:
            hi = mid
    # A bracketing root finder takes it from a width of about 1e-16 to far below double.
    u = mp.findroot(lambda v: logcdf(family, mp.exp(v), lam) - log_target, (lo, hi),
                    solver="anderson", tol=mpf(10) ** -60, verify=False, maxsteps=60)
    return mp.exp(u)


# ---- Points and regions ----

def region(family, x, lam=None):
    if family == "wc":
        return "series" if x < 1e-4 else "log"
    if family == "card0":
        return "series" if x < 1e-4 else "exact"
    if family == "card":
        return "series" if math.sqrt((1 - 2 * x) * (1 + 2 * x)) < 1e-3 else "exact"
    # The von Mises distances switch on t = log(kappa) as rounded to double; the vm0 density
    # switches on kappa itself below 1e-4 (pass lam for the density's label).
    if family == "vm0" and lam is not None and x < 1e-4 and lam * x <= 0.01 and lam <= 1e50:
        return "poly"
    t = math.log(x) if x > 0 else -math.inf
    if t > 11.512925464970229:
        return "asymptotic"
    if family == "vm0" and t < -9.210340371976184:
        return "small"
    return "exact"


RHO_COMMON = [1e-300, 1e-20, 1e-8, 1e-5, below(1e-4), 1e-4, above(1e-4), 1e-3, 0.01, 0.1, 0.25]
POINTS = {
    "wc": RHO_COMMON + [0.5, 0.7, 0.9, 0.99, 0.999999, 1 - 2.0 ** -40, below(1.0)],
    # card: s = 1e-3 at rho = sqrt(1 - 1e-6)/2; points on both sides of it and up to 1/2.
    "card0": RHO_COMMON + [0.4, 0.49, 0.4999, 0.49999999, below(0.5), 0.5],
    "card": RHO_COMMON + [0.4, 0.49, 0.4999, 0.4999997, below(math.sqrt(1 - 1e-6) / 2),
                          math.sqrt(1 - 1e-6) / 2, above(math.sqrt(1 - 1e-6) / 2), 0.49999999,
                          0.4999999999999, below(0.5)],
    "vm0": [1e-300, 1e-100, 1e-20, 1e-8, 1e-6, 5e-5, below(1e-4), 1e-4, above(1e-4), 2e-4,
            1e-3, 0.01, 0.1, 0.5, 1.0, 2.0, 2.9999, 3.0, 3.0001, 5.0, 7.9999, 8.0, 8.0001, 20.0,
            100.0, 1e3, 1e4, below(1e5), 1e5, above(1e5), 1e6, 1e10, 1e50, 1e300],
}
POINTS["vminf"] = [0.0] + POINTS["vm0"]


def hexd(v):
    return float(v).hex()


def emit(out, family, kind, lam, x, ref, reg):
    out.write("\t".join([family, kind, hexd(lam), hexd(x), mp.nstr(ref, 25, strip_zeros=False),
                         reg, repr(float(lam)), repr(float(x))]) + "\n")


def main():
    mp.mp.dps = OUTER_DPS
    out = sys.stdout
    out.write("family\tkind\tlambda_hex\tx_hex\tref\tregion\tlambda\tx\n")
    for family in ["wc", "card0", "card", "vm0", "vminf"]:
        end = {"wc": 1.0, "card0": 0.5, "card": 0.5}.get(family)
        for lam in LAMBDAS:
            for x in POINTS[family]:
                xm = mpf(x)
                reg = region(family, x)
                if x == 0.0:  # vminf at kappa = 0: the continuous part's limit and the atom
                    lamm = mpf(lam)
                    emit(out, family, "logd", lam, x, mp.log(lamm) - lamm - mp.log(4), "zero")
                    emit(out, family, "logp", lam, x, -lamm, "zero")
                    continue
                if end is not None and x == end:  # card0 at rho = 1/2: finite density, F = 1
                    lamm = mpf(lam)
                    # d'(rho) = 2 rho / ((1 + s) d) -> 1/d_max at rho = 1/2
                    emit(out, family, "logd", lam, x,
                         mp.log(lamm) - lamm * CARD0_DMAX - mp.log(CARD0_DMAX)
                         - log1mexp(lamm * CARD0_DMAX), "end")
                    continue
                logd, logp = law(family, xm, lam)
                emit(out, family, "logd", lam, x, logd, region(family, x, lam))
                emit(out, family, "logp", lam, x, logp, reg)
                # Quantiles at F(x) and at log F(x), both rounded to double.
                lp = logp
                p = float(mp.exp(lp))
                lpd = float(lp)
                atom = {"card": -mpf(lam) * CARD_DMAX, "vminf": -mpf(lam)}.get(family)
                for kind, target, arg in (("q", mp.log(mpf(p)) if p > 0 else None, p),
                                          ("qlog", mpf(lpd), lpd)):
                    if target is None or arg == 0.0 or target >= 0:
                        continue
                    if atom is not None and target <= atom:
                        continue
                    qv = quantile(family, target, lam)
                    if not (mpf("1e-307") < qv < mpf("1e307")):
                        continue
                    emit(out, family, kind, lam, arg, qv, region(family, float(qv)))
    # vm0 density below kappa = 1e-4 at large rates: the polynomial near its lambda*kappa limit,
    # and the distance branch beyond it.
    for lam, x in [(100.0, below(1e-4)), (100.0, 5e-5), (1e5, 5e-5), (1e5, 1e-7), (1e5, 1e-8),
                   (1e5, 1e-9), (1e7, 5e-5), (1e60, 1e-70), (1e60, 1e-63)]:
        logd, logp = law("vm0", mpf(x), lam)
        emit(out, "vm0", "logd", lam, x, logd, region("vm0", x, lam))


def log_upper(family, x, lam):
    """log(1 - F(x)) from the distance, without forming 1 - F."""
    lam = mpf(lam)
    d = DIST[family](x)
    if family in ("wc", "vm0"):
        return -lam * d
    if family == "card0":
        # The gap d_max - d from d_max^2 - d^2 = s - log(1 + s), at the working precision
        # (CARD0_DMAX above is fixed at import, with mpmath's default 15 digits).
        with work(2 * digits_lost(x) + 3 * digits_lost(mpf(1) / 2 - x)):
            dmax = mp.sqrt(1 - mp.log(2))
            s = mp.sqrt(1 - 4 * x * x)
            gap = (s - mp.log1p(s)) / (dmax + d)
            return -lam * d + log1mexp(lam * gap) - log1mexp(lam * dmax)
    return log1mexp(lam * d)


UPPER_EXTRA = {
    "wc": [1 - 2.0 ** -20, 1 - 2.0 ** -30, 1 - 2.0 ** -45, 1 - 2.0 ** -50],
    "card0": [0.3, 0.34, 0.35, 0.45, 0.499, 0.49999, 0.4999999, 0.49999999999, 0.4999999999999,
              below(below(0.5))],
    "card": [0.3, 0.45, 0.499, 0.49999, 0.4999999, 0.49999999999, below(below(0.5))],
    "vm0": [1e100, 1e200, 1e305, 1.7976931348623157e308],
    "vminf": [1e100, 1e200, 1e305, 1.7976931348623157e308],
}


def main_upper():
    mp.mp.dps = OUTER_DPS
    out = sys.stdout
    out.write("family\tkind\tlambda_hex\tx_hex\tref\tregion\tlambda\tx\n")
    for family in ["wc", "card0", "card", "vm0", "vminf"]:
        end = {"wc": 1.0, "card0": 0.5, "card": 0.5}.get(family)
        pts = sorted(set(POINTS[family] + UPPER_EXTRA[family]))
        for lam in LAMBDAS:
            for x in pts:
                if x == 0.0 or (end is not None and x >= end):
                    continue
                emit(out, family, "logq", lam, x, log_upper(family, mpf(x), lam),
                     region(family, x))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "upper":
        main_upper()
    else:
        main()
