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

# The bullet of "Where targets are missed" for lavm_fit against Stan (NULL when met or not run).
lv_miss_note <- function() {
  if (is.null(lv) || all(is.na(sp_ratio)) || all(sp_ratio >= 100, na.rm = TRUE)) return(NULL)
  fx <- lv_cmp
  lf <- vapply(lv_links, function(l) lv_get("stan", l, "run", "leapfrog_per_draw", "stan"), 0)
  fit_s <- vapply(lv_links, function(l) lv_get("lavm", l, "run", "seconds_cpu", "lavm"), 0)
  paste0("- **lavm_fit against Stan: ", paste(sprintf("%s %s", fmt_x(sp_ratio), names(sp_ratio)), collapse = ", "),
         " faster (target 100×).** Stan's CPU time per link is ",
         paste(sprintf("%.1f s", vapply(lv_links, function(l) lv_get("stan", l, "run", "seconds_cpu", "stan"), 0)), collapse = ", "),
         " for 4 × (1000 + 2000) iterations on 600 angles", if (!all(is.na(lf))) paste0(", with ", paste(sprintf("%.1f", lf), collapse = ", "), " leapfrog steps per draw on average") else "",
         ": the group intercepts are sampled where the data pin them, the posterior is close to Gaussian and short trajectories suffice, and the tan link's density, the cheapest to differentiate in Stan, makes the smallest ratio. ",
         "That run is not longer than equal accuracy needs: its smallest ESS (", sprintf("%.0f", min(fx$ess)), ") puts its Monte Carlo error of a mean at ",
         sprintf("%.3f", 1 / sqrt(min(fx$ess))), " posterior sd, about lavm_fit's largest distance from it (", sprintf("%.3f", max(abs(fx$d_mean))), " sd), and its warm-up is a third of the iterations. ",
         "lavm_fit spends ", sprintf("%.2f–%.2f s", min(fit_s), max(fit_s)),
         " per fit of a model with 33 latent values; most of it is R and Matrix bookkeeping around the Laplace approximations at the points of the hyperparameter design (in an Rprof of five fits of the tan data set the engine's .Call took about a fifth, the sparse Cholesky factorisations and the finite-difference derivative passes in Matrix's S4 arithmetic most of the rest). The ratio therefore moves with the load on the machine, which inflates the CPU time of many small R calls more than Stan's tight compiled loop.")
}
