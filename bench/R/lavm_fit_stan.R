# lavm_fit against long MCMC in Stan, its calibration and its speed. Writes bench/lavm_fit.tsv
# (kept in the repository: the Stan runs take minutes, and the report reads this file).
# Usage: Rscript bench/R/lavm_fit_stan.R [logdens] [stan] [compare] [calib] [speed]
#   (all parts by default; a part run alone replaces only its own rows of the TSV)
# Environment: BENCH_OUT (compiled model, Stan draws), BENCH_QUICK=1 (short runs, for trying).
source(file.path("bench", "R", "common.R"))

parts <- commandArgs(trailingOnly = TRUE)
if (!length(parts)) parts <- c("logdens", "stan", "compare", "calib", "speed")
if (!requireNamespace("rstan", quietly = TRUE)) {
  # The Stan rows already in the TSV stay; tools/install-deps.sh bench installs rstan.
  message("rstan is not installed: the Stan parts are skipped")
  parts <- setdiff(parts, c("logdens", "stan"))
}
tsv <- file.path("bench", "lavm_fit.tsv")
links <- c("tan", "logit", "probit")
have_fit <- has_fun("lavm_fit")
if (!have_fit) message("lavm_fit is not in this build of Ormathic: its parts are skipped")

# ---- The model and the simulated data --------------------------------------------------------

settings <- lavm_settings()          # the defaults of lavm_fit: link set per run below
sd_prior <- c(u = 1, alpha = 0.01)
fixed_prec <- 0.001
truth <- list(beta = c(`(Intercept)` = 0.4, x1 = 0.7, x2 = -0.5), kappa = 6, sigma = 0.5)
lambda_kappa <- pc_lambda_vminf(settings$lavm.u, settings$lavm.alpha)
lambda_sigma <- -log(sd_prior[["alpha"]]) / sd_prior[["u"]]

# y from a von Mises angle phi through the inverse of the link at eta (engine_links.cpp).
inverse_link <- function(phi, eta, link) {
  switch(link,
         tan = { t <- atan(tan(phi / 2) + eta); 2 * t },
         logit = 2 * pi * stats::plogis(stats::qlogis((phi + pi) / (2 * pi)) + eta) - pi,
         probit = 2 * pi * stats::pnorm(stats::qnorm((phi + pi) / (2 * pi)) + eta) - pi)
}

simulate <- function(link, seed, groups = 30L, per_group = 20L, tr = truth) {
  set.seed(seed)
  n <- groups * per_group
  d <- data.frame(x1 = stats::rnorm(n), x2 = stats::rnorm(n),
                  grp = factor(rep(sprintf("g%03d", seq_len(groups)), each = per_group)))
  u <- stats::rnorm(groups, 0, tr$sigma)
  eta <- tr$beta[[1]] + tr$beta[[2]] * d$x1 + tr$beta[[3]] * d$x2 + u[as.integer(d$grp)]
  d$y <- inverse_link(rvm(n, 0, tr$kappa), eta, link)
  d
}
model_formula <- y ~ x1 + x2 + (1 | grp)

# The angle on the link's line, as the engine forms it (y held inside +-(pi - 1e-12) for tan).
link_line <- function(y, link) {
  y_max <- 3.141592653588793
  g <- (y + pi) / (2 * pi)
  switch(link, tan = tan(0.5 * pmax(pmin(y, y_max), -y_max)), logit = stats::qlogis(g),
         probit = stats::qnorm(g))
}

stan_data <- function(d, link) {
  X <- stats::model.matrix(~ x1 + x2, d)
  list(N = nrow(d), P = ncol(X), G = nlevels(d$grp), link = match(link, links) - 1L,
       yt = link_line(d$y, link), X = X[, -1, drop = FALSE], group = as.integer(d$grp), fixed_prec = fixed_prec,
       lambda_kappa = lambda_kappa, lambda_sigma = lambda_sigma)
}

# The same log posterior density from the package's own densities: dlavm (tan link), dvm with
# the Jacobian of the link (logit, probit), dpc_vminf for kappa moved to theta = log(kappa).
ref_log_density <- function(d, link, beta, theta, sigma, u) {
  X <- stats::model.matrix(~ x1 + x2, d)
  eta <- drop(X %*% beta) + u[as.integer(d$grp)]
  kappa <- exp(theta)
  g <- (d$y + pi) / (2 * pi)
  ll <- switch(link,
    tan = dlavm(d$y, mu = eta, kappa = kappa, log = TRUE),
    logit = {
      w <- stats::qlogis(g) - eta
      p <- stats::plogis(w)
      dvm(2 * pi * p - pi, 0, kappa, log = TRUE) + stats::plogis(w, log.p = TRUE) +
        stats::plogis(-w, log.p = TRUE) - log(g * (1 - g))
    },
    probit = {
      q <- stats::qnorm(g)
      dvm(2 * pi * stats::pnorm(q - eta) - pi, 0, kappa, log = TRUE) +
        stats::dnorm(q - eta, log = TRUE) - stats::dnorm(q, log = TRUE)
    })
  sum(ll) + dpc_vminf(kappa, lambda_kappa, log = TRUE) + theta +
    sum(stats::dnorm(beta, 0, 1 / sqrt(fixed_prec), log = TRUE)) +
    stats::dexp(sigma, lambda_sigma, log = TRUE) +
    sum(stats::dnorm(u, 0, sigma, log = TRUE))
}

# ---- Stan -------------------------------------------------------------------------------------

# Debian's r-cran-bh ships no headers of its own (it depends on libboost-dev), and rstan refuses
# to compile without a Boost directory: hand it one whose boost/ is the system's.
compile_stan <- function() {
  boost <- file.path(bench_out, "boost_include")
  dir.create(boost, showWarnings = FALSE, recursive = TRUE)
  if (!file.exists(file.path(boost, "boost"))) file.symlink("/usr/include/boost", file.path(boost, "boost"))
  cache <- file.path(bench_out, "lavm_ri_stanmodel.rds")
  src <- file.path("bench", "stan", "lavm_ri.stan")
  key <- tools::md5sum(src)[[1]]
  if (file.exists(cache)) {
    m <- readRDS(cache)
    if (identical(attr(m, "source_md5"), key)) return(m)
  }
  # Compiled in a separate R: rstan's parallel chains failed to load the model's library
  # ("NULL value passed for DllInfo") in the session that compiled it, never after readRDS.
  message("compiling ", src, " (a minute or two)")
  code <- sprintf(paste0("m <- rstan::stan_model('%s', model_name = 'lavm_ri', boost_lib = '%s'); ",
                         "attr(m, 'source_md5') <- '%s'; saveRDS(m, '%s')"),
                  src, normalizePath(boost), key, cache)
  if (system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code))) != 0) stop("Stan compilation failed")
  readRDS(cache)
}

# CPU seconds of the process (all its threads), and wall-clock seconds, of one call.
time_once <- function(expr_fn) {
  gc(FALSE)
  c0 <- cpu_now(); w0 <- proc.time()[["elapsed"]]
  val <- expr_fn()
  list(cpu = cpu_now() - c0, wall = proc.time()[["elapsed"]] - w0, value = val)
}

rows <- list()
add <- function(part, link, param, stat, stan = NA_real_, lavm = NA_real_) {
  rows[[length(rows) + 1L]] <<- data.frame(part = part, link = link, param = param, stat = stat,
                                           stan = stan, lavm = lavm, stringsAsFactors = FALSE)
}
old_rows <- if (file.exists(tsv)) utils::read.delim(tsv, stringsAsFactors = FALSE) else NULL

# ---- Part: the Stan log density equals the package's -----------------------------------------

if ("logdens" %in% parts) {
  model <- compile_stan()
  for (link in links) {
    d <- simulate(link, seed = 11)
    sd <- stan_data(d, link)
    fit0 <- rstan::sampling(model, data = sd, chains = 0)
    set.seed(12)
    diffs <- vapply(seq_len(25), function(k) {
      # kappa from 0.05 to 8100: both branches of the Stan I0 and of the prior's distance.
      p <- list(beta = stats::rnorm(3), theta = stats::runif(1, -3, 9), sigma = stats::runif(1, 0.05, 2))
      p$u <- stats::rnorm(sd$G, 0, p$sigma)
      sp <- list(beta = p$beta, theta = p$theta, sigma = p$sigma, icpt = p$beta[1] + p$u)
      lp_stan <- rstan::log_prob(fit0, rstan::unconstrain_pars(fit0, sp), adjust_transform = FALSE)
      lp_ref <- ref_log_density(d, link, p$beta, p$theta, p$sigma, p$u)
      c(lp_stan - lp_ref, abs(lp_ref))
    }, numeric(2))
    message(sprintf("log density %-6s: Stan - package in [%.3g, %.3g] (|log density| up to %.3g)",
                    link, min(diffs[1, ]), max(diffs[1, ]), max(diffs[2, ])))
    add("logdens", link, "Stan - package", "max_abs", stan = max(abs(diffs[1, ])))
    add("logdens", link, "Stan - package", "spread", stan = diff(range(diffs[1, ])))
    add("logdens", link, "|log density|", "max", stan = max(diffs[2, ]))
    add("logdens", link, "Stan - package", "max_rel", stan = max(abs(diffs[1, ]) / diffs[2, ]))
  }
}

# ---- Part: long MCMC on each link's data set --------------------------------------------------

stan_summary <- function(fit) {
  dr <- as.matrix(fit, pars = c("beta", "kappa", "sigma"))
  colnames(dr) <- c(names(truth$beta), "kappa", "sigma")
  mon <- rstan::monitor(rstan::extract(fit, pars = c("beta", "kappa", "sigma"), permuted = FALSE),
                        warmup = 0, print = FALSE)
  ess <- pmin(mon[, "Bulk_ESS"], mon[, "Tail_ESS"])
  data.frame(param = colnames(dr), mean = colMeans(dr), sd = apply(dr, 2, stats::sd),
             q0.025 = apply(dr, 2, stats::quantile, 0.025), q0.5 = apply(dr, 2, stats::median),
             q0.975 = apply(dr, 2, stats::quantile, 0.975), ess = ess, row.names = NULL)
}

if ("stan" %in% parts) {
  model <- compile_stan()
  for (link in links) {
    d <- simulate(link, seed = 100 + match(link, links))
    sd <- stan_data(d, link)
    iter <- if (quick) 600L else 3000L
    repeat {
      # The chains one after the other in this process, so that its CPU clock, like lavm_fit's,
      # counts all of their work and none of the other users' of the machine.
      t <- time_once(function() rstan::sampling(model, data = sd, chains = 4, cores = 1,
                                                iter = iter, warmup = 1000L, seed = 7,
                                                refresh = 0, control = list(adapt_delta = 0.9)))
      fit <- t$value
      s <- stan_summary(fit)
      if (quick || min(s$ess) > 2000 || iter >= 24000L) break
      iter <- 1000L + 2L * (iter - 1000L)
      message("  ESS ", round(min(s$ess)), " below 2000: again with ", iter - 1000L, " draws per chain")
    }
    el <- rstan::get_elapsed_time(fit)
    ndiv <- sum(rstan::get_divergent_iterations(fit))
    leapfrog <- mean(unlist(lapply(rstan::get_sampler_params(fit, inc_warmup = FALSE),
                                   function(x) x[, "n_leapfrog__"])))
    message("  ESS: ", paste(sprintf("%s %.0f", s$param, s$ess), collapse = ", "))
    message(sprintf("Stan %-6s: %d draws per chain, smallest ESS %.0f, %d divergent, %.1f s CPU (chains' own clocks %.1f s)",
                    link, iter - 1000L, min(s$ess), ndiv, t$cpu, sum(el)))
    for (j in seq_len(nrow(s))) {
      for (st in c("mean", "sd", "q0.025", "q0.5", "q0.975", "ess")) add("stan", link, s$param[j], st, stan = s[[st]][j])
    }
    add("stan", link, "run", "draws_per_chain", stan = iter - 1000L)
    add("stan", link, "run", "divergent", stan = ndiv)
    add("stan", link, "run", "leapfrog_per_draw", stan = leapfrog)
    add("stan", link, "run", "seconds_cpu", stan = t$cpu)
    add("stan", link, "run", "seconds_chains", stan = sum(el))
  }
}

# ---- Part: lavm_fit on the same data sets ------------------------------------------------------

fit_summary <- function(fit) {
  s <- summary(fit)
  tab <- rbind(s$fixed, s$hyper)
  rownames(tab)[rownames(tab) == "sd_grp"] <- "sigma"
  data.frame(param = rownames(tab), mean = tab$mean, sd = tab$sd, q0.025 = tab[["0.025quant"]],
             q0.5 = tab[["0.5quant"]], q0.975 = tab[["0.975quant"]], row.names = NULL)
}

lavm_call <- function(d, link) {
  lavm_fit(model_formula, d, settings = lavm_settings(link = link), sd_prior = sd_prior,
           fixed_prec = fixed_prec)
}

if ("compare" %in% parts && have_fit) {
  for (link in links) {
    d <- simulate(link, seed = 100 + match(link, links))
    fits <- lapply(1:3, function(r) time_once(function() lavm_call(d, link)))
    s <- fit_summary(fits[[1]]$value)
    for (j in seq_len(nrow(s))) {
      for (st in c("mean", "sd", "q0.025", "q0.5", "q0.975")) add("lavm", link, s$param[j], st, lavm = s[[st]][j])
    }
    add("lavm", link, "run", "seconds_cpu", lavm = min(vapply(fits, `[[`, 0, "cpu")))
    add("lavm", link, "run", "seconds_wall", lavm = min(vapply(fits, `[[`, 0, "wall")))
    message(sprintf("lavm_fit %-6s: %.2f s CPU", link, min(vapply(fits, `[[`, 0, "cpu"))))
  }
}

# ---- Part: calibration -------------------------------------------------------------------------

if ("calib" %in% parts && have_fit) {
  n_sets <- if (quick) 20L else 200L
  for (link in links) {
    cover <- matrix(NA, n_sets, length(truth$beta), dimnames = list(NULL, names(truth$beta)))
    failed <- 0L
    warned <- 0L
    t0 <- cpu_now()
    for (k in seq_len(n_sets)) {
      d <- simulate(link, seed = 1000L * match(link, links) + k)
      s <- tryCatch(withCallingHandlers(summary(lavm_call(d, link))$fixed, warning = function(w) {
        warned <<- warned + 1L
        invokeRestart("muffleWarning")
      }), error = function(e) NULL)
      if (is.null(s)) { failed <- failed + 1L; next }
      cover[k, ] <- s[names(truth$beta), "0.025quant"] <= truth$beta &
        truth$beta <= s[names(truth$beta), "0.975quant"]
    }
    for (b in names(truth$beta)) add("calib", link, b, "coverage", lavm = mean(cover[, b], na.rm = TRUE))
    add("calib", link, "all", "coverage", lavm = mean(cover, na.rm = TRUE))
    add("calib", link, "all", "data_sets", lavm = sum(stats::complete.cases(cover)))
    add("calib", link, "all", "failed", lavm = failed)
    add("calib", link, "all", "warnings", lavm = warned)
    message(sprintf("calibration %-6s: coverage %s (%d sets, %d failed, %d warnings, %.0f s CPU)", link,
                    paste(sprintf("%.3f", colMeans(cover, na.rm = TRUE)), collapse = " "),
                    sum(stats::complete.cases(cover)), failed, warned, cpu_now() - t0))
  }
}

# ---- Part: speed on large data -----------------------------------------------------------------

if ("speed" %in% parts && have_fit) {
  cases <- list(list(n = 1e4, groups = 100L, label = "n = 1e4, 100 groups"),
                list(n = 1e5, groups = 1000L, label = "n = 1e5, 1000 groups"))
  if (quick) cases <- cases[1]
  for (cs in cases) {
    d <- simulate("tan", seed = 5, groups = cs$groups, per_group = cs$n / cs$groups)
    runs <- lapply(1:3, function(r) time_once(function() lavm_call(d, "tan")))
    label <- cs$label
    add("speed", "tan", label, "seconds_cpu", lavm = min(vapply(runs, `[[`, 0, "cpu")))
    add("speed", "tan", label, "seconds_wall", lavm = min(vapply(runs, `[[`, 0, "wall")))
    message(sprintf("speed %s: %.2f s CPU, %.2f s wall (min of 3)", label,
                    min(vapply(runs, `[[`, 0, "cpu")), min(vapply(runs, `[[`, 0, "wall"))))
  }
}

# ---- Write: this run's rows replace the same parts of the previous file -----------------------

new <- do.call(rbind, rows)
if (!is.null(new)) {
  keep <- if (is.null(old_rows)) NULL else old_rows[!(old_rows$part %in% unique(new$part)), , drop = FALSE]
  out <- rbind(keep, new)
  out <- out[order(match(out$part, c("logdens", "stan", "lavm", "calib", "speed")), match(out$link, links)), ]
  utils::write.table(out, tsv, sep = "\t", quote = FALSE, row.names = FALSE)
  message("wrote ", tsv)
}
