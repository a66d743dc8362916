# RESULTS.md: accuracy of the tests' p-values (bench/R/htests_pvalues.R).
ray <- rd_tsv("htests_rayleigh.tsv")
kw <- rd_tsv("htests_kw.tsv")
w("## Test p-values")
w("")
w("### Rayleigh test: relative error of the p-value against the exact law")
w("")
w("Exact: mpmath (Kluyver's integral, the closed forms for n = 2 and 3, and the series of the law near its top; `tests/testthat/ref/gen_rayleigh_law.py`). Ours: `rayleigh_test`'s law at the reference's statistic. circular: `rayleigh.test` on a sample of ± a angles with the same statistic (form C: known mean direction 0). Rows whose exact p-value is below the smallest double are left out.")
w("")
if (!is.null(ray)) {
  r <- ray[ray$exact >= 2.2e-308, ]
  table_md(data.frame(form = r$form, n = r$n, Rbar = signif(r$rbar, 6), `exact p` = signif(r$exact, 4),
                      `ours` = fmt_e(r$err_ours), `circular` = fmt_e(r$err_circular), check.names = FALSE))
  w("Largest relative error: ours ", fmt_e(max(r$err_ours)), ", circular ",
    fmt_e(max(r$err_circular, na.rm = TRUE)), ".")
  w("")
}
w("### Kuiper and Watson tests of uniformity: error against a simulation of the null")
w("")
w("An independent simulation (1e6 uniform samples per n, seed 7; the package's tables come from another run) gives the upper-tail quantiles of the raw statistics at tail probabilities 0.999 to 2e-5; the table shows, over those quantiles, the largest absolute error of the p-value and its largest relative error for tail probabilities 1e-3 to 1e-2 (the rarer levels of a 1e6 simulation hold too few samples to check 5 %). `limit`: the limiting laws of Stephens' modified statistics, which the package used before and which `circular` tabulates; circular's `kuiper.test` and `watson.test` report only the band of tabulated critical values (0.15 to 0.01) a statistic falls in, no p-value.")
w("")
if (!is.null(kw)) {
  table_md(data.frame(n = kw$n, `Kuiper abs` = fmt_e(kw$kuiper_abs), `Kuiper rel (tail)` = fmt_e(kw$kuiper_rel),
                      `limit abs` = fmt_e(kw$kuiper_lim_abs), `limit rel` = fmt_e(kw$kuiper_lim_rel),
                      `Watson abs` = fmt_e(kw$watson_abs), `Watson rel (tail)` = fmt_e(kw$watson_rel),
                      `limit abs ` = fmt_e(kw$watson_lim_abs), `limit rel ` = fmt_e(kw$watson_lim_rel),
                      check.names = FALSE))
}
