#!/usr/bin/env python3
"""References for pcardioid/qcardioid/pwrappedcauchy/qwrappedcauchy (test-circular-pqr.R).
Closed forms at 120 digits on the exact doubles: d = theta - mu reduced exactly to [-pi, pi),
lower tail F(d), upper tail F(-d) (both laws are symmetric). Quantiles by findroot on the same
closed forms. Run from tests/testthat/ref:  python3 gen_circular_pqr.py > circular_pqr.tsv
Values are hexadecimal doubles (R reads them with as.numeric)."""
import mpmath as mp

mp.mp.dps = 120
PI = mp.pi


def reduce(theta, mu):
    d = mp.mpf(theta) - mp.mpf(mu)
    k = mp.floor((d + PI) / (2 * PI))
    return d - 2 * PI * k


def lower(law, d, rho):
    rho = mp.mpf(rho)
    if law == "card":
        return (d + PI) / (2 * PI) + rho * mp.sin(d) / PI
    if rho == 1:
        return mp.mpf(1) if d >= 0 else mp.mpf(0)
    e = d + PI
    if e == PI:
        return mp.mpf("0.5")
    return mp.atan((1 - rho) / (1 + rho) * mp.tan(e / 2)) / PI if d < 0 else \
        1 - mp.atan((1 - rho) / (1 + rho) * mp.tan((PI - d) / 2)) / PI


def h(x):
    return float(x).hex()


thetas = [-mp.mpf(float(PI)), -3.14159265, -3.1415926, -3.14, -3, -2, -1, -1e-10, 0, 1e-12, 0.5,
          2, 3, 3.1415926, float(PI), 7, 100, -1000.5]
mus = [0, 1, -2.5]
print("# law\tkind\trho\tmu\tx\tlower\tupper")
laws = {"card": [0, 0.1, 0.25, 0.4, 0.49, 0.5], "wc": [0, 0.1, 0.5, 0.9, 0.99, 0.999999]}
for law, rhos in laws.items():
    for rho in rhos:
        rd = mp.mpf(float(rho))
        for mu in mus:
            for th in thetas:
                thd = float(th)
                d = reduce(thd, mu)
                lo = lower(law, d, rd)
                up = lower(law, -d, rd) if law == "card" or d != 0 else mp.mpf("0.5")
                print("%s\tp\t%s\t%s\t%s\t%s\t%s" % (law, h(rd), h(mu), h(thd), h(lo), h(up)))
        # Quantiles: the angle of the lower-tail probability p, relative to mu = 0.
        for p in ["1e-300", "1e-100", "1e-20", "1e-10", "0.001", "0.1", "0.25", "0.3", "0.5",
                  "0.7", "0.9", "0.999"]:
            pd = mp.mpf(float(mp.mpf(p)))
            if pd == mp.mpf("0.5"):
                q = mp.mpf(0)
            else:
                f = lambda d: lower(law, d, rd) - pd
                a, b = -PI, mp.mpf(0) if pd < 0.5 else PI
                if pd > 0.5:
                    a = mp.mpf(0)
                # Bisection: robust for every rho (the law is continuous and increasing).
                lo_, hi_ = a, b
                for _ in range(400):
                    m = (lo_ + hi_) / 2
                    if f(m) < 0:
                        lo_ = m
                    else:
                        hi_ = m
                q = (lo_ + hi_) / 2
            print("%s\tq\t%s\t0\t%s\t%s\t%s" % (law, h(rd), h(pd), h(q), mp.nstr(q, 40)))
