# lavm_fit(): the engine routine as the fit calls it, the posterior against brute-force
# quadrature of the same posterior, a recovered simulation, the links, bad input and hard data.

eng_eval <- function(settings, cmd, theta = numeric(0), y = numeric(0), eta = numeric(0),
                     derivs = FALSE) {
  ormat_call("Ormat_C_lavm_engine_eval", settings, as.integer(cmd), as.double(theta),
             as.double(y), as.double(eta), derivs)
}

# Angles from the model: a von Mises angle phi carried back through the link, moved by eta.
lavm_sim <- function(eta, kappa, link = "tan") {
  phi <- (rvm(length(eta), 0, kappa) + pi) %% (2 * pi) - pi
  g <- (phi + pi) / (2 * pi)
  switch(link,
         tan = 2 * atan(tan(phi / 2) + eta),
         logit = 2 * pi * plogis(qlogis(g) + eta) - pi,
         probit = 2 * pi * pnorm(qnorm(g) + eta) - pi)
}

# The log-likelihood written out in R: the von Mises log density of the link's angle plus the
# log Jacobian, with R's qnorm and Bessel function.
loglik_r <- function(y, eta, kappa, link) {
  g <- (y + pi) / (2 * pi)
  vm <- function(phi) kappa * (cos(phi) - 1) - log(2 * pi * besselI(kappa, 0, TRUE))
  switch(link,
         tan = {
           t <- tan(y / 2)
           s <- t - eta
           vm(2 * atan(s)) + log1p(t * t) - log1p(s * s)
         },
         logit = {
           p <- plogis(qlogis(g) - eta)
           vm(2 * pi * p - pi) + log(p * (1 - p)) - log(g * (1 - g))
         },
         probit = {
           z <- qnorm(g)
           vm(2 * pi * pnorm(z - eta) - pi) + dnorm(z - eta, log = TRUE) - dnorm(z, log = TRUE)
         })
}

links <- c("tan", "logit", "probit")

test_that("the routine gives the engine's command 3 values: against high precision", {
  ref_file <- test_path("..", "..", "host", "data", "engine_loglik.tsv")
  skip_if_not(file.exists(ref_file), "not run from a source tree")
  ref <- utils::read.delim(ref_file, colClasses = "numeric")
  got <- numeric(nrow(ref))
  keys <- unique(ref[c("link", "theta")])
  for (i in seq_len(nrow(keys))) {
    rows <- which(ref$link == keys$link[i] & ref$theta == keys$theta[i])
    got[rows] <- eng_eval(list(lavm.link = keys$link[i]), 3L, keys$theta[i], ref$y[rows],
                          ref$eta[rows])
  }
  kappa <- exp(ref$theta)
  # The host test's tolerances: 1e-13 relative, the two-term log I0e's truncation above
  # theta = 11.512925, and the rounding the logit and probit formulas' conditioning amplifies.
  tol <- 1e-13 * pmax(1, abs(ref$value)) + ifelse(ref$theta > 11.512925, 1 / (16 * kappa^2), 0) +
    4 * ref$errscale
  expect_true(all(abs(got - ref$value) <= tol))
  expect_gt(nrow(ref), 4000)
})

test_that("the routine passes commands 1 and 2 and the settings record through", {
  s <- lavm_settings(link = "logit", prior = "vm0", u = 0.7, alpha = 0.1, initial.theta = 2.5)
  expect_identical(eng_eval(s, 1L), c(1, 2.5))
  expect_identical(eng_eval(lavm_settings(fixed.theta = TRUE), 1L), 0)
  # The log prior of theta is the PC prior carried to the log scale (dpc_vm0 at kappa, times kappa).
  lam <- pc_lambda_vm0(0.7, 0.1)
  expect_equal(eng_eval(s, 2L, 1.2), dpc_vm0(exp(1.2), lam, log = TRUE) + 1.2, tolerance = 1e-10)
  # The fit passes only the entries that differ from the engine's defaults: the same values.
  y <- c(-3, -1, 0.2, 2.9)
  eta <- c(0.3, -1, 2, 0)
  for (link in links) {
    full <- lavm_settings(link = link, u = 0.6)
    short <- Ormathic:::.lavm_record(full)
    expect_lt(length(short), length(full))
    expect_identical(eng_eval(short, 3L, 0.7, y, eta), eng_eval(full, 3L, 0.7, y, eta))
  }
})

test_that("the routine answers bad input with an R error or a well-formed value", {
  valid <- list(settings = lavm_settings(), cmd = 3L, theta = 0.5, y = c(-1, 0, 2),
                eta = c(0, 0.5, 1), derivs = TRUE)
  call <- function(args) {
    tryCatch(suppressWarnings(do.call(.Call, c(list("Ormat_C_lavm_engine_eval"), unname(args),
                                                PACKAGE = "Ormathic"))), error = identity)
  }
  expect_identical(dim(call(valid)), c(3L, 3L))
  bad <- list(character = c("a", "b", "c"), integer = 1:3, logical = c(TRUE, NA, FALSE),
              null = NULL, list = list(1, 2, 3), empty = double(), na = rep(NA_real_, 3),
              inf = c(-Inf, Inf, Inf), closure = function() 1, unnamed = list(1, 2),
              settings_bad = list(lavm.link = "probit"), cmd = -1L, huge = 1e300)
  problems <- character()
  for (arg in names(valid)) {
    for (label in names(bad)) {
      args <- valid
      args[arg] <- list(bad[[label]])
      out <- call(args)
      ok <- inherits(out, "error") || is.null(out) || is.double(out)
      if (!ok) problems <- c(problems, paste(arg, label))
    }
  }
  expect_identical(problems, character())
  # eta shorter than y is refused by the guard; a longer eta is read up to y's length.
  short <- call(replace(valid, "eta", list(0)))
  expect_s3_class(short, "error")
  expect_match(conditionMessage(short), "'eta' must be a double vector of length >= n", fixed = TRUE)
  expect_identical(call(replace(valid, "eta", list(c(0, 0.5, 1, 9)))), call(valid))
  # Long vectors with the number line's edges (ASan's redzones lie beyond blocks this size).
  edge <- c(NA, NaN, Inf, -Inf, 0, -0, 5e-324, .Machine$double.xmax, -pi, pi, 1e-300, 1e300)
  y <- c(edge, seq(-3, 3, length.out = 288))
  for (link in links) {
    out <- call(list(lavm_settings(link = link), 3L, 1, y, rev(y), TRUE))
    expect_identical(dim(out), c(300L, 3L))
  }
  # Every allocation collecting first: the results stay what they are.
  for (cmd in 1:3) {
    args <- replace(valid, "cmd", list(cmd))
    cl <- as.call(c(list(as.name(".Call"), "Ormat_C_lavm_engine_eval"), unname(args),
                    PACKAGE = "Ormathic"))
    plain <- eval(cl)
    gctorture(TRUE)
    tortured <- eval(cl)
    gctorture(FALSE)
    expect_identical(tortured, plain, label = paste("command", cmd))
  }
})

test_that("the derivatives in eta equal finite differences of the engine's values", {
  set.seed(3)
  y <- runif(300, -3.1, 3.1)
  eta <- rnorm(300, sd = 1.5)
  for (link in links) {
    s <- lavm_settings(link = link)
    for (theta in c(-2, 0.5, 3, 7)) {
      d <- eng_eval(s, 3L, theta, y, eta, derivs = TRUE)
      expect_identical(d[, 1L], eng_eval(s, 3L, theta, y, eta))
      # Steps scaled to the likelihood's width in eta, 1/sqrt(kappa): the central differences'
      # truncation and rounding errors stay well below the tolerances, relative to kappa.
      h <- c(1e-5, 1e-3) * exp(-max(theta, 0) / 2)
      f <- lapply(h, function(hh) {
        list(up = eng_eval(s, 3L, theta, y, eta + hh), down = eng_eval(s, 3L, theta, y, eta - hh))
      })
      d1 <- (f[[1L]]$up - f[[1L]]$down) / (2 * h[1L])
      d2 <- (f[[2L]]$up - 2 * d[, 1L] + f[[2L]]$down) / h[2L]^2
      scale <- pmax(1, exp(theta))
      expect_lt(max(abs(d1 - d[, 2L]) / pmax(scale, abs(d[, 2L]))), 1e-6, label = paste(link, theta))
      expect_lt(max(abs(d2 - d[, 3L]) / pmax(scale, abs(d[, 3L]))), 1e-4, label = paste(link, theta))
    }
  }
})

# Brute-force posterior of (beta, theta) by a tensor grid: every value from the routine, the
# same priors. Marginal moments by the trapezoid rule (spectrally accurate for such smooth,
# decaying integrands), quantiles from a spline through the marginal log density.
brute_force <- function(fit, y, X, settings, npts) {
  sm <- summary(fit)
  p <- ncol(X)
  k <- sm$hyper["kappa", ]
  ranges <- c(lapply(seq_len(p), function(j) sm$fixed$mean[j] + c(-8, 8) * sm$fixed$sd[j]),
              list(log(k$mean) + c(-8, 8) * k$sd / k$mean))
  grids <- lapply(seq_along(ranges), function(j) seq(ranges[[j]][1], ranges[[j]][2],
                                                     length.out = npts[j]))
  B <- as.matrix(expand.grid(grids[seq_len(p)]))
  eta <- as.vector(X %*% t(B))
  yy <- rep(y, nrow(B))
  th <- grids[[p + 1L]]
  rec <- Ormathic:::.lavm_record(settings)
  lp <- vapply(th, function(t) {
    colSums(matrix(eng_eval(rec, 3L, t, yy, eta), length(y))) + eng_eval(rec, 2L, t)
  }, numeric(nrow(B)))
  lp <- lp - 0.5 * fit$fixed_prec * rowSums(B^2) + 0.5 * p * log(fit$fixed_prec / (2 * pi))
  top <- max(lp)
  dens <- array(exp(lp - top), c(npts[seq_len(p)], npts[p + 1L]))
  cell <- prod(vapply(grids, function(g) diff(g[1:2]), 0))
  stats <- function(x, m, transform) {
    f <- stats::splinefun(x, log(m), method = "natural")
    xf <- seq(min(x), max(x), length.out = 20001L)
    d <- exp(f(xf))
    h <- diff(xf[1:2])
    cdf <- c(0, cumsum(0.5 * h * (d[-1L] + d[-length(d)])))
    d <- d / cdf[length(cdf)]
    cdf <- cdf / cdf[length(cdf)]
    tx <- transform(xf)
    mean <- sum(tx * d) * h
    c(mean = mean, sd = sqrt(sum(tx^2 * d) * h - mean^2),
      transform(stats::approx(cdf, xf, c(0.025, 0.5, 0.975), ties = "ordered")$y))
  }
  margins <- lapply(seq_len(p + 1L), function(j) apply(dens, j, sum))
  edge <- max(vapply(margins, function(m) max(m[c(1L, length(m))]) / max(m), 0))
  list(fixed = t(vapply(seq_len(p), function(j) stats(grids[[j]], margins[[j]], identity),
                        numeric(5L))),
       kappa = stats(th, margins[[p + 1L]], exp),
       mlik = top + log(sum(dens) * cell), edge = edge)
}

test_that("intercept and kappa: the posterior agrees with brute-force quadrature within 1 %", {
  cols <- c("mean", "sd", "0.025quant", "0.5quant", "0.975quant")
  cases <- list(
    list(link = "tan", n = 100L, beta = 0.8, kappa = 3, npts = c(81L, 81L)),
    list(link = "logit", n = 80L, beta = 0.5, kappa = 6, npts = c(81L, 81L)),
    list(link = "probit", n = 120L, beta = -0.4, beta1 = 0.5, kappa = 2, npts = c(31L, 31L, 31L))
  )
  for (case in cases) {
    set.seed(11)
    x <- rnorm(case$n)
    X <- if (is.null(case$beta1)) matrix(1, case$n, 1L) else cbind(1, x)
    y <- lavm_sim(as.vector(X %*% c(case$beta, case$beta1)), case$kappa, case$link)
    s <- lavm_settings(link = case$link)
    fit <- lavm_fit(if (ncol(X) == 1L) y ~ 1 else y ~ x, data.frame(y = y, x = x), settings = s)
    bf <- brute_force(fit, y, X, s, case$npts)
    lab <- paste(case$link, ncol(X))
    expect_lt(bf$edge, 1e-8, label = lab)  # the grid holds the whole posterior
    # The issue's goal: means, sds and quantiles within 1 % of the brute-force posterior's.
    fixed <- as.matrix(fit$fixed[, cols])
    expect_lt(max(abs(fixed - bf$fixed) / abs(bf$fixed)), 0.01, label = lab)
    kap <- unlist(fit$hyper["kappa", cols])
    expect_lt(max(abs(kap - bf$kappa) / abs(bf$kappa)), 0.01, label = lab)
    # The log marginal likelihood: the Laplace approximation's O(1/n) error in the log.
    expect_lt(abs(fit$mlik - bf$mlik), 0.02, label = lab)
  }
})

test_that("the fit's log-likelihood is the engine's command 3 at the latent mode", {
  set.seed(5)
  d <- data.frame(x = rnorm(200), g = gl(10, 20))
  for (link in links) {
    d$y <- lavm_sim(0.3 + 0.6 * d$x + rnorm(10, sd = 0.3)[d$g], 4, link)
    s <- lavm_settings(link = link)
    fit <- lavm_fit(y ~ x + (1 | g), d, settings = s)
    eta <- as.vector(fit$A %*% fit$mode$latent)
    theta <- fit$mode$psi[["theta"]]
    y <- Ormathic:::.lavm_angles(d$y)
    expect_identical(fit$mode$loglik, sum(eng_eval(s, 3L, theta, y, eta)), label = link)
    # Written out independently; the engine's probit takes Acklam's normal quantile (relative
    # error about 1e-9), the other links agree to rounding.
    tol <- if (link == "probit") 1e-7 else 1e-11
    expect_equal(fit$mode$loglik, sum(loglik_r(y, eta, exp(theta), link)), tolerance = tol,
                 label = link)
  }
})

test_that("a simulated model with a random intercept is recovered, under each link", {
  set.seed(7)
  m <- 30L
  d <- data.frame(x1 = rnorm(900), x2 = runif(900), g = gl(m, 30))
  u <- rnorm(m, sd = 0.4)
  beta <- c(0.2, 0.5, -0.6)
  for (link in links) {
    d$y <- lavm_sim(beta[1] + beta[2] * d$x1 + beta[3] * d$x2 + u[d$g], 5, link)
    fit <- lavm_fit(y ~ x1 + x2 + (1 | g), d, settings = lavm_settings(link = link))
    sm <- summary(fit)
    expect_identical(rownames(sm$fixed), c("(Intercept)", "x1", "x2"))
    expect_identical(rownames(sm$hyper), c("kappa", "sd_g"))
    expect_identical(names(sm$fixed), c("mean", "sd", "0.025quant", "0.5quant", "0.975quant",
                                        "mode"))
    # Truth inside 99.9 % intervals (mean +- 3.3 sd): a fixed seed, so no flakiness.
    expect_true(all(abs(sm$fixed$mean - beta) < 3.3 * sm$fixed$sd), label = link)
    expect_lt(abs(sm$hyper["kappa", "mean"] - 5), 3.3 * sm$hyper["kappa", "sd"], label = link)
    expect_lt(abs(sm$hyper["sd_g", "mean"] - 0.4), 3.3 * sm$hyper["sd_g", "sd"], label = link)
    re <- ranef(fit)$g
    expect_identical(rownames(re), levels(d$g))
    expect_gt(cor(re$mean, u), 0.9, label = link)
    expect_true(all(re$`0.025quant` < re$mean & re$mean < re$`0.975quant`))
    # Directions and linear predictors agree through the inverse link; predict() at the fit's
    # own rows brackets its fitted values.
    eta <- fitted(fit, type = "link")
    expect_equal(fitted(fit), Ormathic:::.lavm_inverse_link(eta, fit$settings$lavm.link),
                 tolerance = 1e-14)
    pr <- predict(fit, type = "link")
    expect_equal(pr$fit, eta, tolerance = 1e-12)
    expect_true(all(pr$lower < pr$fit & pr$fit < pr$upper))
    expect_identical(coef(fit), setNames(sm$fixed$mean, rownames(sm$fixed)))
    ll <- logLik(fit)
    expect_identical(as.numeric(ll), fit$mlik)
    expect_identical(attr(ll, "df"), 5L)
  }
})

test_that("predictions for new data: known and unknown levels, missing covariates", {
  set.seed(8)
  d <- data.frame(x = rnorm(300), site = gl(10, 30, labels = letters[1:10]))
  d$y <- lavm_sim(0.4 + 0.5 * d$x + rnorm(10, sd = 0.5)[d$site], 6)
  fit <- lavm_fit(y ~ x + (1 | site), d)
  nd <- data.frame(x = c(0, 0, 1, NA), site = c("b", "zz", NA, "b"), row.names = c("p", "q", "r", "s"))
  pr <- predict(fit, nd, type = "link")
  expect_identical(rownames(pr), rownames(nd))
  expect_true(all(is.na(pr["s", ])))
  # A level the fit does not know predicts at the population level, with the fixed part's sd.
  expect_equal(pr["q", "fit"], coef(fit)[["(Intercept)"]], tolerance = 1e-10)
  expect_equal(pr["q", "sd"], fit$fixed["(Intercept)", "sd"], tolerance = 1e-10)
  expect_equal(pr["p", "fit"], coef(fit)[["(Intercept)"]] + ranef(fit)$site["b", "mean"],
               tolerance = 1e-10)
  expect_equal(pr["r", "fit"], sum(coef(fit)), tolerance = 1e-10)
  dir <- predict(fit, nd[1:3, ], level = 0.9)
  expect_equal(dir$fit, 2 * atan(predict(fit, nd[1:3, ], type = "link", level = 0.9)$fit),
               tolerance = 1e-3)  # the median of eta against its mean: a slightly skewed mixture
  expect_true(all(dir$lower < dir$fit & dir$fit < dir$upper))
  # Without the grouping variable: the population-level prediction.
  expect_equal(predict(fit, data.frame(x = 0), type = "link")$fit, pr["q", "fit"])
})

test_that("formulas: bar terms anywhere, no intercept, interactions of grouping factors", {
  set.seed(9)
  d <- data.frame(x = rnorm(240), a = gl(4, 60), b = gl(6, 10, 240))
  d$y <- lavm_sim(0.5 * d$x + rnorm(24, sd = 0.3)[interaction(d$a, d$b)], 5)
  fit <- lavm_fit(y ~ (1 | a:b) + x - 1, d)
  expect_identical(rownames(fit$fixed), "x")
  expect_identical(names(fit$sizes), "a:b")
  expect_identical(rownames(fit$hyper), c("kappa", "sd_a:b"))
  fit0 <- lavm_fit(y ~ (1 | a), d)
  expect_identical(rownames(fit0$fixed), "(Intercept)")
  # Two grouping factors: three hyperparameters, integrated on the central composite design.
  fit2 <- lavm_fit(y ~ x + (1 | a) + (1 | b), d)
  expect_identical(rownames(fit2$hyper), c("kappa", "sd_a", "sd_b"))
  expect_identical(fit2$points$strategy, "ccd")
  expect_identical(names(ranef(fit2)), c("a", "b"))
  expect_true(all(is.finite(as.matrix(fit2$hyper))))
})

test_that("the grid and the central composite design give the same posterior", {
  set.seed(10)
  d <- data.frame(x = rnorm(400), g = gl(20, 20))
  d$y <- lavm_sim(0.3 + 0.7 * d$x + rnorm(20, sd = 0.5)[d$g], 3)
  grid <- lavm_fit(y ~ x + (1 | g), d)
  ccd <- lavm_fit(y ~ x + (1 | g), d, control = list(strategy = "ccd"))
  expect_identical(c(grid$points$strategy, ccd$points$strategy), c("grid", "ccd"))
  # Both integrate the same approximation: the fixed effects agree to a small part of their sd,
  # the log marginal likelihood to a few hundredths.
  expect_lt(max(abs(grid$fixed$mean - ccd$fixed$mean) / grid$fixed$sd), 0.02)
  expect_lt(max(abs(grid$fixed$sd / ccd$fixed$sd - 1)), 0.02)
  expect_lt(abs(grid$mlik - ccd$mlik), 0.05)
})

test_that("bad input is an error naming lavm_fit; missing values are dropped as lm drops them", {
  d <- data.frame(y = c(0.1, 0.5, 2, -1, 1.2, 0.3), x = 1:6, g = gl(2, 3), one = factor("a"),
                  s = letters[1:6])
  cases <- list(
    list(quote(lavm_fit(s ~ x, d)), "the response must be angles"),
    list(quote(lavm_fit(g ~ x, d)), "the response must be angles"),
    list(quote(lavm_fit(replace(y, 2, Inf) ~ x, d)), "the response has infinite values"),
    list(quote(lavm_fit(y ~ nothere + (1 | g), d)), "unknown variable in the formula: 'nothere'"),
    list(quote(lavm_fit(y ~ x + (1 | one), d)), "grouping factor 'one' has only one level"),
    list(quote(lavm_fit(~ x, d)), "the formula has no response"),
    list(quote(lavm_fit(y ~ (x | g), d)), "only random intercepts are supported"),
    list(quote(lavm_fit("y ~ x", d)), "'formula' must be a formula"),
    list(quote(lavm_fit(y ~ x, d, settings = list(link = "tan"))), "'settings' must be a list"),
    list(quote(lavm_fit(y ~ x, d, control = list(tolerance = 1))), "unknown entries: 'tolerance'"),
    list(quote(lavm_fit(y ~ x, d, control = list(maxit = -1))), "'control$maxit'"),
    list(quote(lavm_fit(y ~ x, d, sd_prior = c(u = 1, alpha = 2))), "'sd_prior' must be")
  )
  for (case in cases) {
    err <- tryCatch(eval(case[[1L]]), error = identity)
    expect_s3_class(err, "error")
    expect_identical(conditionCall(err), case[[1L]], label = deparse(case[[1L]]))
    expect_match(conditionMessage(err), case[[2L]], fixed = TRUE, label = deparse(case[[1L]]))
  }
  set.seed(12)
  d <- data.frame(y = lavm_sim(rep(0.5, 60), 4), x = rnorm(60), g = gl(6, 10))
  d$y[3] <- NA
  d$x[8] <- NA
  d$g[20] <- NA
  fit <- lavm_fit(y ~ x + (1 | g), d)
  expect_identical(fit$n, 57L)
  expect_length(fitted(fit), 57L)
  old <- options(na.action = "na.exclude")
  on.exit(options(old))
  fit_ex <- lavm_fit(y ~ x + (1 | g), d)
  expect_identical(which(is.na(fitted(fit_ex))), c(3L, 8L, 20L))
  options(na.action = "na.fail")
  expect_error(lavm_fit(y ~ x + (1 | g), d), "cannot build the model frame")
})

test_that("a mode search that does not converge is a warning, not a silent answer", {
  set.seed(13)
  d <- data.frame(y = lavm_sim(rep(0.5, 100), 4), g = gl(5, 20))
  expect_warning(lavm_fit(y ~ 1 + (1 | g), d, control = list(psi_maxit = 1)),
                 "mode of the hyperparameters' posterior did not converge")
  expect_warning(lavm_fit(y ~ 1 + (1 | g), d, control = list(maxit = 1)),
                 "Newton's method for the latent mode did not converge")
})

test_that("hard data: no signal, kappa 1e4, sigma near 0, theta held fixed", {
  finite_fit <- function(fit) {
    all(is.finite(as.matrix(fit$fixed))) && all(is.finite(as.matrix(fit$hyper))) &&
      is.finite(fit$mlik)
  }
  set.seed(14)
  d <- data.frame(x = rnorm(400), g = gl(20, 20))
  for (link in links) {
    d$y <- runif(400, -pi, pi)
    fit <- expect_silent(lavm_fit(y ~ x + (1 | g), d, settings = lavm_settings(link = link)))
    expect_true(finite_fit(fit), label = paste("uniform", link))
    expect_lt(fit$hyper["kappa", "mean"], 0.3)
  }
  d$y <- lavm_sim(0.2 + 0.3 * d$x, 1e4)
  fit <- expect_silent(lavm_fit(y ~ x, d))
  expect_true(finite_fit(fit))
  expect_lt(abs(log(fit$hyper["kappa", "0.5quant"] / 1e4)), 0.2)
  expect_lt(abs(fit$fixed["x", "mean"] - 0.3), 5 * fit$fixed["x", "sd"])
  d$y <- lavm_sim(0.2 + 0.3 * d$x + rnorm(20, sd = 1e-4)[d$g], 1e4)
  fit <- expect_silent(lavm_fit(y ~ x + (1 | g), d))
  expect_true(finite_fit(fit))
  expect_lt(fit$hyper["sd_g", "0.5quant"], 0.01)
  d$y <- lavm_sim(0.2 + 0.3 * d$x + rnorm(20, sd = 0.3)[d$g], 3)
  fit <- lavm_fit(y ~ x + (1 | g), d, settings = lavm_settings(initial.theta = log(3),
                                                               fixed.theta = TRUE))
  expect_true(finite_fit(fit))
  expect_equal(unlist(fit$hyper["kappa", ], use.names = FALSE), c(3, 0, 3, 3, 3, 3),
               tolerance = 1e-15)
  fit <- lavm_fit(y ~ x, d, settings = lavm_settings(initial.theta = log(3), fixed.theta = TRUE))
  expect_identical(fit$points$strategy, "none")
  expect_true(finite_fit(fit))
})

test_that("circular objects as the response; print, summary and plot run", {
  skip_if_not_installed("circular")
  set.seed(15)
  d <- data.frame(x = rnorm(100), g = gl(5, 20))
  y <- lavm_sim(0.3 + 0.4 * d$x, 5)
  d$yc <- circular::circular(y * 180 / pi, units = "degrees")
  d$y <- y
  a <- lavm_fit(yc ~ x + (1 | g), d)
  b <- lavm_fit(y ~ x + (1 | g), d)
  # Degrees back to radians rounds: the posteriors agree to that rounding.
  expect_equal(a$fixed, b$fixed, tolerance = 1e-6)
  out <- capture.output(print(b), print(summary(b)))
  expect_true(any(grepl("Fixed effects", out)))
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(plot(b), b)
})
