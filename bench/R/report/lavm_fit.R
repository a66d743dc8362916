# lavm_fit against long MCMC in Stan, its calibration and its speed: figures and targets, from
# bench/lavm_fit.tsv (written by bench/R/lavm_fit_stan.R and kept in the repository).
lv <- if (file.exists(file.path("bench", "lavm_fit.tsv"))) {
  utils::read.delim(file.path("bench", "lavm_fit.tsv"), stringsAsFactors = FALSE)
} else NULL
lv_links <- c("tan", "logit", "probit")
lv_get <- function(part, link, param, stat, col) {
  v <- lv[[col]][lv$part == part & lv$link == link & lv$param == param & lv$stat == stat]
  if (length(v)) v[1] else NA_real_
}
lv_params <- c("(Intercept)", "x1", "x2", "kappa", "sigma")
# One row per link and parameter: Stan's posterior beside lavm_fit's, and the measures of the goals.
lv_cmp <- NULL
if (!is.null(lv)) {
  lv_cmp <- do.call(rbind, lapply(lv_links, function(l) do.call(rbind, lapply(lv_params, function(p) {
    s <- vapply(c("mean", "sd", "q0.025", "q0.5", "q0.975", "ess"), function(st) lv_get("stan", l, p, st, "stan"), 0)
    f <- vapply(c("mean", "sd", "q0.025", "q0.5", "q0.975"), function(st) lv_get("lavm", l, p, st, "lavm"), 0)
    data.frame(link = l, param = p, s_mean = s[["mean"]], s_sd = s[["sd"]], s_q1 = s[["q0.025"]],
               s_q2 = s[["q0.5"]], s_q3 = s[["q0.975"]], ess = s[["ess"]], f_mean = f[["mean"]],
               f_sd = f[["sd"]], f_q1 = f[["q0.025"]], f_q2 = f[["q0.5"]], f_q3 = f[["q0.975"]],
               d_mean = (f[["mean"]] - s[["mean"]]) / s[["sd"]], r_sd = f[["sd"]] / s[["sd"]] - 1,
               r_q = max(abs(c(f[["q0.025"]] / s[["q0.025"]], f[["q0.5"]] / s[["q0.5"]],
                               f[["q0.975"]] / s[["q0.975"]]) - 1)),
               stringsAsFactors = FALSE)
  }))))
  have_lavm <- any(!is.na(lv_cmp$f_mean))
  fixed <- lv_cmp[lv_cmp$param %in% c("(Intercept)", "x1", "x2"), ]
  hyper <- lv_cmp[lv_cmp$param %in% c("kappa", "sigma"), ]
  worst <- function(d, col) { i <- which.max(abs(d[[col]])); sprintf("%s, %s", d$link[i], d$param[i]) }
  if (have_lavm) {
    target("lavm_fit vs Stan (30 groups × 20, each link): posterior means of β", "within 0.1 posterior sd",
           sprintf("largest %.3f sd (%s)", max(abs(fixed$d_mean)), worst(fixed, "d_mean")), max(abs(fixed$d_mean)) <= 0.1)
    target("lavm_fit vs Stan: posterior sds of β", "within 10 %",
           sprintf("largest %.1f %% (%s)", 100 * max(abs(fixed$r_sd)), worst(fixed, "r_sd")), max(abs(fixed$r_sd)) <= 0.1)
    target("lavm_fit vs Stan: 2.5/50/97.5 % quantiles of κ and σ", "within 10 %",
           sprintf("largest %.1f %% (%s)", 100 * max(hyper$r_q), worst(hyper, "r_q")), max(hyper$r_q) <= 0.1)
  } else {
    target("lavm_fit vs Stan (30 groups × 20, each link)", "means 0.1 sd, sds and κ/σ quantiles 10 %", "lavm_fit not run", NA)
  }
  cal <- lv[lv$part == "calib" & lv$param %in% c("(Intercept)", "x1", "x2"), ]
  if (nrow(cal)) {
    n_sets <- vapply(unique(cal$link), function(l) lv_get("calib", l, "all", "data_sets", "lavm"), 0)
    target(sprintf("calibration: 95 %% intervals of β cover the truth (%s data sets per link)", paste(unique(n_sets), collapse = "/")),
           "92–98 %", sprintf("%.1f %% to %.1f %% over %d coefficients × links", 100 * min(cal$lavm), 100 * max(cal$lavm), nrow(cal)),
           all(cal$lavm >= 0.92 & cal$lavm <= 0.98))
  }
  for (cs in c("n = 1e4, 100 groups", "n = 1e5, 1000 groups")) {
    v <- lv_get("speed", "tan", cs, "seconds_cpu", "lavm")
    goal <- if (grepl("1e5", cs)) 20 else 2
    if (!is.na(v)) target(sprintf("lavm_fit, %s, 2 covariates (CPU, min of 3)", cs), sprintf("≤ %g s", goal),
                          sprintf("%.2f s", v), v <= goal)
  }
  sp_ratio <- vapply(lv_links, function(l) lv_get("stan", l, "run", "seconds_cpu", "stan") /
                       lv_get("lavm", l, "run", "seconds_cpu", "lavm"), 0)
  if (any(!is.na(sp_ratio))) {
    target("lavm_fit vs Stan, same model and data (30 groups × 20; Stan: 4 chains, ESS ≥ 2000; CPU time)", "≥ 100× faster",
           sprintf("%s to %s over the links", fmt_x(min(sp_ratio, na.rm = TRUE)), fmt_x(max(sp_ratio, na.rm = TRUE))),
           all(sp_ratio >= 100, na.rm = TRUE))
  }
}
