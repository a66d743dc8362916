#!/usr/bin/env python3
"""High-precision references for the engine routine of the lavm model.

Writes beside this script:
  engine_loglik.tsv  link, theta, y, eta, t, value, errscale
  engine_prior.tsv   selector, u, alpha, theta, value, errscale

Inputs are doubles (printed with 17 significant digits); values are the exact formulas at those
binary inputs, with mpmath at 60 digits:
  link 0  the lavm log density at location eta and kappa = exp(theta), at the double
          t = tan(y/2) that the routine computes (t is written out; the column is repr of the
          double, so a reader can check it is the same one);
  link 1  the logit-link formula, with the constants pi and 2*pi as the doubles the routine uses;
  link 2  the probit-link formula, z from Acklam's rational function (coefficients as doubles);
  prior   log(lambda) - lambda*d(kappa) + log|d'(kappa)| + theta with the exact distance of each
          base model and the rate from (u, alpha), the A-inverse solved exactly.
errscale is a first-order bound of the double-precision rounding of the routine's own sequence of
operations (each operation perturbed by one unit roundoff, absolute changes summed): the part of
the error that the formula's conditioning, not the implementation, decides. It is 0 for link 0,
whose tolerance is set by the test. Where the logit link's p rounds to 1 the routine replaces
log(p(1 - p)) by a stable form, so its error there lies far below this bound of the plain formula.
Run: /usr/bin/python3 host/data/gen_engine_lavm.py
"""
import math
import os

from mpmath import mp, mpf, besseli, log, log1p, sin, exp, sqrt, erf, findroot

mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EPS = mpf(2) ** -53
PI_D = mpf(3.141592653589793)
TWO_PI_D = mpf(6.283185307179586)
LOG2PI_D = mpf(1.8378770664093456)
LOG2PI = log(2 * mp.pi)
Y_MAX = 3.141592653588793
T_MAX = 1999577358807.155


def read_acklam():
    coefs = {}
    with open(os.path.join(ROOT, "tools", "data", "acklam_normal_quantile.tsv")) as f:
        for line in f:
            if line.startswith("#") or line.startswith("name"):
                continue
            name, value = line.split()
            coefs[name] = mpf(float(value))
    return coefs


ACK = read_acklam()


def scaled_bessel(nu, k):
    """exp(-k) I_nu(k) for k >= 0; Hankel's series above 1e4."""
    k = mpf(k)
    if k == 0:
        return mpf(1) if nu == 0 else mpf(0)
    if k <= 1e4:
        return besseli(nu, k) * exp(-k)
    mu4 = 4 * nu * nu
    s, term, j = mpf(1), mpf(1), 1
    while True:
        term = -term * (mu4 - (2 * j - 1) ** 2) / (j * 8 * k)
        s += term
        if abs(term) < mpf(10) ** (-75) or j > 80:
            break
        j += 1
    return s / sqrt(2 * mp.pi * k)


_log_i0e_cache = {}


def log_i0e_theta(theta):
    if theta not in _log_i0e_cache:
        _log_i0e_cache[theta] = log(scaled_bessel(0, exp(mpf(theta))))
    return _log_i0e_cache[theta]


def double_t(y):
    return T_MAX if y > Y_MAX else math.tan(0.5 * max(y, -Y_MAX))


def loglik_link0(theta, y, eta):
    t = double_t(y)
    k = exp(mpf(theta))
    m = (mpf(t) - mpf(eta)) ** 2
    v = -2 * k * m / (1 + m) - LOG2PI - log_i0e_theta(theta) + log1p(mpf(t) ** 2) - log1p(m)
    return t, v


class Rounding:
    """Applies a relative perturbation of `scale` units roundoff to the operation numbered `which`."""

    def __init__(self, which):
        self.which = which
        self.count = 0

    def __call__(self, x, scale=1):
        i = self.count
        self.count += 1
        return x * (1 + scale * EPS) if i == self.which else x


def horner(coefs, x):
    v = mpf(0)
    mag = mpf(0)
    for c in coefs:
        v = v * x + c
        mag = mag * abs(x) + abs(c)
    return v, mag


def acklam(g, g_double):
    """Acklam's rational function (branch chosen at the routine's double g) and a bound of the
    relative rounding error of its evaluation in double precision."""
    a = [ACK["a%d" % i] for i in range(1, 7)]
    b = [ACK["b%d" % i] for i in range(1, 6)] + [mpf(1)]
    c = [ACK["c%d" % i] for i in range(1, 7)]
    d = [ACK["d%d" % i] for i in range(1, 5)] + [mpf(1)]
    if g_double < 0.02425 or g_double > 0.97575:
        tail = g if g_double < 0.02425 else 1 - g
        q = sqrt(-2 * log(tail))
        num, nm = horner(c, q)
        den, dm = horner(d, q)
        z = num / den if g_double < 0.02425 else -num / den
        cond = 2 * 6 * (nm / abs(num) + dm / abs(den)) + 4
        return z, cond
    q = g - mpf("0.5")
    r = q * q
    num, nm = horner(a, r)
    den, dm = horner(b, r)
    z = num * q / den
    cond = 2 * 6 * (nm / abs(num) + dm / abs(den)) + 4 if num != 0 else mpf(0)
    return z, cond


def scaled_vm_term(rd, theta, p):
    arg = rd(rd(TWO_PI_D * p) - PI_D) * mpf("0.5")
    sn = rd(sin(arg))
    ls = rd(log(rd(sn * sn)))
    return rd(-2 * rd(exp(rd(ls + mpf(theta)))) - LOG2PI_D)


def loglik_logit(rd, theta, y, eta, L):
    g = rd(rd(mpf(y) + PI_D) / TWO_PI_D)
    h = rd(1 - g)
    p = rd(1 / rd(1 + rd(exp(-rd(rd(log(rd(g / h))) - mpf(eta))))))
    v = scaled_vm_term(rd, theta, p)
    r1 = rd(rd(v - rd(L, 4)) + rd(log(rd(rd(1 - p) * p))))
    return rd(r1 - rd(log(rd(h * g))))


def loglik_probit(rd, theta, y, eta, L):
    g_double = (y + 3.141592653589793) / 6.283185307179586
    g = rd(rd(mpf(y) + PI_D) / TWO_PI_D)
    z, cond = acklam(g, g_double)
    z = rd(z, cond)
    zm = rd(z - mpf(eta))
    p = rd(rd(erf(rd(mpf(0.7071067811865476) * zm))) + 1) * mpf("0.5")
    v = scaled_vm_term(rd, theta, p)
    jac = rd(rd(z * z) - rd(zm * zm)) * mpf("0.5")
    return rd(jac + rd(v - rd(L, 4)))


def with_errscale(f, *args):
    base = f(Rounding(-1), *args)
    rd = Rounding(-1)
    f(rd, *args)
    total = mpf(0)
    for i in range(rd.count):
        total += abs(f(Rounding(i), *args) - base)
    return base, total


def nexts(x):
    return [math.nextafter(x, -math.inf), x, math.nextafter(x, math.inf)]


def loglik_rows():
    rows = []
    thetas0 = [-30.0, -12.0, -5.0, -1.0, 0.0, 0.5, 2.0, 5.0, 11.5129, 11.512925, 11.51293, 20.0, 30.0]
    ys0 = [-math.pi, -3.1415926535, -3.0, -2.0, -1.0, -0.3, -1e-9, 0.0, 1e-9, 0.3, 1.0, 2.0, 3.0,
           3.1415926535, math.pi]
    etas0 = [-20.0, -7.5, -2.0, -1.0, -0.1, 0.0, 1e-8, 0.1, 1.0, 2.0, 7.5, 20.0]
    for theta in thetas0:
        for y in ys0:
            for eta in etas0:
                t, v = loglik_link0(theta, y, eta)
                rows.append((0, theta, y, eta, t, v, mpf(0)))
    # t == eta exactly, and observations beyond pi - 1e-12 on both sides.
    for theta in (-3.0, 0.0, 4.0):
        for y in (0.5, -2.5, 3.2, -3.2, 1e300, -1e300):
            for eta in (double_t(0.5), -1.0, 19.0):
                t, v = loglik_link0(theta, y, eta)
                rows.append((0, theta, y, eta, t, v, mpf(0)))
    thetas = [-30.0, -4.0, 0.0, 1.0, 3.0, 8.0, 11.5129, 11.51293, 30.0]
    ys = [-3.141592653, -3.0, -2.5, -1.0, -0.2, 0.0, 1e-7, 0.4, 1.5, 2.9, 3.141592653]
    ys += [(g * 6.283185307179586) - 3.141592653589793 for g in (0.02, 0.03, 0.97, 0.98)]
    etas = [-20.0, -5.0, -1.3, -0.2, 0.0, 0.2, 1.3, 5.0, 20.0]
    for link, f in ((1, loglik_logit), (2, loglik_probit)):
        for theta in thetas:
            L = log_i0e_theta(theta)
            for y in ys:
                for eta in etas:
                    v, err = with_errscale(f, theta, y, eta, L)
                    rows.append((link, theta, y, eta, 0.0, v, err))
    return rows


def A(k):
    return scaled_bessel(1, k) / scaled_bessel(0, k)


def vm0_distance(k):
    """d and d' of the base model kappa = 0, with A and A'."""
    a = A(k)
    kld = k * a - k - log(scaled_bessel(0, k))
    d = sqrt(kld)
    ap = 1 - a * a - a / k
    return d, k * ap / (2 * d), a, ap


def vminf_distance(k):
    a = A(k)
    d = sqrt(1 - a)
    ap = 1 - a * a - a / k
    return d, ap / (2 * d), a, ap


def rate(selector, u, alpha):
    """lambda, and a bound of its relative rounding error in the routine."""
    u_m, alpha_m = mpf(u), mpf(alpha)
    if selector != 1:
        return -log(1 - alpha_m) / sqrt(1 - u_m), mpf(0)
    if u <= 1e-05:
        return -log(alpha_m) / u_m, mpf(0)
    k = findroot(lambda x: A(x) - u_m, mpf(2 * u) if u < 0.5 else mpf(1) / (2 * (1 - u_m)))
    d2 = u_m * k - k - log(scaled_bessel(0, k))
    # log I0e(k) carries the rounding of I0e itself: an absolute error of about 2 eps.
    rel = EPS * (u_m * k + k + 2) / (2 * d2)
    return -log(alpha_m) / sqrt(d2), rel


def log_prior(theta, selector, u, alpha):
    lam, lam_rel = rate(selector, u, alpha)
    k = exp(mpf(theta))
    if selector == 1:
        d, dp, a, ap = vm0_distance(k)
    else:
        d, dp, a, ap = vminf_distance(k)
    v = log(lam) - lam * d + log(dp) + theta
    err = abs(1 - lam * d) * lam_rel
    exact_branch = theta <= 11.512925464970229 and (selector != 1 or theta >= -9.210340371976184)
    if exact_branch:
        if selector == 1:
            d2_err = EPS * (k + k * a + 2)
        else:
            d2_err = EPS * (1 + 2 * a)
        err += (lam + 1 / d) * d2_err / (2 * d)
        err += EPS * (1 + a * a + a / k + (2 * a + 1 / k) * 2 * a) / ap
    return v, err


def prior_rows():
    rows = []
    settings = [(0, 0.5, 0.5), (2, 0.5, 0.5), (-3, 0.5, 0.5), (0, 0.1, 0.05), (0, 0.9, 0.1),
                (0, 0.99, 0.5), (0, 1e-3, 0.9),
                (1, 0.5, 0.5), (1, 0.1, 0.05), (1, 0.9, 0.1), (1, 0.99, 0.5), (1, 1e-05, 0.5),
                (1, 1e-07, 0.5), (1, 1.2e-05, 0.5), (1, 1e-3, 0.01), (1, 0.53, 0.3),
                (1, math.nextafter(0.53, 0), 0.3), (1, 0.85, 0.5), (1, math.nextafter(0.85, 0), 0.5)]
    thetas = [x / 4.0 for x in range(-120, 121, 5)]
    thetas += nexts(-9.210340371976184) + nexts(11.512925464970229) + [-9.3, -9.1, 11.4, 11.6]
    for sel, u, alpha in settings:
        for theta in sorted(set(thetas)):
            v, err = log_prior(theta, sel, u, alpha)
            rows.append((sel, u, alpha, theta, v, err))
    return rows


def main():
    with open(os.path.join(HERE, "engine_loglik.tsv"), "w") as f:
        f.write("link\ttheta\ty\teta\tt\tvalue\terrscale\n")
        for link, theta, y, eta, t, v, err in loglik_rows():
            f.write("%d\t%.17g\t%.17g\t%.17g\t%r\t%s\t%s\n"
                    % (link, theta, y, eta, t, mp.nstr(v, 25), mp.nstr(err, 6)))
    with open(os.path.join(HERE, "engine_prior.tsv"), "w") as f:
        f.write("selector\tu\talpha\ttheta\tvalue\terrscale\n")
        for sel, u, alpha, theta, v, err in prior_rows():
            f.write("%d\t%.17g\t%.17g\t%.17g\t%s\t%s\n"
                    % (sel, u, alpha, theta, mp.nstr(v, 25), mp.nstr(err, 6)))


if __name__ == "__main__":
    main()
