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
if (!is.null(bcpp) && any(bcpp$impl == "dd")) {
  w("### In C++, per call: the double-double path beside the x87 one")
  w("")
  w("Where long double has fewer than 64 significand bits (Apple silicon; forced here with ORMATHIC_FORCE_DOUBLE_DOUBLE), bessel_i takes its logarithms, exponentials and log-gamma in double-double arithmetic (src/extended.h) instead of x87 long double: the same source compiled twice into one benchmark, the same points, the same run (no allocation in the loop).")
  w("")
  get_ns <- function(impl, p) { v <- bcpp$ns[bcpp$impl == impl & bcpp$point == p]; if (length(v)) v[1] else NA }
  pts_dd <- unique(bcpp[bcpp$impl == "dd", c("point", "x", "nu", "region")])
  x87 <- vapply(pts_dd$point, get_ns, 0, impl = "ours")
  ddv <- vapply(pts_dd$point, get_ns, 0, impl = "dd")
  table_md(data.frame(x = signif(pts_dd$x, 6), nu = pts_dd$nu, Region = pts_dd$region,
                      x87 = fmt_ns(x87), `double-double` = fmt_ns(ddv), `double-double ÷ x87` = fmt_x(ddv / x87),
                      check.names = FALSE))
}
