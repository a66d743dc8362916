# RESULTS.md: PC priors and engine speed.
w("## PC priors, per element (λ = 1)")
w("")
w("Quantiles are fixed bisections (100 halvings for the von Mises priors, 120 for the cardioid priors, each halving one evaluation of the distribution function); random values are quantiles of one uniform each. There is no peer in R. The floor of a bisection is its 100–120 evaluations of the distance, so its cost is reported without a separate floor.")
w("")
if (!is.null(speed)) {
  d <- speed[speed$group == "pc", ]
  if (nrow(d)) {
    tab <- stats::reshape(d[, c("case", "impl", "ns")], idvar = "case", timevar = "impl", direction = "wide")
    names(tab) <- sub("^ns\\.", "", names(tab))
    for (j in 2:ncol(tab)) tab[[j]] <- fmt_ns(tab[[j]])
    names(tab)[1] <- "family"
    table_md(tab)
  }
}
w("## Engine routine, command 3, per linear-predictor value")
w("")
w("Reached as the engine reaches it: dlopen of the installed Ormathic.so and dlsym of `Ormat_cloglike_lavm` (host/include/ormathic_host.h), 4096 values per call, θ = 1, y = 0.7. Floor per value: link tan: log, exp, log1p; logit: exp, sin, log, exp, log; probit: erf, sin, log, exp (once-per-call work such as tan(y/2) and the normal quantile is in the floor loop too).")
w("")
if (!is.null(ecpp)) {
  parts <- do.call(rbind, strsplit(ecpp$name, "/"))
  e <- data.frame(impl = parts[, 1], link = sub("link=", "", parts[, 2]), ns = ecpp$ns / 4096)
  tab <- do.call(rbind, lapply(unique(e$link), function(l) {
    o <- e$ns[e$impl == "ours" & e$link == l]; f <- e$ns[e$impl == "floor" & e$link == l]
    data.frame(link = l, `ours per value` = fmt_ns(o), `floor per value` = fmt_ns(f), `ours ÷ floor` = fmt_x(o / f), check.names = FALSE)
  }))
  table_md(tab)
} else {
  w(paste(readLines(file.path(bench_out, "engine_cpp.txt")), collapse = " "))
  w("")
}
