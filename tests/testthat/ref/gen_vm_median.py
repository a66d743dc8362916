#!/usr/bin/env python3
"""Reference quantiles of the centred von Mises law near its median, for test-vm-exact.R.

At p = 1/2 - delta (p a double, delta = 1/2 - p exact) the quantile y < 0 solves
int_y^0 exp(kappa (cos t - 1)) dt = delta * 2 pi I0(kappa) exp(-kappa): an angle of size
delta / f(0), which a quantile function must give to its own relative accuracy although p
itself sits next to 1/2.
Rows: kappa, p, y (doubles, hexadecimal).
Usage: python3 gen_vm_median.py > vm_median.tsv
"""
import mpmath as mp

mp.mp.dps = 40


def median_quantile(kappa, p):
    k = mp.mpf(kappa)
    delta = mp.mpf(1) / 2 - mp.mpf(p)
    z = 2 * mp.pi * mp.besseli(0, k) * mp.exp(-k)
    g = lambda y: mp.quad(lambda t: mp.exp(-2 * k * mp.sin(t / 2) ** 2), [y, 0]) - delta * z
    return mp.findroot(g, -delta * z, tol=mp.mpf(10) ** -36)


def main():
    print("kappa\tp\ty")
    for kappa in [0.1, 2.0, 100.0, 1e4]:
        for delta in [1e-13, 3e-10, 1e-7, 1e-5]:
            p = 0.5 - delta
            y = median_quantile(kappa, p)
            print("%s\t%s\t%s" % (float(kappa).hex(), p.hex(), float(y).hex()))


if __name__ == "__main__":
    main()
