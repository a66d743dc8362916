# RESULTS.md: accuracy tables.
w("## Accuracy")
w("")
w("### Bessel I: relative error against mpmath, per region")
w("")
w("Points: a log grid x ∈ [0.1, 1e4] × ν ∈ {0, 0.5, 2.5} ∪ [0.1, 1e6], a ring around the radius 287.35 where region C hands over to region B, the line x = 287, and the large-order timing points. Points whose true value is not a normal double are not scored (for the unscaled form that is most of the large-ν grid). `scipy` is `ive` for the scaled and `iv` for the unscaled form. NaN/Inf means the implementation returned a non-finite or NaN value where the true value is a normal double.")
w("")
w("![relative error of the scaled Bessel function over (x, ν): ours, base R, scipy](bessel_error.png)")
w("")
if (!is.null(bes_acc)) {
  t <- bes_acc[order(bes_acc$key3, bes_acc$region, bes_acc$impl), ]
  table_md(data.frame(Form = t$key3, Region = t$region, Implementation = t$impl, points = t$n,
                      `median rel. error` = fmt_e(t$median), `max rel. error` = fmt_e(t$err), check.names = FALSE))
}
w("### Von Mises distribution function and quantiles")
w("")
w("Errors against mpmath (quadrature of the density; quantiles by root finding on it). pvm: absolute error of F, and relative error of F wherever F is a normal double (the points go down to F = 1e-8684 at κ = 1e4, where 0 is the right answer in double precision). circular's series sums to rounding noise of about 1e-16, or to 0, where F is far below that, hence its enormous relative errors at κ = 100; the package's table keeps relative accuracy in both tails. qvm: absolute error in radians. circular's functions are run only at κ ≤ 100 (see above). Points at the floor of a panel (1e-19) are exact.")
w("")
w("![von Mises p and q errors](vm_accuracy.png)")
w("")
if (!is.null(acc)) {
  e <- acc[acc$set == "pvm" & acc$impl == "ours pvm()" & acc$kind == "rel", ]
  if (nrow(e)) {
    r <- abs(as.numeric(e$ref))
    hi <- e[r >= 1e-100, ]
    lo <- e[r < 1e-100, ]
    w("The package documents its default table as within 1e-8 absolute and, where F ≥ 1e-100, within 1e-5 relative: here the largest relative error of pvm() where F ≥ 1e-100 is ",
      fmt_e(max(hi$err)), " (κ = ", hi$key1[which.max(hi$err)], ", θ = ", hi$key2[which.max(hi$err)], ")",
      if (nrow(lo)) sprintf(", and below 1e-100 it reaches %s (κ = %s, θ = %s, F = %s), outside the documented range.",
                            fmt_e(max(lo$err)), lo$key1[which.max(lo$err)], lo$key2[which.max(lo$err)], signif(as.numeric(lo$ref[which.max(lo$err)]), 3)) else ".")
    w("")
  }
}
if (!is.null(vm_acc)) table_md(data.frame(Routine = vm_acc$Routine, kappa = vm_acc$kappa, Implementation = vm_acc$Implementation,
                                         points = vm_acc$points, `max abs. error` = fmt_e(vm_acc$max_abs),
                                         `max rel. error` = fmt_e(vm_acc$max_rel), check.names = FALSE))
w("### PC priors: largest relative error against mpmath, per family and function")
w("")
w("λ ∈ {0.5, 5}; d and p at 5–6 values spanning the parameter range, q at p ∈ {1e-6, 0.01, 0.1, 0.5, 0.9, 0.99}, u (the upper tail, `lower.tail = FALSE`) at the same values and further out (κ up to 1e300, ρ within 1e-11 of 1/2 and 2^-40 of 1). The reference density is mpmath's derivative of the reference distribution function. The upper tails inherit the compiled distances' own cancellation where those have it (vm0 at small κ, vminf up to κ = 1e5, card near ρ = 1/2); elsewhere they keep full relative accuracy far into the tail.")
w("")
if (!is.null(pc_acc)) {
  pw <- pc_worst[order(pc_worst$key1, pc_worst$what), ]
  table_md(data.frame(family = pw$key1, `function` = pw$what, `max rel. error` = fmt_e(pw$err),
                      `at (λ, argument)` = paste0("λ = ", pw$key2, ", ", sub("^. ", "", pw$key3)),
                      check.names = FALSE))
}
