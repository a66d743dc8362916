# RESULTS.md: the Bessel speed tables.
w("## Bessel I")
w("")
w("### In R, per element (n = ", if (!is.null(speed)) format(speed$n[speed$group == "bessel" & speed$impl == "ours .Call"][1], big.mark = ",") else "?", " for us; base besselI gets 5 elements at ν ≥ 1e4, where it fills floor(ν) + 1 orders per element)")
w("")
w("The grid is ν ∈ {0, 2.5, 100, 1e4, 1e6} × x ∈ {1, 100, 1e4}; at large ν those x underflow (exp(-x)·I_ν(x) of 1e-2032 at x = ν = 1e4), and only representable values are timed, so each ν ≥ 100 also gets x = 0.6627·ν (where νη − x ≈ 0: the unscaled value is moderate) and x = ν²/1000 (the scaled value is about e^-500).")
w("")
if (!is.null(bes_r)) table_md(bes_r[, 1:8])
w("### In C++, per call: ours beside GSL's gsl_sf_bessel_Inu_scaled and the region's floor")
w("")
w("Floor: the extended-precision calls the region makes by construction, on the point's own arguments — A: logl(sum) and expl, plus logl(x) and lgammal(ν+1) for 0 < ν < 32 (logl(ν) instead of lgammal for Stirling's series from ν = 32); B: logl(m), logl(q), hypotl, asinhl (or log1pl and logl), log1pl(S), expl; C: logl(x), logl(A), sqrt, expl. Above the floor are the series, the continued fractions and the recurrence.")
w("")
if (!is.null(bes_c)) {
  bc <- bes_c
  bc$`ours ÷ GSL` <- fmt_x(bc$ours / bc$gsl)
  bc$`ours ÷ floor` <- fmt_x(bc$ours / bc$floor)
  bc$ours <- fmt_ns(bc$ours); bc$gsl <- fmt_ns(bc$gsl); bc$floor <- fmt_ns(bc$floor)
  table_md(bc)
}
