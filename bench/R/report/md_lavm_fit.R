# RESULTS.md: lavm_fit against long MCMC in Stan, calibration, speed (figures from lavm_fit.R).
w("## lavm_fit: against long MCMC in Stan, calibration, speed")
w("")
if (is.null(lv)) {
  w("No results: run `Rscript bench/R/lavm_fit_stan.R` (writes bench/lavm_fit.tsv).")
  w("")
} else {
  lg <- function(l, p, st) lv_get("logdens", l, p, st, "stan")
  w("Model: y ~ x1 + x2 + (1 | grp), 30 groups × 20 angles, x1 and x2 standard normal; truth β = (0.4, 0.7, −0.5), κ = 6, σ = 0.5; one data set per link, simulated through the inverse of the link from von Mises angles. Priors as `lavm_fit`'s defaults: β ~ N(0, 1/0.001), θ = log κ with the engine's PC prior (base κ = ∞, u = 0.5, α = 0.5), σ exponential with P(σ > 1) = 0.01.")
  w("")
  w("The reference is bench/stan/lavm_ri.stan (rstan ", as.character(tryCatch(utils::packageVersion("rstan"), error = function(e) "?")),
    " from Debian), the same density written out in Stan (random intercepts centred). Its log density equals the package's (`dlavm` for the tan link, `dvm` and the link's Jacobian for logit and probit, `dpc_vminf` for κ, all constants kept) at 25 random points per link with κ from 0.05 to 8100: largest |Stan − package| ",
    sprintf("%.2g", max(vapply(lv_links, lg, 0, p = "Stan - package", st = "max_abs"))), " on log densities up to ",
    sprintf("%.2g", max(vapply(lv_links, lg, 0, p = "|log density|", st = "max"))), " (relative ",
    sprintf("%.2g", max(vapply(lv_links, lg, 0, p = "Stan - package", st = "max_rel"))), ": rounding). The engine forms the probit link's normal quantile with Acklam's approximation (relative error about 1e-9), the Stan model with R's `qnorm`.")
  w("")
  runs <- do.call(rbind, lapply(lv_links, function(l) data.frame(
    link = l, `draws per chain` = lv_get("stan", l, "run", "draws_per_chain", "stan"),
    `smallest ESS` = sprintf("%.0f", min(lv_cmp$ess[lv_cmp$link == l])),
    divergent = lv_get("stan", l, "run", "divergent", "stan"),
    `leapfrog steps per draw` = sprintf("%.1f", lv_get("stan", l, "run", "leapfrog_per_draw", "stan")),
    `Stan CPU, 4 chains (s)` = sprintf("%.1f", lv_get("stan", l, "run", "seconds_cpu", "stan")),
    `lavm_fit CPU (s)` = sprintf("%.3f", lv_get("lavm", l, "run", "seconds_cpu", "lavm")),
    `Stan ÷ lavm_fit` = fmt_x(lv_get("stan", l, "run", "seconds_cpu", "stan") / lv_get("lavm", l, "run", "seconds_cpu", "lavm")),
    check.names = FALSE)))
  w("Stan: NUTS, 4 chains of 1000 warm-up iterations and as many draws as make the smallest bulk and tail ESS of β, κ and σ exceed 2000 (Monte Carlo error of a mean below 0.025 posterior sd), adapt_delta 0.9; the chains run one after the other in one R process whose CPU time is reported (compilation not counted). The group intercepts are sampled as β₀ + u_g, which the data of each group pin down; sampled as u_g (or σz_g) they trade off against β₀ along a narrow ridge and the ESS of β₀ falls to about 5 % of the draws. lavm_fit: CPU time, minimum of 3 fits.")
  w("")
  table_md(runs)
  f3 <- function(x) ifelse(is.na(x), "–", sprintf("%.4g", x))
  tab <- data.frame(link = lv_cmp$link, parameter = lv_cmp$param,
                    `Stan mean (sd)` = sprintf("%s (%s)", f3(lv_cmp$s_mean), f3(lv_cmp$s_sd)),
                    `lavm_fit mean (sd)` = sprintf("%s (%s)", f3(lv_cmp$f_mean), f3(lv_cmp$f_sd)),
                    `Δmean / sd` = ifelse(is.na(lv_cmp$d_mean), "–", sprintf("%+.3f", lv_cmp$d_mean)),
                    `sd ratio − 1` = ifelse(is.na(lv_cmp$r_sd), "–", sprintf("%+.1f %%", 100 * lv_cmp$r_sd)),
                    `Stan 2.5/50/97.5 %` = sprintf("%s / %s / %s", f3(lv_cmp$s_q1), f3(lv_cmp$s_q2), f3(lv_cmp$s_q3)),
                    `lavm_fit 2.5/50/97.5 %` = sprintf("%s / %s / %s", f3(lv_cmp$f_q1), f3(lv_cmp$f_q2), f3(lv_cmp$f_q3)),
                    `largest quantile ratio − 1` = ifelse(is.na(lv_cmp$r_q), "–", sprintf("%.1f %%", 100 * lv_cmp$r_q)),
                    check.names = FALSE)
  w("Goals: means within 0.1 posterior sd and sds within 10 % for β; quantiles within 10 % for κ and σ (shown for every parameter; a quantile of β near 0 makes its ratio meaningless).")
  w("")
  table_md(tab)
  cal <- lv[lv$part == "calib", ]
  if (nrow(cal)) {
    w("Calibration: for each link, independent data sets of the model above (same truth, new covariates, intercepts and angles); the share of 95 % credible intervals (2.5 % and 97.5 % quantiles of `summary(fit)$fixed`) that hold the true β. Goal 92–98 %; with 200 sets the binomial sd of a share near 95 % is 1.5 points.")
    w("")
    ct <- do.call(rbind, lapply(unique(cal$link), function(l) data.frame(
      link = l, `data sets` = lv_get("calib", l, "all", "data_sets", "lavm"),
      `fits failed` = lv_get("calib", l, "all", "failed", "lavm"),
      warnings = lv_get("calib", l, "all", "warnings", "lavm"),
      `(Intercept)` = sprintf("%.1f %%", 100 * lv_get("calib", l, "(Intercept)", "coverage", "lavm")),
      x1 = sprintf("%.1f %%", 100 * lv_get("calib", l, "x1", "coverage", "lavm")),
      x2 = sprintf("%.1f %%", 100 * lv_get("calib", l, "x2", "coverage", "lavm")),
      all = sprintf("%.1f %%", 100 * lv_get("calib", l, "all", "coverage", "lavm")),
      check.names = FALSE)))
    table_md(ct)
    # Pooled over the links, a coefficient's share against 95 % in binomial standard deviations.
    pool <- do.call(rbind, lapply(c("(Intercept)", "x1", "x2"), function(b) {
      k <- vapply(unique(cal$link), function(l) lv_get("calib", l, b, "coverage", "lavm") * lv_get("calib", l, "all", "data_sets", "lavm"), 0)
      n <- sum(vapply(unique(cal$link), function(l) lv_get("calib", l, "all", "data_sets", "lavm"), 0))
      data.frame(b = b, share = sum(k) / n, n = n, z = (sum(k) / n - 0.95) / sqrt(0.95 * 0.05 / n))
    }))
    w("Pooled over the links: ", paste(sprintf("%s %.1f %% of %d (%+.1f binomial sd from 95 %%)", pool$b, 100 * pool$share, pool$n, pool$z), collapse = "; "),
      ". A pooled share far from 95 % would suggest intervals of that coefficient too wide (above) or too narrow (below) for this design, even where every link stays inside the goal; the Stan table above shows lavm_fit's sds within a few per cent of the exact posterior's, so such a departure would point to the exact posterior or to chance, not to the approximation (an interval 3 % too wide moves the coverage by only 0.3 points).")
    w("")
  }
  spd <- lv[lv$part == "speed" & lv$stat == "seconds_cpu", ]
  if (nrow(spd)) {
    w("Speed: the tan link, 2 standard normal covariates, groups of equal size; minimum of 3 fits.")
    w("")
    table_md(data.frame(case = spd$param, goal = ifelse(grepl("1e5", spd$param), "≤ 20 s", "≤ 2 s"),
                        `CPU (s)` = sprintf("%.2f", spd$lavm),
                        `wall (s)` = sprintf("%.2f", vapply(spd$param, function(p) lv_get("speed", "tan", p, "seconds_wall", "lavm"), 0)),
                        check.names = FALSE))
  }
}
