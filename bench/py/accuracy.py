#!/usr/bin/env python3
"""Scores the values of bench/out/values.tsv (ours and the R peers, written exactly in hex)
against the mpmath references of bench/ref, and adds scipy's ive/iv on the same Bessel points.
Writes bench/out/accuracy.tsv: set, key1, key2, key3, impl, value, ref, err, kind.

Errors: relative for Bessel values, the von Mises distribution function and the PC densities,
distribution functions and quantiles (absolute where the reference is 0); absolute, in
radians, for von Mises quantiles and for distribution-function values below the smallest
normal double. A Bessel point whose reference is not a normal double (underflow or overflow)
is not scored.
"""
import csv
import os
import sys

import mpmath as mp

mp.mp.dps = 40
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.environ.get("BENCH_OUT", os.path.join(ROOT, "out"))
DBL_MIN, DBL_MAX = 2.2250738585072014e-308, 1.7976931348623157e308


def read(path):
    with open(path) as fh:
        return list(csv.DictReader(fh, delimiter="\t"))


def fromhex(s):
    return float("nan") if s in ("NA", "NaN", "-NaN") else float.fromhex(s)


def main():
    refs = {}
    for r in read(os.path.join(ROOT, "ref", "bessel.tsv")):
        s = mp.mpf(r["scaled"])
        refs[("bessel", r["x"], r["nu"], "scaled")] = s
        # exp of the double x itself: the decimal in the file is only its shortest repr.
        refs[("bessel", r["x"], r["nu"], "unscaled")] = s * mp.exp(mp.mpf(float(r["x"])))
    for r in read(os.path.join(ROOT, "ref", "vm_cdf.tsv")):
        refs[("pvm", r["kappa"], r["theta"], "")] = mp.mpf(r["cdf"])
    for r in read(os.path.join(ROOT, "ref", "vm_quantile.tsv")):
        refs[("qvm", r["kappa"], r["p"], "")] = mp.mpf(r["quantile"])
    for r in read(os.path.join(ROOT, "ref", "pc.tsv")):
        refs[("pc", r["family"], r["lambda"], f'{r["what"]} {r["arg"]}')] = mp.mpf(r["value"])

    rows = [(v["set"], v["key1"], v["key2"], v["key3"], v["impl"], fromhex(v["value"]))
            for v in read(os.path.join(OUT, "values.tsv"))]
    try:
        from scipy import special
        for key in [k for k in refs if k[0] == "bessel"]:
            x, nu = float(key[1]), float(key[2])
            val = special.ive(nu, x) if key[3] == "scaled" else special.iv(nu, x)
            rows.append((*key, "scipy " + ("ive" if key[3] == "scaled" else "iv"), float(val)))
    except ImportError:
        print("accuracy: scipy missing, no scipy column", file=sys.stderr)

    with open(os.path.join(OUT, "accuracy.tsv"), "w") as fh:
        fh.write("set\tkey1\tkey2\tkey3\timpl\tvalue\tref\terr\tkind\n")
        for s, k1, k2, k3, impl, val in rows:
            ref = refs.get((s, k1, k2, k3))
            if ref is None:
                continue
            kind = "abs" if s == "qvm" or ref == 0 else "rel"
            if s == "bessel" and not (DBL_MIN <= abs(ref) <= DBL_MAX):
                continue
            if kind == "rel" and abs(ref) < DBL_MIN:
                # A distribution function below the smallest normal double: 0 is the right
                # answer in double precision, so only the absolute error means anything.
                kind = "abs"
            if val != val:
                err = float("inf")
            elif kind == "abs":
                err = float(abs(mp.mpf(val) - ref))
            else:
                err = float(abs(mp.mpf(val) - ref) / abs(ref))
            fh.write(f"{s}\t{k1}\t{k2}\t{k3}\t{impl}\t{val!r}\t{mp.nstr(ref, 20)}\t{err!r}\t{kind}\n")


if __name__ == "__main__":
    sys.exit(main())
