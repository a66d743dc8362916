# circ_fit() and its methods: the closed von Mises fit against circular::mle.vonmises, recovery
# of known parameters for every law, and the methods' contracts.

circular_samples <- function() {
  e <- new.env()
  nms <- c("fisherB1c", "fisherB3c", "fisherB4c", "fisherB7c", "fisherB11c", "fisherB12c",
           "fisherB6c", "fisherB13c", "wind")
  utils::data(list = nms, package = "circular", envir = e)
  out <- c(mget(nms[1:6], e), e$fisherB6c, e$fisherB13c, list(wind = circular::circular(e$wind)))
  lapply(out, function(x) x[!is.na(x)])
}

test_that("the von Mises fit agrees with circular::mle.vonmises; kappa is the exact A1inv(Rbar)", {
  skip_if_not_installed("circular")
  worst_peer <- 0
  for (x0 in circular_samples()) {
    x <- as.numeric(circular::conversion.circular(x0, units = "radians", zero = 0,
                                                  rotation = "counter"))
    for (bias in c(FALSE, TRUE)) {
      fit <- circ_fit(x0, bias = bias)
      peer <- circular::mle.vonmises(circular::circular(x), bias = bias)
      d <- fit$coefficients[["mu"]] - as.numeric(peer$mu)
      expect_lt(abs(atan2(sin(d), cos(d))), 1e-8)
      k <- A1inv(circ_rbar(x))
      if (bias) {
        n <- length(x)
        k <- if (k < 2) max(k - 2 / (n * k), 0) else (n - 1)^3 * k / (n^3 + n)
      }
      expect_identical(coef(fit)[["kappa"]], k)
      worst_peer <- max(worst_peer, abs(peer$kappa / k - 1))
    }
  }
  # The peer's closed-form inverse is off by up to about 7e-3 on these samples.
  expect_gt(worst_peer, 1e-3)
})

test_that("each law recovers known parameters within a few standard errors, n = 20 and 1e4", {
  laws <- list(
    vm = list(r = function(n) rvm(n, 1, 3), true = c(1, 3)),
    lavm = list(r = function(n) rlavm(n, 0.6, 4), true = c(0.6, 4)),
    wrappedcauchy = list(r = function(n) rwrappedcauchy(n, -2, 0.6), true = c(-2, 0.6)),
    cardioid = list(r = function(n) rcardioid(n, 2.5, 0.35), true = c(2.5, 0.35))
  )
  set.seed(20)
  for (law in names(laws)) {
    for (n in c(20, 1e4)) {
      fit <- circ_fit(laws[[law]]$r(n), law)
      est <- coef(fit)
      se <- sqrt(diag(vcov(fit)))
      d <- est - laws[[law]]$true
      if (law != "lavm") d[1] <- atan2(sin(d[1]), cos(d[1]))
      # 4 standard errors: 8 comparisons, each failing by chance with probability 6e-5.
      expect_true(all(abs(d) < 4 * se), label = sprintf("%s, n = %d: %s", law, n,
                                                         paste(signif(d / se, 3), collapse = " ")))
    }
  }
})

test_that("the numerical fits sit at a stationary point of the log density", {
  set.seed(3)
  x <- rwrappedcauchy(200, 1, 0.5)
  fit <- circ_fit(x, "wrappedcauchy")
  ll <- function(mu, rho) sum(dwrappedcauchy(x, mu, rho, log = TRUE))
  est <- coef(fit)
  expect_equal(logLik(fit)[[1]], ll(est[1], est[2]))
  h <- 1e-4
  for (dv in list(c(h, 0), c(-h, 0), c(0, h), c(0, -h))) {
    expect_lte(ll(est[1] + dv[1], est[2] + dv[2]), ll(est[1], est[2]))
  }
  # The observed information is the curvature of the log-likelihood there.
  curv <- (ll(est[1] + h, est[2]) - 2 * ll(est[1], est[2]) + ll(est[1] - h, est[2])) / h^2
  expect_equal(solve(vcov(fit))[1, 1], -curv, tolerance = 1e-4)
})

test_that("methods: coef, vcov, logLik with AIC and BIC, confint, print, plot", {
  set.seed(4)
  x <- rvm(60, 0.5, 2)
  fit <- circ_fit(x)
  expect_s3_class(fit, "circ_fit")
  expect_named(coef(fit), c("mu", "kappa"))
  expect_named(coef(circ_fit(x, "wrappedcauchy")), c("mu", "rho"))
  v <- vcov(fit)
  expect_identical(dimnames(v), list(c("mu", "kappa"), c("mu", "kappa")))
  expect_equal(v[1, 1], 1 / (60 * coef(fit)[[2]] * circ_rbar(x)))
  expect_equal(AIC(fit), -2 * sum(dvm(x, coef(fit)[1], coef(fit)[2], log = TRUE)) + 4)
  expect_equal(BIC(fit), AIC(fit) - 4 + 2 * log(60))
  ci <- confint(fit)
  expect_identical(dim(ci), c(2L, 2L))
  expect_true(all(ci[, 1] < coef(fit) & coef(fit) < ci[, 2]))
  expect_identical(rownames(confint(fit, "kappa")), "kappa")
  expect_gt(confint(fit)[2, 1], 0)
  expect_output(print(fit), "von Mises law to 60 angles")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (law in c("vm", "lavm", "wrappedcauchy", "cardioid")) {
    expect_invisible(plot(suppressWarnings(circ_fit(x, law))))
  }
})

test_that("errors and boundary cases", {
  expect_error(circ_fit(c(1, Inf, 2)), "'x' has infinite values", fixed = TRUE)
  expect_error(circ_fit(1), "at least two angles", fixed = TRUE)
  expect_error(circ_fit(c(1, 2), "cardioid", bias = TRUE), "\"vm\" only", fixed = TRUE)
  expect_error(circ_fit(c(1, 2), "normal"), "should be one of")
  expect_error(circ_fit("a"), "'x' must be a numeric vector", fixed = TRUE)
  expect_identical(tryCatch(circ_fit("a"), error = conditionCall), quote(circ_fit("a")))
  # Coincident angles: kappa is infinite, with a warning and no standard errors.
  expect_warning(circ_fit(c(1, 1, 1)), "boundary")
  fit <- suppressWarnings(circ_fit(c(1, 1, 1)))
  expect_identical(coef(fit)[["kappa"]], Inf)
  # A cardioid whose likelihood rises up to rho = 1/2 (every cos(x) > 0): the estimate is on
  # the boundary.
  x <- seq(-1.5, 1.5, length.out = 41)
  expect_warning(circ_fit(x, "cardioid"), "boundary")
  fit <- suppressWarnings(circ_fit(x, "cardioid"))
  expect_identical(coef(fit)[["rho"]], 0.5)
  expect_identical(vcov(fit),
                   matrix(NA_real_, 2, 2, dimnames = list(c("mu", "rho"), c("mu", "rho"))))
})

test_that("summary: estimates, standard errors, intervals, log-likelihood, AIC and n", {
  set.seed(8)
  x <- rwrappedcauchy(70, -2, 0.6)
  fit <- circ_fit(x, "wrappedcauchy")
  s <- summary(fit, level = 0.9)
  expect_s3_class(s, "summary.circ_fit")
  expect_identical(colnames(s$coefficients), c("Estimate", "Std. Error", "5 %", "95 %"))
  expect_identical(s$coefficients[, 1], coef(fit))
  expect_identical(s$coefficients[, 2], sqrt(diag(vcov(fit))))
  expect_identical(s$coefficients[, 3:4], confint(fit, level = 0.9))
  expect_identical(c(s$loglik, s$aic, s$bic, s$n), c(fit$loglik, AIC(fit), BIC(fit), 70))
  expect_output(print(s), "Log-likelihood: .*AIC: .*BIC")
  expect_output(print(s), "wrapped Cauchy law, 70 angles")
})

test_that("missing values as lm: dropped and reported, na.exclude pads, na.fail refuses", {
  x <- c(1, NA, 2, 1.5, NaN, 0.7)
  fit <- circ_fit(x)
  expect_identical(fit$coefficients, circ_fit(c(1, 2, 1.5, 0.7))$coefficients)
  expect_identical(fit$n, 4L)
  expect_output(print(fit), "(2 observations deleted due to missingness)", fixed = TRUE)
  expect_output(print(summary(fit)), "2 observations deleted due to missingness", fixed = TRUE)
  expect_length(residuals(fit), 4L)
  expect_length(fitted(fit), 4L)
  ex <- circ_fit(x, na.action = na.exclude)
  expect_identical(which(is.na(residuals(ex))), c(2L, 5L))
  expect_identical(which(is.na(fitted(ex))), c(2L, 5L))
  expect_error(circ_fit(x, na.action = na.fail), "missing values")
  expect_error(circ_fit(x, na.action = "na.fail"), "missing values")
  expect_error(circ_fit(x, na.action = na.pass), "'x' has missing values", fixed = TRUE)
  op <- options(na.action = "na.fail")
  on.exit(options(op))
  expect_error(circ_fit(x), "missing values")
})

test_that("fitted and residuals: the median direction and the probability integral transform", {
  set.seed(9)
  x <- rlavm(60, 0.8, 3)
  for (law in c("vm", "lavm", "wrappedcauchy", "cardioid")) {
    fit <- suppressWarnings(suppressMessages(circ_fit(x, law)))
    par <- fit$coefficients
    u <- residuals(fit)
    expect_true(all(u >= 0 & u <= 1), label = law)
    p <- switch(law, vm = pvm, lavm = plavm, wrappedcauchy = pwrappedcauchy, cardioid = pcardioid)
    expect_identical(u, p(x, par[[1]], par[[2]]), label = law)
    # The median direction: half of the fitted law's mass from the law's cut to it.
    expect_equal(p(fitted(fit)[1], par[[1]], par[[2]]), 0.5, tolerance = 1e-12, label = law)
  }
  fit <- circ_fit(x, "vm")
  d <- x - fit$coefficients[["mu"]]
  expect_equal(residuals(fit, "angle"), atan2(sin(d), cos(d)), tolerance = 1e-14)
  expect_error(residuals(fit, "deviance"), "should be one of")
})

test_that("Rbar = 0: the uniform law on the boundary, mu NA, said plainly", {
  x <- c(0, pi / 2, pi, 3 * pi / 2)
  for (law in c("vm", "cardioid", "wrappedcauchy")) {
    expect_warning(fit <- circ_fit(x, law), "mean resultant length is 0", label = law)
    expect_warning(circ_fit(x, law), "uniform law", label = law)
    expect_identical(unname(fit$coefficients), c(NA_real_, 0), label = law)
    expect_true(all(is.na(vcov(fit))), label = law)
    expect_equal(fit$loglik, -4 * log(2 * pi), label = law)
    expect_equal(residuals(fit), (x + pi) %% (2 * pi) / (2 * pi), tolerance = 1e-15, label = law)
  }
  expect_error(watson_test(x, "vm"), "boundary", fixed = TRUE)
  expect_error(watson_test(x, "cardioid"), "boundary", fixed = TRUE)
})

test_that("lavm: a message that the fit depends on where zero is; rotation changes it", {
  set.seed(10)
  x <- rlavm(80, 0.5, 4)
  expect_message(circ_fit(x, "lavm"), "anchored at angle 0", class = "ormathic_lavm_anchor")
  expect_silent(circ_fit(x, "wrappedcauchy"))
  l0 <- logLik(suppressMessages(circ_fit(x, "lavm")))
  l1 <- logLik(suppressMessages(circ_fit(x + 1, "lavm")))
  expect_gt(abs(l1 - l0), 1)
  expect_equal(logLik(circ_fit(x + 1, "wrappedcauchy")), logLik(circ_fit(x, "wrappedcauchy")),
               tolerance = 1e-9)
  expect_output(print(suppressMessages(circ_fit(x, "lavm"))), "depends on where angle 0 is")
})
