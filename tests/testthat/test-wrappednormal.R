# The wrapped normal law against mpmath (ref/wrappednormal.tsv, ref/gen_wrappednormal.py), its
# two parametrisations, its limits, the random stream and the fit. The conventions it shares
# with every exported function are in test-conventions.R.

wn_ref <- local({
  r <- utils::read.delim(test_path("ref", "wrappednormal.tsv"), comment.char = "#", header = FALSE,
                         colClasses = "character",
                         col.names = c("kind", "sd", "mu", "x", "v1", "v2", "v3", "v4"))
  for (v in c("sd", "mu", "x", "v1", "v2", "v3", "v4")) r[[v]] <- suppressWarnings(as.numeric(r[[v]]))
  r
})

# Relative error, with both values zero counted as exact (a density below the double range).
wn_rel <- function(got, ref) ifelse(got == ref, 0, abs(got - ref) / abs(ref))

test_that("densities, both tails and their logs are within 1e-14 relative of mpmath", {
  # sd from 0.01 to 10 across the switch between the wrapped sum and the Fourier series (near
  # 1.75), angles from the cut to the mode, mu = 0 and 1.5 (theta - mu reduced exactly). The
  # kernels keep exponents in double-double, so a few ulps hold even where the density is
  # exp(-49000); the bound leaves room for the ulps of libm's erfc and exp.
  d <- wn_ref[wn_ref$kind == "d", ]
  expect_lt(max(wn_rel(dwrappednormal(d$x, d$mu, sd = d$sd), d$v1)), 1e-14)
  expect_lt(max(scaled_error(dwrappednormal(d$x, d$mu, sd = d$sd, log = TRUE), d$v2)), 1e-14)
  p <- wn_ref[wn_ref$kind == "p", ]
  cases <- list(list(TRUE, p$v1, p$v3), list(FALSE, p$v2, p$v4))
  for (cs in cases) {
    got <- pwrappednormal(p$x, p$mu, sd = p$sd, lower.tail = cs[[1L]])
    expect_lt(max(wn_rel(got, cs[[2L]])), 1e-14, label = paste("lower.tail", cs[[1L]]))
    lgot <- pwrappednormal(p$x, p$mu, sd = p$sd, lower.tail = cs[[1L]], log.p = TRUE)
    err <- ifelse(lgot == cs[[3L]], 0, scaled_error(lgot, cs[[3L]]))
    expect_lt(max(err), 1e-14, label = paste("log, lower.tail", cs[[1L]]))
  }
})

test_that("quantiles invert the exact tail to within an ulp of pi", {
  # Log probabilities from -700 to -1: the quantile is mu + (e - pi), e solving the tail's
  # equation, so its error is the rounding of pi itself (4.4e-16) plus a few ulps of e.
  q <- wn_ref[wn_ref$kind == "lq", ]
  got <- qwrappednormal(q$x, sd = q$sd, log.p = TRUE)
  expect_lt(max(abs(got - q$v1) / (abs(q$v1) * 1e-15 + 4 * .Machine$double.eps * pi)), 1)
  # Round trips on both tails at probabilities whose quantiles a double angle resolves.
  for (sd in c(0.05, 0.5, 1.7, 1.8, 4)) {
    for (lt in c(TRUE, FALSE)) {
      lp <- c(-20, -2, -0.8)
      x <- qwrappednormal(lp, 0.3, sd = sd, lower.tail = lt, log.p = TRUE)
      back <- pwrappednormal(x, 0.3, sd = sd, lower.tail = lt, log.p = TRUE)
      # The slope of log F in x times the spacing of x (near 4) bounds what a double gives.
      slope <- exp(dwrappednormal(x, 0.3, sd = sd, log = TRUE) - back)
      expect_lt(max(abs(back - lp) / (abs(lp) * 1e-14 + slope * 1e-15)), 1,
                label = paste(sd, lt))
    }
  }
  # Deep in the tail the quantile is -pi plus a remainder no angle near pi can hold: the
  # kernel's own e = pi + d then inverts the kernel's tail to a few ulps.
  for (sd in c(0.05, 0.5, 1.7, 1.8, 4)) {
    ls <- c(-2000, -700, -300, -40, -2, -0.7)
    e <- ormat_call("Ormat_C_qwrappednormal", ls, rep(sd, 6))
    # Below the double range e is 0 (for sd >= 0.5 at -2000).
    ok <- e > 0
    expect_gte(sum(ok), 5)
    back <- ormat_call("Ormat_C_pwrappednormal", e, 0 * e, rep(sd, 6), TRUE)[ok]
    slope <- exp(ormat_call("Ormat_C_dwrappednormal", e - pi, 0 * e, rep(sd, 6), TRUE)[ok] - back)
    expect_lt(max(abs(back - ls[ok]) / (abs(ls[ok]) * 1e-14 + slope * e[ok] * 1e-15)), 1,
              label = paste(sd))
  }
  expect_equal(qwrappednormal(c(0, 1), mu = 1, sd = 0.5), 1 + c(-pi, pi))
})

test_that("rho and sd give one law; rho = 1 is the point mass and rho = 0 the uniform law", {
  x <- c(-3, -1, 0, 0.5, 2.5)
  for (rho in c(0.01, 0.3, 0.9, 0.999)) {
    sd <- sqrt(-2 * log(rho))
    expect_identical(dwrappednormal(x, 1, rho = rho), dwrappednormal(x, 1, sd = sd))
    expect_identical(pwrappednormal(x, 1, rho = rho, sd = 99), pwrappednormal(x, 1, sd = sd))
    expect_identical(qwrappednormal(c(0.1, 0.7), 1, rho = rho), qwrappednormal(c(0.1, 0.7), 1, sd = sd))
  }
  expect_identical(dwrappednormal(c(1, 2), 1, rho = 1), c(Inf, 0))
  expect_identical(pwrappednormal(c(0.5, 1, 1.5), 1, rho = 1), c(0, 1, 1))
  expect_identical(pwrappednormal(c(0.5, 1, 1.5), 1, rho = 1, lower.tail = FALSE), c(1, 0, 0))
  expect_identical(qwrappednormal(c(0.01, 0.5, 0.99), 1, rho = 1), c(1, 1, 1))
  expect_equal(dwrappednormal(x, 1, rho = 0), rep(1 / (2 * pi), 5), tolerance = 1e-15)
  expect_equal(pwrappednormal(x, 0, sd = Inf), (x + pi) / (2 * pi), tolerance = 1e-15)
  expect_equal(qwrappednormal(0.25, 0, rho = 0), -pi / 2, tolerance = 1e-15)
  expect_warning(expect_identical(dwrappednormal(1, rho = c(0.5, 1.5))[2], NaN), "NaNs produced")
})

test_that("sd from 1e-300 to 1e300: limits, no NaN", {
  expect_equal(dwrappednormal(c(0, 0.1, pi), sd = 1e-300), c(1 / (1e-300 * sqrt(2 * pi)), 0, 0))
  expect_equal(dwrappednormal(0.1, sd = 1e-20, log = TRUE),
               -0.5 * (0.1 / 1e-20)^2 - log(1e-20 * sqrt(2 * pi)), tolerance = 1e-15)
  expect_identical(pwrappednormal(c(-1, 1), sd = 1e-300), c(0, 1))
  expect_equal(pwrappednormal(-1, sd = 1e-20, log.p = TRUE), -0.5 / 1e-40, tolerance = 1e-14)
  expect_equal(dwrappednormal(c(0, 3), sd = 1e300), rep(1 / (2 * pi), 2), tolerance = 1e-15)
  expect_equal(qwrappednormal(0.75, sd = 1e300), pi / 2, tolerance = 1e-15)
})

test_that("densities agree with circular's and integrate to the distribution function", {
  skip_if_not_installed("circular")
  x <- seq(-3, 3, by = 0.5)
  for (sd in c(0.3, 1, 2.5)) {
    ours <- dwrappednormal(x, 0.4, sd = sd)
    theirs <- suppressWarnings(as.numeric(circular::dwrappednormal(
      circular::circular(x), circular::circular(0.4), sd = sd)))
    # circular sums a fixed number of wraps in single-precision-scale constants: it agrees to
    # about 1e-7 relative (checked against mpmath above, ours is the exact one).
    expect_equal(ours, theirs, tolerance = 1e-6, label = paste(sd))
    f <- integrate(dwrappednormal, -pi + 0.4, 1, mu = 0.4, sd = sd, rel.tol = 1e-12)$value
    expect_equal(pwrappednormal(1, 0.4, sd = sd), f, tolerance = 1e-11)
  }
})

test_that("random values are mu + sd Z reduced to [mu - pi, mu + pi], R's normal stream", {
  set.seed(3)
  got <- rwrappednormal(7, mu = c(1, -2), sd = c(0.5, 3))
  set.seed(3)
  z <- rnorm(7)
  want <- rep_len(c(1, -2), 7) + ((rep_len(c(0.5, 3), 7) * z + pi) %% (2 * pi) - pi)
  expect_equal(got, want, tolerance = 1e-15)
  set.seed(4)
  x <- rwrappednormal(2e4, mu = 1, rho = 0.6)
  expect_true(all(x >= 1 - pi & x <= 1 + pi))
  # The mean resultant length estimates rho: 4 standard errors (about 0.004 here).
  expect_lt(abs(circ_rbar(x) - 0.6), 0.016)
  expect_identical(rwrappednormal(3, 1, rho = 1), c(1, 1, 1))
})

test_that("circ_fit finds circular's maximum-likelihood wrapped normal, with standard errors", {
  set.seed(11)
  x <- rwrappednormal(300, mu = 2, rho = 0.75)
  fit <- circ_fit(x, "wrappednormal")
  expect_named(coef(fit), c("mu", "rho"))
  # The analytic derivatives are those of the exact log-likelihood: central differences with
  # step 1e-5 (truncation error about 1e-10 relative, rounding about 1e-9).
  m <- Ormathic:::.fit_models$wrappednormal
  p <- c(2.05, 0.7)
  step <- diag(2) * 1e-5
  g <- apply(step, 1L, function(e) (m$loglik(p + e, x) - m$loglik(p - e, x)) / 2e-5)
  expect_equal(m$grad(p, x), g, tolerance = 1e-7)
  h <- apply(step, 1L, function(e) (m$grad(p + e, x) - m$grad(p - e, x)) / 2e-5)
  expect_equal(m$hess(p, x), h, tolerance = 1e-7)
  expect_equal(vcov(fit), solve(-m$hess(coef(fit), x)), ignore_attr = TRUE)
  skip_if_not_installed("circular")
  theirs <- suppressWarnings(circular::mle.wrappednormal(circular::circular(x)))
  # circular iterates to its own tolerance (1e-7 on the estimates' scale).
  expect_equal(unname(coef(fit)), c(as.numeric(theirs$mu), theirs$rho), tolerance = 1e-5)
})
