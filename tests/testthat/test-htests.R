# rayleigh_test(), kuiper_test(), watson_test(): agreement with circular on its data sets, the
# limiting laws of the modified statistics, the bootstrap, and a small simulation under the null
# (the large one is tools/sim-htests-null.R; the finite-n laws are in test-htests-pvalues.R).

htest_samples <- function() {
  e <- new.env()
  nms <- c("fisherB1c", "fisherB3c", "fisherB4c", "fisherB7c", "fisherB11c", "fisherB12c",
           "fisherB6c", "fisherB13c", "wind")
  utils::data(list = nms, package = "circular", envir = e)
  out <- c(mget(nms[1:6], e), e$fisherB6c, e$fisherB13c[1:4], list(wind = circular::circular(e$wind)))
  lapply(out, function(x) {
    x <- x[!is.na(x)]
    as.numeric(circular::conversion.circular(x, units = "radians", zero = 0, rotation = "counter"))
  })
}

test_that("statistics agree with circular to 1e-12; Rayleigh p-values with its where it holds", {
  skip_if_not_installed("circular")
  for (x in htest_samples()) {
    cx <- circular::circular(x)
    n <- length(x)
    k <- kuiper_test(x)
    expect_equal(unname(k$statistic), circular::kuiper.test(cx)$statistic, tolerance = 1e-12)
    w <- watson_test(x)
    expect_equal(unname(w$statistic), circular::watson.test(cx)$statistic, tolerance = 1e-12)
    r <- rayleigh_test(x)
    rc <- circular::rayleigh.test(cx)
    expect_equal(unname(r$statistic), rc$statistic, tolerance = 1e-12)
    # circular's p-value is an expansion of the law about its chi-square limit, good to a few
    # per cent where the evidence is moderate (n Rbar^2 <= 3); ours is the exact law
    # (test-htests-pvalues.R).
    if (n * rc$statistic^2 <= 3) {
      expect_equal(r$p.value, rc$p.value, tolerance = 0.03)
    }
    rm <- rayleigh_test(x, mu = 1)
    rmc <- circular::rayleigh.test(cx, mu = circular::circular(1))
    expect_equal(unname(rm$statistic), rmc$statistic, tolerance = 1e-12)
    if (rmc$p.value > 1e-3) {
      expect_equal(rm$p.value, rmc$p.value, tolerance = 0.01)
    }
  }
})

test_that("the limiting laws: Stephens' critical points and the switch between series", {
  # Upper percentage points of V* and U2* (Stephens 1970, three digits): the p-value there is
  # the level to within the rounding of the point.
  kp <- sapply(c(1.620, 1.747, 1.862, 2.001), function(v) Ormathic:::.kuiper_upper(v))
  expect_equal(kp, c(0.10, 0.05, 0.025, 0.01), tolerance = 0.02)
  wp <- sapply(c(0.152, 0.187, 0.221, 0.267), function(u) Ormathic:::.watson_upper(u))
  expect_equal(wp, c(0.10, 0.05, 0.025, 0.01), tolerance = 0.03)
  # Each law is evaluated by two series, each exact on its side: they meet without a jump.
  for (f in list(Ormathic:::.kuiper_upper, function(v) Ormathic:::.watson_upper(v^2 / pi^2))) {
    expect_equal(f(1 - 1e-12), f(1 + 1e-12), tolerance = 1e-11)
  }
  # Far tails keep relative accuracy (first terms of each series).
  expect_equal(Ormathic:::.kuiper_upper(6), 2 * (4 * 36 - 1) * exp(-72), tolerance = 1e-14)
  expect_equal(Ormathic:::.watson_upper(3), 2 * exp(-6 * pi^2), tolerance = 1e-14)
  expect_identical(Ormathic:::.kuiper_upper(0.05), 1)
})

test_that("p-values are uniform under the null (small simulation)", {
  set.seed(11)
  reps <- 400
  p <- t(replicate(reps, {
    x <- runif(25, -pi, pi)
    c(rayleigh_test(x)$p.value, kuiper_test(x)$p.value, watson_test(x)$p.value)
  }))
  # 400 replicates: the rejection rate at 10% has a standard deviation of 1.5%.
  rate <- colMeans(p <= 0.1)
  expect_true(all(abs(rate - 0.1) < 0.045), label = paste(rate, collapse = " "))
  expect_true(all(apply(p, 2, function(v) suppressWarnings(ks.test(v, "punif"))$p.value) > 1e-3))
})

test_that("the von Mises Watson test: exact statistic, reproducible bootstrap", {
  set.seed(5)
  x <- rvm(40, 1, 2)
  mu <- circ_mean(x)
  kappa <- A1inv(circ_rbar(x))
  # U2 from the fitted distribution function, integrated independently.
  u <- sort(sapply(x, function(t) {
    d <- atan2(sin(t - mu), cos(t - mu))
    integrate(dvm, -pi, d, kappa = kappa, rel.tol = 1e-12)$value
  }))
  n <- length(x)
  i <- seq_len(n)
  u2 <- sum((u - (2 * i - 1) / (2 * n))^2) - n * (mean(u) - 0.5)^2 + 1 / (12 * n)
  set.seed(9)
  w <- watson_test(x, "vm", B = 99)
  expect_s3_class(w, "htest")
  # pvm's table answer errs by up to 7.5e-9 absolute per angle, which moves U2 by less than
  # 5e-8 at n = 40; with the exact distribution function the difference is rounding.
  expect_lt(abs(unname(w$statistic) - u2), 5e-8)
  expect_identical(unname(w$estimate), c(mu, kappa))
  set.seed(9)
  expect_identical(watson_test(x, "vm", B = 99)$p.value, w$p.value)
  expect_true(w$p.value >= 1 / 100 && w$p.value <= 1)
  # Far from von Mises: a bimodal sample is rejected.
  set.seed(6)
  y <- c(rvm(100, 0, 8), rvm(100, 2, 8))
  expect_lt(watson_test(y, "vm", B = 99)$p.value, 0.05)
})

test_that("htest objects, NA removal and errors", {
  x <- c(0.1, 0.5, NA, 2, 3)
  r <- rayleigh_test(x)
  expect_s3_class(r, "htest")
  expect_identical(r$data.name, "x (1 observation deleted due to missingness)")
  expect_identical(unname(r$parameter), 4L)
  expect_output(print(kuiper_test(x)), "Kuiper")
  expect_error(rayleigh_test("a"), "'x' must be a numeric vector", fixed = TRUE)
  expect_identical(tryCatch(kuiper_test("a"), error = conditionCall), quote(kuiper_test("a")))
  expect_error(kuiper_test(c(1, NA)), "at least two", fixed = TRUE)
  expect_error(watson_test(c(1, Inf)), "infinite", fixed = TRUE)
  expect_error(rayleigh_test(x, mu = c(1, 2)), "single finite angle", fixed = TRUE)
  expect_error(watson_test(x, "vm", B = 0), "'B' must be at least 1", fixed = TRUE)
  expect_error(watson_test(x, "gauss"), "should be one of")
})

test_that("missing values: the tests follow circ_fit's rule", {
  x <- c(0.1, 0.5, NA, 2, 3, NaN)
  for (f in list(rayleigh_test, kuiper_test, watson_test)) {
    r <- f(x)
    expect_identical(r$data.name, "x (2 observations deleted due to missingness)")
    expect_identical(r$statistic, f(c(0.1, 0.5, 2, 3))$statistic)
    expect_error(f(x, na.action = na.fail), "missing values")
  }
  expect_identical(rayleigh_test(c(1, 2, 3))$data.name, "c(1, 2, 3)")
})

test_that("Watson's test of fit for every law circ_fit fits: statistic, bootstrap, power", {
  laws <- list(lavm = function(n) rlavm(n, 0.5, 3),
               wrappedcauchy = function(n) rwrappedcauchy(n, 1, 0.6),
               cardioid = function(n) rcardioid(n, -1, 0.35))
  for (law in names(laws)) {
    set.seed(11)
    x <- laws[[law]](40)
    set.seed(12)
    w <- watson_test(x, law, B = 19)
    set.seed(12)
    expect_identical(watson_test(x, law, B = 19), w, label = law)
    fit <- suppressMessages(circ_fit(x, law))
    # The statistic is the plain U2 of the residuals (the PIT) of circ_fit's fit.
    expect_equal(unname(w$statistic), Ormathic:::.watson_u2(residuals(fit)), tolerance = 1e-14,
                 label = law)
    expect_identical(w$estimate, coef(fit), label = law)
    expect_identical(unname(w$parameter), c(40L, 19L), label = law)
    expect_true(w$p.value >= 1 / 20 && w$p.value <= 1, label = law)
    expect_match(w$method, "parametric bootstrap", label = law)
  }
  set.seed(13)
  y <- c(rvm(100, 0, 8), rvm(100, 2.5, 8))
  expect_lt(watson_test(y, "wrappedcauchy", B = 39)$p.value, 0.05)
})
