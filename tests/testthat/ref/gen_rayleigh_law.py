#!/usr/bin/env python3
"""References for the exact laws of the Rayleigh statistics (tests/testthat/test-htests-pvalues.R):
P(R >= r) for the resultant length R of n uniform unit vectors, P(C >= c) for C = sum cos(theta_i),
and the density of C, with mpmath, each by a route independent of the package's contour integrals:
  - Kluyver's integral P(R < r) = r int_0^inf J1(rt) J0(t)^n dt (and for C the Fourier integral
    P(C >= c) = 1/2 - (1/pi) int_0^inf J0(t)^n sin(ct)/t dt), at 40 + (digits lost to 1 - p)
    digits, truncated where (2/(pi t))^(n/2) is below the accuracy needed (n >= 32);
  - n = 2 and n = 3 in closed form (R = 2|cos(phi/2)|; the density of the three-step walk,
    (2 sqrt3/pi) x/(3 + x^2) 2F1(1/3, 2/3; 1; x^2 (9 - x^2)^2 / (3 + x^2)^3), integrated);
    C for n = 2 as (1/pi^2) int_0^pi acos(c - cos t) dt;
  - within 2 of the top, the power series of the density of D = n - C (a sum of n variables
    1 - cos theta, each with density (pi sqrt(x (2 - x)))^-1), summed with exact rational
    coefficients, and for R its Abel integral.
Run from tests/testthat/ref:  python3 gen_rayleigh_law.py [previous.log] > rayleigh_law.tsv 2> this.log
Columns: form (R, C, dC), n, stat, eps = n - stat, value (p or density) and its logarithm (for
values beyond the double range), as hexadecimal doubles."""
import sys
import mpmath as mp

mp.mp.dps = 40


def hexd(x):
    return float(x).hex()


def truncation(n, digits):
    # |J0(t)|^n <= (2/(pi t))^(n/2): beyond this t the integrand is below 10^-(digits + 25),
    # the absolute accuracy that leaves 1 - p (of size 10^-digits) about 25 correct digits.
    return mp.mpf(2) / mp.pi * mp.mpf(10) ** (mp.mpf(2 * (25 + digits)) / n)


def kluyver_upper_r(n, r, digits):
    with mp.workdps(40 + digits):
        r = mp.mpf(r)
        tmax = truncation(n, digits)
        pts = [mp.mpf(0)] + [k * mp.pi / max(1, (r + n) / 4) for k in range(1, int(tmax * (r + n) / 4 / mp.pi) + 2)]
        f = lambda t: mp.besselj(1, r * t) * mp.besselj(0, t) ** n
        low = r * mp.quad(f, pts)
        return 1 - low


def fourier_upper_c(n, c, digits):
    with mp.workdps(40 + digits):
        c = mp.mpf(c)
        tmax = truncation(n, digits)
        pts = [mp.mpf(0)] + [k * mp.pi / max(1, (c + n) / 4) for k in range(1, int(tmax * (c + n) / 4 / mp.pi) + 2)]
        f = lambda t: mp.besselj(0, t) ** n * mp.sin(c * t) / t if t != 0 else c
        return mp.mpf(1) / 2 - mp.quad(f, pts) / mp.pi


def upper_r_n2(eps):
    return 4 / mp.pi * mp.asin(mp.sqrt(mp.mpf(eps)) / 2)


def p3_density(x):
    x = mp.mpf(x)
    z = x**2 * (9 - x**2) ** 2 / (3 + x**2) ** 3
    z = min(z, 1 - mp.mpf(10) ** (-mp.mp.dps))  # z <= 1, with its maximum at x = 1
    return 2 * mp.sqrt(3) / mp.pi * x / (3 + x**2) * mp.hyp2f1(mp.mpf(1) / 3, mp.mpf(2) / 3, 1, z)


def upper_r_n3(r):
    r = mp.mpf(r)
    pts = [r, 3] if r >= 1 else [r, 1, 3]
    return mp.quad(p3_density, pts)


def upper_c_n2(c):
    c = mp.mpf(c)
    # P(cos t2 >= c - cos t1) = acos(clip(c - cos t1)) / pi, t1 uniform on (0, pi).
    def g(t):
        v = c - mp.cos(t)
        if v >= 1:
            return mp.mpf(0)
        if v <= -1:
            return mp.pi
        return mp.acos(v)
    lo = mp.acos(min(1, c - 1)) if c - 1 > -1 else mp.pi
    if c >= 0:
        return mp.quad(g, [0, mp.acos(c - 1)]) / mp.pi**2
    return (mp.quad(g, [0, mp.acos(c + 1), mp.pi])) / mp.pi**2


# ---- the endpoint series, exact coefficients --------------------------------------------------
def series_coeffs(n, terms):
    # gamma_j = a_j(0) = prod (2i-1)^2 / (j! 8^j); e_J = [y^J] (sum gamma_j y^j)^n, by repeated
    # products of series with positive terms (no cancellation) at 80 digits.
    with mp.workdps(80):
        g = [mp.mpf(1)]
        for j in range(1, terms):
            g.append(g[-1] * mp.mpf((2 * j - 1) ** 2) / (8 * j))
        res = [mp.mpf(1)] + [mp.mpf(0)] * (terms - 1)
        for _ in range(n):
            res = [mp.fsum(res[i] * g[k - i] for i in range(k + 1)) for k in range(terms)]
        return res


_coef_cache = {}


def coefs(n, shift, terms=160):
    """e_J / Gamma(J + n/2 + shift) (2 pi)^(-n/2), J < terms."""
    key = (n, shift)
    if key not in _coef_cache:
        e = series_coeffs(n, terms)
        h = mp.mpf(n) / 2 + shift
        _coef_cache[key] = [e[J] / mp.gamma(J + h) * (2 * mp.pi) ** (-mp.mpf(n) / 2)
                            for J in range(terms)]
    return _coef_cache[key]


def density_d(n, x):
    """density of D = n - C at x < 2: (2 pi)^(-n/2) x^(n/2-1) sum_J e_J x^J / Gamma(J + n/2)."""
    x = mp.mpf(x)
    c = coefs(n, 0)
    return x ** (mp.mpf(n) / 2 - 1) * mp.polyval(c[::-1], x)


def upper_c_series(n, eps):
    x = mp.mpf(eps)
    c = coefs(n, 1)
    return x ** (mp.mpf(n) / 2) * mp.polyval(c[::-1], x)


def upper_r_series(n, eps):
    # x = eps (1 - v^2) takes out the root singularity at x = eps; the mass, of width
    # ~1/sqrt(n) in v near 0, is resolved by cutting [0, 1] there.
    eps = mp.mpf(eps)

    def f(v):
        x = eps * (1 - v * v)
        return density_d(n, x) * (n - x) * 2 * mp.sqrt(eps) / mp.sqrt(2 * n - x - eps)
    cuts = [mp.mpf(0)] + [k / mp.sqrt(n) for k in (1, 2, 4, 8) if k / mp.sqrt(n) < 0.8] + [mp.mpf(1)]
    return 2 * mp.quad(f, cuts)


rows = []
# A previous run's stderr (one line per row: form, n, stat, value to 20 digits) can be passed
# as the first argument: rows found there (by form, n and statistic) are taken from it instead
# of recomputed.
_done = []
if len(sys.argv) > 1:
    with open(sys.argv[1]) as f:
        _done = [line.split() for line in f if line[:2] in ("R ", "C ", "dC")]


def known(form, n, stat):
    for d in _done:
        if d[0] == form and int(d[1]) == n and d[2] == mp.nstr(stat, 8):
            return mp.mpf(d[3])
    return None


def add(form, n, stat, eps, value):
    rows.append((form, n, stat, eps, value))
    print(form, n, mp.nstr(stat, 8), mp.nstr(value, 20), file=sys.stderr)


# R: closed forms.
for eps in ["2e-8", "1e-3", "0.5", "1.5", "1.9", "1.99"]:
    e = mp.mpf(eps)
    add("R", 2, 2 - e, e, known("R", 2, 2 - e) or upper_r_n2(e))
for eps in ["3e-13", "1e-5", "0.3", "1", "1.7", "2", "2.5", "2.9"]:
    e = mp.mpf(eps)
    add("R", 3, 3 - e, e, known("R", 3, 3 - e) or upper_r_n3(3 - e))
# R: the series near the top (any n).
for n, eps in [(4, "1e-6"), (5, "0.01"), (7, "1.1"), (10, "1.81"), (12, "0.7"), (40, "1.5"),
               (100, "0.3"), (300, "1.9")]:
    e = mp.mpf(eps)
    add("R", n, n - e, e, upper_r_series(n, e))
# R: Kluyver's integral (the data sets by their n and eps, and a grid).
for n, eps, digits in [(310, "106.72534286806223", 70), (100, "11.740025946504014", 50),
                       (32, "5.9167123358597618", 13), (254, "173.40507499763163", 15),
                       (40, "12", 5), (50, "30", 15), (200, "60", 60),
                       (1000, "900", 8), (2000, "1800", 10)]:
    e = mp.mpf(eps)
    add("R", n, n - e, e, known("R", n, n - e) or kluyver_upper_r(n, n - e, digits))
# C: n = 2 by its integral, the series near the top, the Fourier integral elsewhere.
for c in ["-1.5", "-0.3", "0.3", "1", "1.7"]:
    cc = mp.mpf(c)
    with mp.workdps(30):
        add("C", 2, cc, 2 - cc, known("C", 2, cc) or upper_c_n2(cc))
for n, eps in [(2, "1e-10"), (3, "0.5"), (6, "1.9"), (20, "1.2"), (150, "0.01")]:
    e = mp.mpf(eps)
    add("C", n, n - e, e, known("C", n, n - e) or upper_c_series(n, e))
for n, c, digits in [(60, "-10", 3), (60, "20", 10), (100, "40", 20),
                     (500, "200", 40), (1000, "300", 30)]:
    cc = mp.mpf(c)
    add("C", n, cc, n - cc, known("C", n, cc) or fourier_upper_c(n, cc, digits))
# Density of C near the top.
for n, eps in [(2, "0.25"), (5, "1.1"), (9, "1.9"), (64, "0.5")]:
    e = mp.mpf(eps)
    add("dC", n, n - e, e, known("dC", n, n - e) or density_d(n, e))

print("# form\tn\tstat\teps\tvalue\tlog_value")
for form, n, stat, eps, value in rows:
    print(f"{form}\t{n}\t{hexd(stat)}\t{hexd(eps)}\t{hexd(value)}\t{hexd(mp.log(value))}")
