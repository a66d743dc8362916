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

test_that("random values follow the wrapped normal law and repeat under set.seed", {
  set.seed(3)
  got <- rwrappednormal(7, mu = c(1, -2), sd = c(0.5, 3))
  set.seed(3)
  expect_identical(rwrappednormal(7, mu = c(1, -2), sd = c(0.5, 3)), got)
  set.seed(4)
  x <- rwrappednormal(2e4, mu = 1, rho = 0.6)
  expect_true(all(x >= 1 - pi & x <= 1 + pi))
  # The mean resultant length estimates rho: 4 standard errors (about 0.004 here).
  expect_lt(abs(circ_rbar(x) - 0.6), 0.016)
  # Wrapped draws (sd = 3 wraps most of them) against the distribution function: KS on 1e5.
  set.seed(5)
  y <- rwrappednormal(1e5, mu = 0, sd = 3)
  expect_true(all(y >= -pi & y < pi))
  expect_gt(suppressWarnings(ks.test(y, pwrappednormal, sd = 3))$p.value, 1e-3)
})

test_that("the normal values behind the draws have the normal law, tails and wedges included", {
  # sd = 0.1 never wraps (|Z| would have to exceed 31), so x/sd is Z up to one rounding.
  set.seed(20261217)
  n <- 1e6
  z <- rwrappednormal(n, 0, sd = 0.1) / 0.1
  # Moments against 5 standard errors of each estimate under the normal law (sqrt(v/n) with
  # v = 1, 2, 6, 24 for mean, variance, skewness and kurtosis): about 0.005 .. 0.025.
  m <- mean(z)
  expect_lt(abs(m), 5 * sqrt(1 / n))
  expect_lt(abs(mean((z - m)^2) - 1), 5 * sqrt(2 / n))
  expect_lt(abs(mean((z - m)^3)), 5 * sqrt(6 / n))
  expect_lt(abs(mean((z - m)^4) - 3), 5 * sqrt(24 / n))
  # The p-values are uniform under the law; with the seed fixed, a threshold of 1e-3 would
  # reject a correct generator for one seed in a thousand, while a wrong layer table, wedge or
  # tail (a bias of 1/256 of a layer's mass and more) drives them to 0 at this n.
  expect_gt(suppressWarnings(ks.test(z, "pnorm"))$p.value, 1e-3)
  # Chi-square over 200 equiprobable cells, and the tail beyond r = 3.654 (drawn by its own
  # exact method, mass 1.3e-4 on either side) cut at 4 so that every cell expects 30 or more.
  br <- c(-Inf, -4, -3.6541528853610088, qnorm(seq(0.005, 0.995, by = 0.005)),
          3.6541528853610088, 4, Inf)
  p <- diff(pnorm(br))
  obs <- tabulate(findInterval(z, br), length(p))
  expect_gt(chisq.test(obs, p = p)$p.value, 1e-3)
  # Both tails get their share: 5 standard errors of a binomial count of mean 129.
  tail_p <- pnorm(-3.6541528853610088)
  for (side in c(-1, 1)) {
    k <- sum(side * z > 3.6541528853610088)
    expect_lt(abs(k - n * tail_p), 5 * sqrt(n * tail_p), label = paste("tail", side))
  }
})

test_that("random values at the limits of sd stay in [mu - pi, mu + pi)", {
  cases <- data.frame(mu = c(1, -2, 0.5, 0.5, 0.5), sd = c(0, 1e-300, 1e300, 1.7e308, Inf))
  for (j in seq_len(nrow(cases))) {
    set.seed(6)
    x <- rwrappednormal(1e4, cases$mu[j], sd = cases$sd[j])
    lab <- paste("sd", cases$sd[j])
    expect_true(all(x >= cases$mu[j] - pi & x <= cases$mu[j] + pi), label = lab)
    if (cases$sd[j] < 1) {
      expect_identical(x, rep(cases$mu[j], 1e4), label = lab)
    } else {
      # Uniform on the circle: KS against the uniform law on [mu - pi, mu + pi].
      expect_gt(ks.test(x, "punif", cases$mu[j] - pi, cases$mu[j] + pi)$p.value, 1e-3,
                label = lab)
    }
  }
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
