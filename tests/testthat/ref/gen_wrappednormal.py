#!/usr/bin/env python3
"""References for dwrappednormal/pwrappednormal/qwrappednormal (test-wrappednormal.R).
mpmath at 120 digits on the exact doubles: d = theta - mu reduced exactly to [-pi, pi); the
density by the wrapped sum (sd <= 4, terms to |k| <= 40) or the Fourier series (sd > 4); the
tail from the cut L(e) = P[-pi <= D <= -pi + e], e = pi + d, by the masses of the normal law on
[(2k - 1) pi - e, (2k - 1) pi + e], k >= 1, each from erfc (sd <= 4), or by the Fourier series
of the integral (sd > 4). Lower tail F(d) = L(pi + d) for d <= 0 and 1 - L(pi - d) above; the
upper tail is F(-d) by symmetry. Quantiles by bisection on the same L.
Columns: kind, sd, mu, x, then for kind d: density, log density; for kind p: lower, upper,
log lower, log upper; for kind q: the quantile (mu = 0, x the lower-tail probability, or its
log for kind lq). Values are hexadecimal doubles (R reads them with as.numeric); a value below
the double range is written as 0 beside its log.
Run from tests/testthat/ref:  python3 gen_wrappednormal.py > wrappednormal.tsv"""
import mpmath as mp

mp.mp.dps = 120
PI = mp.pi


def reduce(theta, mu):
    d = mp.mpf(theta) - mp.mpf(mu)
    k = mp.floor((d + PI) / (2 * PI))
    return d - 2 * PI * k


def density(d, sd):
    sd = mp.mpf(sd)
    if sd <= 4:
        return mp.fsum(mp.npdf(d + 2 * PI * k, 0, sd) for k in range(-40, 41))
    rho = mp.exp(-sd * sd / 2)
    return (1 + 2 * mp.fsum(rho ** (p * p) * mp.cos(p * d) for p in range(1, 60))) / (2 * PI)


def from_cut(e, sd):
    sd = mp.mpf(sd)
    if sd <= 4:
        s2 = sd * mp.sqrt(2)
        return mp.fsum((mp.erfc(((2 * k - 1) * PI - e) / s2) - mp.erfc(((2 * k - 1) * PI + e) / s2)) / 2
                       for k in range(1, 40))
    rho = mp.exp(-sd * sd / 2)
    return (e + 2 * mp.fsum((-1) ** p * rho ** (p * p) * mp.sin(p * e) / p
                            for p in range(1, 60))) / (2 * PI)


def lower(d, sd):
    return from_cut(PI + d, sd) if d <= 0 else 1 - from_cut(PI - d, sd)


def h(x):
    return float(x).hex()


def logh(x):
    return h(mp.log(x)) if x > 0 else "-inf"


def val(x):
    # Below the smallest subnormal the double is 0; the log column carries the value.
    return h(x) if x > mp.mpf(2) ** -1074 else h(0)


sds = [0.01, 0.05, 0.1, 0.3, 0.7, 1, 1.5, 1.74, 1.76, 2, 3, 5, 10]
thetas = [-float(PI), -3.14159265, -3.14159, -3.1, -3, -2.5, -2, -1, -0.1, -1e-8, 0, 1e-5,
          0.5, 1, 2, 3, 3.1415926, 3.14159265358]
mus = [0, 1.5]
print("# kind\tsd\tmu\tx\tv1\tv2\tv3\tv4")
for sd in sds:
    for mu in mus:
        for th in thetas:
            th = float(th)
            d = reduce(th, mu)
            f = density(d, sd)
            print("d\t%s\t%s\t%s\t%s\t%s\t\t" % (h(sd), h(mu), h(th), val(f), logh(f)))
            lo = lower(d, sd)
            up = lower(-d, sd) if d != -PI else mp.mpf(1)
            print("p\t%s\t%s\t%s\t%s\t%s\t%s\t%s" % (h(sd), h(mu), h(th), val(lo), val(up),
                                                      logh(lo), logh(up)))


def quantile_from_cut(logs, sd):
    # The e in [0, pi] with log L(e) = logs, by bisection (L is increasing), to 1e-40 relative.
    lo_, hi_ = mp.mpf(0), PI
    for _ in range(2000):
        m = (lo_ + hi_) / 2
        if lo_ > 0 and hi_ / lo_ > 4:
            m = mp.sqrt(lo_ * hi_)
        elif lo_ == 0:
            m = hi_ / 16
        fm = from_cut(m, sd)
        if fm == 0 or mp.log(fm) < logs:
            lo_ = m
        else:
            hi_ = m
        if hi_ - lo_ < mp.mpf(10) ** -45 * hi_:
            break
    return (lo_ + hi_) / 2


mp.mp.dps = 60
for sd in [0.05, 0.3, 1, 1.74, 1.76, 3]:
    for lp in ["-700", "-230", "-46", "-11.5", "-2.3", "-1"]:
        lpd = float(mp.mpf(lp))
        e = quantile_from_cut(mp.mpf(lpd), sd)
        print("lq\t%s\t%s\t%s\t%s\t\t\t" % (h(sd), h(0), h(lpd), h(e - PI)))
